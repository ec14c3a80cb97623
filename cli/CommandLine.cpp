// The jovtool command-line parser.
#include "cli/CommandLine.h"

#include "cli/Command.h"

// Turns a command's argument strings into operands and option values by the command's own table.
// ParseCommandLine looks option names up in AllOptions, the command's options plus the two shared
// ones defined here, fills a CCommandLine, and lets CheckCounts judge the finished result; the
// command then reads it through Has, Value and Operand. MentionsOption scans the raw arguments
// without the table, so it also answers for a line that does not parse. WrapText is separate and
// only lays out text.
const OptionSpec kVerboseOption = {"--verbose", nullptr,
                                   "add the library's diagnostic numbers to a failure's reason"};
const OptionSpec kHelpOption = {"--help", nullptr, "show this help and exit"};

std::string CCommandLine::Value(const std::string& option, const std::string& fallback) const
{
    // An option that takes no value is stored as "", so once given it yields "" here and not
    // fallback; Has is the test for such options.
    const auto found = m_values.find(option);
    return found == m_values.end() ? fallback : found->second;
}

std::vector<OptionSpec> AllOptions(const CommandSpec& commandSpec)
{
    std::vector<OptionSpec> all = commandSpec.options;
    // The shared options go last, and FindOption returns the first match, so a command's own entry
    // of the same name would win.
    all.push_back(kVerboseOption);
    all.push_back(kHelpOption);
    return all;
}

namespace {
const OptionSpec* FindOption(const std::vector<OptionSpec>& options, const std::string& name)
{
    for (const OptionSpec& o : options)
        if (name == o.name)
            return &o;
    return nullptr;
}

std::string Placeholder(const OptionSpec& o)
{
    return std::string(o.name) + (o.value != nullptr ? std::string(" ") + o.value : "");
}

// Runs after all arguments are read, because options and operands may come in any order. Only the
// first problem is reported, operands before options.
bool CheckCounts(const CommandSpec& commandSpec, const CCommandLine& line, std::string* error)
{
    const OperandSpec& operands = commandSpec.operands;
    const size_t count = line.Operands().size();
    if (count < operands.min) {
        *error = std::string("no ") + operands.name + " given";
        return false;
    }
    // An unbounded command has max == SIZE_MAX, which no count exceeds. In the messages below,
    // count > max also guarantees that Operand(0) or Operand(1) exists, so at() does not throw.
    if (count > operands.max) {
        if (operands.max == 0)
            *error = "unexpected argument '" + line.Operand(0) + "'";
        else if (operands.max == 1)
            *error = std::string("one ") + operands.name + " only (also given: '" +
                     line.Operand(1) + "')";
        else
            *error = "at most " + std::to_string(operands.max) + " " + operands.name + " operands";
        return false;
    }
    for (const OptionSpec& o : commandSpec.options) {
        if (o.required && !line.Has(o.name)) {
            *error = Placeholder(o) + " is required";
            return false;
        }
    }
    return true;
}
} // namespace

// Adds to *line without clearing it, so pass a fresh object. On failure *line keeps what was read
// before the bad argument.
bool ParseCommandLine(const CommandSpec& commandSpec, const std::vector<std::string>& args,
                      CCommandLine* line, std::string* error)
{
    const std::vector<OptionSpec> options = AllOptions(commandSpec);
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The size test makes "-" and the empty string operands. Anything longer that starts with
        // '-' is looked up as an option, so such an operand has to follow "--".
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            line->m_operands.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Only names starting with "--" are split at '='. "--window=1,2" gives equals 8, name
        // "--window" and value "1,2"; "-o=x" is looked up whole. Without '=' equals is npos, and
        // substr takes the whole argument.
        const size_t equals = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
        const std::string name = a.substr(0, equals);
        const OptionSpec* o = FindOption(options, name);
        if (o == nullptr) {
            *error = "unknown option '" + name + "'";
            return false;
        }
        std::string value;
        if (o->value == nullptr) {
            if (equals != std::string::npos) {
                *error = "option " + name + " takes no value";
                return false;
            }
        } else if (equals != std::string::npos) {
            value = a.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is consumed unseen, whatever it looks like: after "-o", even "--"
            // or "--json" becomes the value.
            value = args[++i];
        }
        // No option of ours means anything by an empty value; "-o ''" is a slip, not a file.
        if (o->value != nullptr && value.empty()) {
            *error = "option " + name + " needs a value (" + Placeholder(*o) + ")";
            return false;
        }
        line->m_values[name] = value;
    }
    return CheckCounts(commandSpec, *line, error);
}

bool MentionsOption(const std::vector<std::string>& args, const std::string& option)
{
    for (const std::string& a : args) {
        if (a == "--")
            return false;
        // rfind at position 0 is a prefix test. The added '=' keeps "--jsonx" from counting as
        // "--json".
        if (a == option || a.rfind(option + "=", 0) == 0)
            return true;
    }
    return false;
}

// Fills each line greedily, and runs of spaces shrink to one. With width 10, "aaaa bbbb cc" from
// column 0 reaches column 4, then 4+1+4=9, and "cc" would need 12, so it moves to the next line.
// Columns are counted in bytes.
std::string WrapText(const std::string& text, size_t startColumn, size_t indent, size_t width)
{
    std::string out;
    size_t column = startColumn;
    bool lineStart = true;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            out += '\n' + std::string(indent, ' ');
            column = indent;
            lineStart = true;
            ++at;
            continue;
        }
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n')
            ++end;
        const size_t length = end - at;
        // The first word of a line is placed without a width check, so an overlong word overflows
        // its line instead of leaving an empty one before it.
        if (!lineStart && column + 1 + length > width) {
            out += '\n' + std::string(indent, ' ');
            column = indent;
        } else if (!lineStart) {
            out += ' ';
            ++column;
        }
        out.append(text, at, length);
        column += length;
        lineStart = false;
        at = end;
    }
    return out;
}
