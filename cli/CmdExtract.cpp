// jovtool extract: the GIF of a template file, byte for byte, once the file is accepted as a
// template by the same rules as the window's Open.
#include "app/PictureLoading.h"
#include "cli/Command.h"
#include "platform/SafeFile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
int RunExtract(const std::vector<std::string>& args)
{
    std::string input;
    std::string output;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o") {
            if (i + 1 >= args.size())
                return UsageError("option -o needs a value");
            output = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else if (input.empty()) {
            input = a;
        } else {
            return UsageError("more than one template file given");
        }
    }
    if (input.empty())
        return UsageError("no template file given");
    if (output.empty())
        return UsageError("no output file given (-o OUT.gif)");

    const TemplateLoad read = ReadTemplateFile(input);
    if (!read) {
        std::fprintf(stderr, "%s\n", LoadErrorMessage(read.error, input).c_str());
        std::fprintf(stderr, "jovtool: %s\n", read.error.detail.c_str());
        return kExitFailure;
    }
    const std::vector<uint8_t>& gif = read.value->picture.bytes;
    // The GIF goes in whole or not at all: an earlier file at the destination survives a failure.
    CSafeFile file;
    int error = file.Create(output.c_str());
    if (error == 0)
        error = file.Write(gif.data(), gif.size());
    if (error == 0)
        error = file.Commit();
    if (error != 0)
        return FileError(output, std::string("cannot write: ") + std::strerror(error));
    return kExitOk;
}

const CCommandRegistration kExtract({"extract", "extract FILE.jov -o OUT.gif",
                                     "write the GIF of an accepted template file, unchanged",
                                     RunExtract});
} // namespace
