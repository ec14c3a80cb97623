// The jovtool command table. Each command lives in its own file and registers itself with a
// static CCommandRegistration; main() dispatches on the first argument.
#pragma once

#include <string>
#include <vector>

// Exit statuses shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // bad input file, failed operation
constexpr int kExitUsage = 2;   // bad command line

struct CommandSpec
{
    const char* name;
    const char* usage;                                // e.g. "info FILE [--json]"
    const char* summary;                              // one line for --help
    int (*run)(const std::vector<std::string>& args); // args after the command name
};

class CCommandRegistration
{
public:
    explicit CCommandRegistration(const CommandSpec& entry);
};

const std::vector<CommandSpec>& RegisteredCommands();

// Prints "jovtool: message" to stderr and returns kExitUsage.
int UsageError(const std::string& message);
// Prints "FILE: reason" to stderr and returns kExitFailure.
int FileError(const std::string& file, const std::string& reason);
