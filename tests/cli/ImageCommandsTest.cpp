// jovtool info and frames, run as the user runs them: exit status, output files, one-line errors.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct RunResult
{
    int status;
    std::string out;
    std::string err;
};

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ImageCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(::testing::TempDir()) / (std::string("jovtool-images-") + test->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs jovtool with arguments (each single-quoted for the shell).
    RunResult Run(const std::vector<std::string>& args)
    {
        std::string command = std::string("'") + JOVTOOL_PATH + "'";
        for (const std::string& a : args)
            command += " '" + a + "'";
        const fs::path out = dir / "stdout.txt";
        const fs::path err = dir / "stderr.txt";
        command += " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(command.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return RunResult{status, ReadText(out), ReadText(err)};
    }

    fs::path dir;
};

int CountLines(const std::string& text)
{
    int lines = 0;
    for (const char c : text)
        lines += c == '\n';
    return lines;
}

TEST_F(ImageCommandsTest, UsageErrorsExitWithStatusTwo)
{
    const std::vector<std::vector<std::string>> calls = {
        {"info"},
        {"info", "a.gif", "b.gif"},
        {"info", "a.gif", "--xml"},
        {"frames", "a.gif"},
        {"frames", "a.gif", "-o"},
        {"frames", "-o", "out"},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.size() > 1 ? call[1] : call[0]);
        EXPECT_EQ(Run(call).status, 2);
    }
}

TEST_F(ImageCommandsTest, AFileThatFailsGivesOneLineNamingIt)
{
    const fs::path text = dir / "notes.txt";
    WriteBytes(text, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    const fs::path missing = dir / "missing.gif";
    const std::vector<std::vector<std::string>> calls = {
        {"info", text.string()},
        {"info", missing.string(), "--json"},
        {"frames", text.string(), "-o", (dir / "out").string()},
        {"frames", missing.string(), "-o", (dir / "out").string()},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call[0] + " " + call[1]);
        const RunResult result = Run(call);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.rfind(call[1] + ": ", 0), 0u) << result.err;
        EXPECT_EQ(CountLines(result.err), 1) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
    EXPECT_NE(Run({"info", text.string()}).err.find("not supported"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "out"));
}
} // namespace
