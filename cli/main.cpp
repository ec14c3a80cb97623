// jovtool: the command-line companion of the template tool. Commands register themselves; this
// file only dispatches and prints the help.
#include "cli/Command.h"
#include "imaging/Limits.h"
#include "platform/ErrorCodes.h"
#include "platform/StringTable.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
std::vector<CommandSpec>& Table()
{
    static std::vector<CommandSpec> table;
    return table;
}

void PrintHelp(FILE* out)
{
    std::fprintf(out,
                 "Usage: jovtool COMMAND [ARGS...]\n"
                 "Caller-ID templates (.jov) for Pocket PC (218x172) and SmartPhone (176x180).\n\n"
                 "Commands:\n");
    for (const CommandSpec& c : Table())
        std::fprintf(out, "  %-58s %s\n", c.usage, c.summary);
    std::fprintf(out, "\n  --help      show this help\n  --version   show the version\n"
                      "\nExit status: 0 success, 1 a file failed, 2 usage error.\n");
}
} // namespace

CCommandRegistration::CCommandRegistration(const CommandSpec& entry)
{
    Table().push_back(entry);
}

const std::vector<CommandSpec>& RegisteredCommands()
{
    return Table();
}

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "jovtool: %s\nTry 'jovtool --help'.\n", message.c_str());
    return kExitUsage;
}

int FileError(const std::string& file, const std::string& reason)
{
    std::string line = file + ": " + reason;
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    return kExitFailure;
}

int main(int argc, char** argv)
{
    SetStringTable(&DefaultErrorTexts());
    SetDecodeLimits(kToolDecodeLimits);
    if (argc < 2)
        return UsageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        PrintHelp(stdout);
        return kExitOk;
    }
    if (command == "--version") {
        std::printf("jovtool %s\n", JOV_VERSION);
        return kExitOk;
    }
    for (const CommandSpec& c : Table()) {
        if (command == c.name) {
            std::vector<std::string> args(argv + 2, argv + argc);
            for (const std::string& a : args) {
                if (a == "--help" || a == "-h") {
                    std::printf("Usage: jovtool %s\n%s\n", c.usage, c.summary);
                    return kExitOk;
                }
            }
            return c.run(args);
        }
    }
    return UsageError("unknown command '" + command + "'");
}
