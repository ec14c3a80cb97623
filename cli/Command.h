// The jovtool command table. Each command lives in its own file: it declares its operands and
// options in a CommandSpec and registers it with a static CCommandRegistration. main() parses the
// command line by that table (CommandLine.h), answers --help from it and runs the command with
// what was given. A new command is one file:
//
//     int RunThing(const CCommandLine& line) { ... line.Operand(0), line.Value("-o") ... }
//     const CCommandRegistration kThing({"thing", {"thing FILE -o OUT"}, "one line", "paragraph",
//                                        {"FILE"}, {{"-o", "OUT", "where to write", true}},
//                                        RunThing});
#pragma once

#include "cli/CommandLine.h"

#include <string>
#include <vector>

// Exit statuses shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // a bad or unreadable input, a failed write
constexpr int kExitUsage = 2;   // a bad command line, bad option values included

struct CommandSpec
{
    const char* name;
    std::vector<const char*> synopsis; // each form after "jovtool ": "info FILE [--json]"
    const char* summary;               // one line for jovtool --help
    const char* description;           // what the command does, for its --help
    OperandSpec operands;
    std::vector<OptionSpec> options; // its own; --verbose and --help are added
    int (*run)(const CCommandLine& line);
};

class CCommandRegistration
{
public:
    explicit CCommandRegistration(const CommandSpec& entry);
};

// Every registered command, by name.
std::vector<const CommandSpec*> RegisteredCommands();

// The exit statuses as --help and the README say them.
extern const char kExitStatusHelp[];
