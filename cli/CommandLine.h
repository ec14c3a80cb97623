// One parser for every jovtool command. A command declares its operands and options in a table
// (CommandSpec, in Command.h); the parser reads the arguments by that table and the help is
// printed from it, so an option exists, is parsed and is explained in one place.
//
// The rules: options and operands may come in any order; a value follows its option as the next
// argument ("--window 1,2,3,4", even when it starts with '-') or after '=' ("--window=1,2,3,4");
// "--" ends the options; a lone "-" is an operand; an option given twice keeps its last value; a
// value is never empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct CommandSpec;

struct OptionSpec
{
    const char* name;  // "--window", "-o"
    const char* value; // the value's placeholder ("X,Y,W,H"); null for an option without one
    const char* help;  // what it does, for the command's --help
    bool required = false;
};

struct OperandSpec
{
    static constexpr size_t kAny = SIZE_MAX;
    const char* name; // "FILE", "GIF"
    size_t min = 1;
    size_t max = 1; // kAny: no upper bound
};

// The options every command takes besides its own.
extern const OptionSpec kVerboseOption;
extern const OptionSpec kHelpOption;

// What a command was given.
class CCommandLine
{
public:
    const std::vector<std::string>& Operands() const noexcept { return m_operands; }
    const std::string& Operand(size_t index) const { return m_operands.at(index); }
    // The operands in place of the ones given: streams read into files (StandardStreams.h).
    void SetOperands(std::vector<std::string> operands) { m_operands = std::move(operands); }
    // Whether the option (by its name, "--json") was given.
    bool Has(const std::string& option) const { return m_values.count(option) != 0; }
    // The value it was given last, or fallback when it was not given.
    std::string Value(const std::string& option, const std::string& fallback = "") const;

private:
    friend bool ParseCommandLine(const CommandSpec& commandSpec,
                                 const std::vector<std::string>& args, CCommandLine* line,
                                 std::string* error);
    std::vector<std::string> m_operands;
    std::map<std::string, std::string> m_values; // "" for an option without a value
};

// Parses args (those after the command's name) by the command's table. False with *error (one line,
// without the program's name) for an unknown option, a missing value, a missing required option or
// the wrong number of operands.
bool ParseCommandLine(const CommandSpec& commandSpec, const std::vector<std::string>& args,
                      CCommandLine* line, std::string* error);

// Whether option appears among args before any "--", alone or as "option=value"; for --help and
// --json, which count even on a command line that does not parse.
bool MentionsOption(const std::vector<std::string>& args, const std::string& option);

// The options of the command's table followed by the ones every command takes.
std::vector<OptionSpec> AllOptions(const CommandSpec& commandSpec);

// text, which starts at startColumn, broken into lines of at most width columns (words are never
// split; a longer word stands alone). Every line after the first starts with indent spaces; a
// '\n' in text starts a new line.
std::string WrapText(const std::string& text, size_t startColumn, size_t indent, size_t width);
