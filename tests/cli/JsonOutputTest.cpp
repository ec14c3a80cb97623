// Every --json output of jovtool is one JSON text that decodes strictly as UTF-8, whatever the
// case (a good file, a missing one, a damaged one, a bad command line) and whatever bytes a file
// name holds; a name that is not UTF-8 is kept whole beside its repaired form.
#include "RunTool.h"
#include "support/GifBuilder.h"
#include "support/TempDir.h"

#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

namespace {
using nlohmann::json;

std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0xF];
    }
    return hex;
}

// The one JSON text on stdout; a failure of the test when it is not strict UTF-8 JSON.
json Decode(const std::string& out)
{
    try {
        return json::parse(out); // rejects malformed UTF-8
    } catch (const json::exception& e) {
        ADD_FAILURE() << e.what() << "\n" << out;
        return json();
    }
}

// Every "KEY_bytes" member anywhere in value, with the hex it holds.
void CollectNameBytes(const json& value, std::vector<std::string>* hex)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string& key = it.key();
            if (key.size() > 6 && key.compare(key.size() - 6, 6, "_bytes") == 0 &&
                it.value().is_string())
                hex->push_back(it.value().get<std::string>());
            CollectNameBytes(it.value(), hex);
        }
    } else if (value.is_array()) {
        for (const json& item : value)
            CollectNameBytes(item, hex);
    }
}

class JsonOutput : public ::testing::Test
{
protected:
    JsonOutput()
    {
        mkdir(dir.Path("out").c_str(), 0700);
        dir.Write("good.gif", gif::MakeGif(218, 172, 2));
        Bytes damaged = gif::MakeGif(218, 172, 2);
        damaged.resize(11); // inside the logical screen descriptor
        dir.Write("damaged.gif", damaged);
        dir.Write(kOddName, gif::MakeGif(218, 172, 2));
    }
    using Bytes = std::vector<uint8_t>;
    // Latin-1 bytes, a lone continuation byte and a cut-off sequence: not UTF-8.
    const std::string kOddName = "caf\xe9-\x80-\xe2\x82.gif";
    TempDir dir;
};

TEST_F(JsonOutput, EveryOutputIsStrictUtf8JsonInEveryCase)
{
    struct Input
    {
        const char* name;
        std::string file;
        std::vector<std::string> extra; // added to the command line
    };
    const std::vector<Input> inputs = {
        {"ok", dir.Path("good.gif"), {}},
        {"missing", dir.Path("missing.gif"), {}},
        {"damaged", dir.Path("damaged.gif"), {}},
        {"usage error", dir.Path("good.gif"), {"--bogus"}},
        {"non-UTF-8 name", dir.Path(kOddName), {}},
    };
    struct Command
    {
        const char* name;
        std::vector<std::string> args; // the file goes after these
        std::vector<std::string> tail;
    };
    const std::vector<Command> commands = {
        {"info", {"info"}, {}},
        {"info of several", {"info", dir.Path("good.gif")}, {}},
        {"check", {"check"}, {}},
        {"thumbnail", {"thumbnail"}, {"-o", dir.Path("t.png")}},
        {"import", {"import"}, {"-o", dir.Path("i.gif")}},
        {"import into a folder", {"import"}, {"-o", dir.Path("out")}},
    };
    for (const Command& command : commands) {
        for (const Input& input : inputs) {
            SCOPED_TRACE(std::string(command.name) + ", " + input.name);
            std::vector<std::string> args = command.args;
            args.push_back(input.file);
            args.insert(args.end(), command.tail.begin(), command.tail.end());
            args.insert(args.end(), input.extra.begin(), input.extra.end());
            args.push_back("--json");
            const ToolRun r = RunJovtool(dir, args);
            EXPECT_EQ(r.status,
                      std::string(input.name) == "ok" || std::string(input.name) == "non-UTF-8 name"
                          ? 0
                      : std::string(input.name) == "usage error" ? 2
                                                                 : 1)
                << r.err;
            const json decoded = Decode(r.out);
            EXPECT_TRUE(decoded.is_object()) << r.out;
            std::vector<std::string> hex;
            CollectNameBytes(decoded, &hex);
            // An output named after the input has a name as odd (the folder's NAME.jov).
            if (input.file == dir.Path(kOddName))
                EXPECT_EQ(hex.at(0), Hex(input.file)) << r.out;
            else
                EXPECT_TRUE(hex.empty()) << r.out;
        }
    }
}

// Each byte that does not belong to a well-formed sequence becomes U+FFFD; well-formed text of
// any length passes unchanged, and only then is there no "file_bytes".
TEST_F(JsonOutput, NamesAreRepairedByteByByte)
{
    const char* const kFffd = "\xef\xbf\xbd";
    const struct
    {
        const char* name;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"well-formed, two to four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
         "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"latin-1 byte",
         "a\xff"
         "b",
         std::string("a") + kFffd + "b"},
        {"overlong slash", "\xc0\xaf", std::string(kFffd) + kFffd},
        {"surrogate", "\xed\xa0\x80", std::string(kFffd) + kFffd + kFffd},
        {"past U+10FFFF", "\xf4\x90\x80\x80", std::string(kFffd) + kFffd + kFffd + kFffd},
        {"cut off at the end", "x\xe2\x82", std::string("x") + kFffd + kFffd},
        {"control and quote", "a\x01\"", "a\x01\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path(c.bytes);
        const ToolRun r = RunJovtool(dir, {"check", path, "--json"});
        EXPECT_EQ(r.status, 1);
        const json decoded = Decode(r.out);
        ASSERT_TRUE(decoded.contains("files")) << r.out;
        const json& file = decoded["files"].at(0);
        EXPECT_EQ(file["file"], dir.Path(c.shown));
        if (c.bytes == c.shown)
            EXPECT_FALSE(file.contains("file_bytes")) << r.out;
        else
            EXPECT_EQ(file["file_bytes"], Hex(path));
        // The text form keeps the name's own bytes.
        EXPECT_EQ(r.err.find(path), std::string::npos) << "check prints its verdicts on stdout";
        EXPECT_EQ(RunJovtool(dir, {"check", path}).out.rfind(path + ": NOT VALID: ", 0), 0u);
    }
}

TEST_F(JsonOutput, CheckGivesEachFileItsVerdict)
{
    const ToolRun r = RunJovtool(
        dir, {"check", dir.Path("good.gif"), dir.Path("damaged.gif"), dir.Path("none"), "--json"});
    EXPECT_EQ(r.status, 1);
    const json files = Decode(r.out).at("files");
    ASSERT_EQ(files.size(), 3u) << r.out;
    EXPECT_EQ(files[0]["file"], dir.Path("good.gif"));
    EXPECT_EQ(files[0]["verdict"], "ok");
    EXPECT_TRUE(files[0]["reason"].is_null());
    EXPECT_EQ(files[0]["description"], "GIF 218x172 for Pocket PC, 2 frames");
    EXPECT_EQ(files[1]["verdict"], "not_valid");
    EXPECT_TRUE(files[1]["reason"].is_string());
    EXPECT_EQ(files[2]["verdict"], "not_valid");
    EXPECT_EQ(files[2]["code"], "cannot_open");
    EXPECT_EQ(files[2]["reason"], "cannot be opened: No such file or directory");
}
} // namespace
