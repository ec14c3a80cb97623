// jovtool: the command-line companion of the template tool. Commands register themselves; this
// file parses the command line by the command's table, prints the help and runs the command.
#include "cli/Command.h"
#include "cli/Report.h"
#include "cli/StandardStreams.h"
#include "imaging/Limits.h"
#include "platform/Allocator.h"
#include "platform/ErrorCodes.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Takes one jovtool run from the argument list to the exit status. CCommandRegistration objects
// fill the table that both the help and the command lookup read. main sets up the library and the
// output, RunMain picks the command, and RunCommand parses its arguments, replaces stream operands
// by files and calls it. Every path returns its status instead of exiting, so that Finish can
// still check whether the output arrived.
const char kExitStatusHelp[] = "Exit status: 0 success; 1 a bad or unreadable input, or a failed "
                               "write; 2 a usage error, bad option values included.";

namespace {
constexpr size_t kHelpWidth = 80;
// Where the explanations start in the lists of commands and options.
constexpr size_t kCommandColumn = 13;
constexpr size_t kOptionColumn = 22;

// A static inside the function exists from the first call on. Registration objects in other source
// files may be constructed before main in no fixed order, when a vector at namespace scope might
// not exist yet.
std::vector<CommandSpec>& Table()
{
    static std::vector<CommandSpec> table;
    return table;
}

// "  name" padded to column, then the text wrapped beside it.
std::string ListEntry(const std::string& name, const std::string& text, size_t column)
{
    std::string entry = "  " + name;
    // At least one space must stay between name and text. With column 13, a name of 10 characters
    // still fits with one space; one of 11 sends the text to the next line.
    if (entry.size() + 1 > column)
        entry += "\n" + std::string(column, ' ');
    else
        entry += std::string(column - entry.size(), ' ');
    return entry + WrapText(text, column, column, kHelpWidth) + "\n";
}

void PrintHelp()
{
    std::string text = "Usage: jovtool COMMAND [ARGUMENTS...]\n"
                       "       jovtool COMMAND --help\n"
                       "Caller-ID templates (.jov) for Pocket PC (218x172) and SmartPhone "
                       "(176x180).\n\nCommands:\n";
    for (const CommandSpec* c : RegisteredCommands())
        text += ListEntry(c->name, c->summary, kCommandColumn);
    text += "\nOptions:\n";
    text += ListEntry("--help", "show this help; 'jovtool COMMAND --help' explains a command",
                      kCommandColumn);
    text += ListEntry("--version", "show the version", kCommandColumn);
    text +=
        ListEntry("--verbose", "before or after the command: " + std::string(kVerboseOption.help),
                  kCommandColumn);
    text += "\n" +
            WrapText(std::string(kExitStatusHelp) +
                         " Bad values are, for example, a --window outside the picture or "
                         "a --frame past the last frame.",
                     0, 0, kHelpWidth) +
            "\n";
    std::fputs(text.c_str(), stdout);
}

// A synopsis wrapped between its bracketed groups, never inside one ("[--fg RRGGBB]").
std::string WrapSynopsis(const std::string& synopsis, size_t column)
{
    // Stands in for the spaces inside brackets while WrapText runs, so that it finds no place to
    // break there, and is turned back afterwards. A synopsis must not contain this byte itself.
    constexpr char kKeep = '\x01';
    std::string kept = synopsis;
    int depth = 0;
    for (char& c : kept) {
        // Counts the depth rather than keeping a flag, so the spaces after an inner "]" are still
        // protected until the outer group closes.
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        if (c == ' ' && depth > 0)
            c = kKeep;
    }
    std::string text = WrapText(kept, column, column + 4, kHelpWidth);
    for (char& c : text)
        if (c == kKeep)
            c = ' ';
    return text;
}

void PrintCommandHelp(const CommandSpec& c)
{
    std::string text;
    for (size_t i = 0; i < c.synopsis.size(); ++i) {
        // Both leads are 15 characters long, so the synopses line up under each other.
        const std::string lead = i == 0 ? "Usage: jovtool " : "       jovtool ";
        text += lead + WrapSynopsis(c.synopsis[i], lead.size()) + "\n";
    }
    text += "\n" + WrapText(c.description, 0, 0, kHelpWidth) + "\n\nOptions:\n";
    for (const OptionSpec& o : AllOptions(c)) {
        const std::string name = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        text +=
            ListEntry(name, std::string(o.help) + (o.required ? " (required)" : ""), kOptionColumn);
    }
    text += "\n" + WrapText(kExitStatusHelp, 0, 0, kHelpWidth) + "\n";
    std::fputs(text.c_str(), stdout);
}

// The pointer leads into the table and holds only until another command is registered.
const CommandSpec* FindCommand(const std::string& name)
{
    for (const CommandSpec& c : Table())
        if (name == c.name)
            return &c;
    return nullptr;
}

bool DeclaresOption(const CommandSpec& c, const char* name)
{
    // The names are C strings, so comparing them with == would compare addresses.
    return std::any_of(c.options.begin(), c.options.end(),
                       [name](const OptionSpec& o) { return std::strcmp(o.name, name) == 0; });
}

int RunCommand(const CommandSpec& c, const std::vector<std::string>& args)
{
    // Checked before parsing, so help is shown even when the rest of the command line is wrong.
    if (MentionsOption(args, "--help") || MentionsOption(args, "-h")) {
        PrintCommandHelp(c);
        return kExitOk;
    }
    // A command line that does not parse still answers in JSON when JSON was asked for.
    SetReportOptions(c.name, DeclaresOption(c, "--json") && MentionsOption(args, "--json"),
                     MentionsOption(args, "--verbose"));
    CCommandLine line;
    std::string error;
    if (!ParseCommandLine(c, args, &line, &error))
        return Fail(UsageFailure(error));
    // Streams are read only after the command line has parsed, so a usage error does not wait for
    // input. The command then receives the paths of the copies in the operands' old positions.
    std::vector<std::string> operands = line.Operands();
    if (Failure failure; !SpoolStreamOperands(&operands, &failure))
        return Fail(failure);
    line.SetOperands(std::move(operands));
    return c.run(line);
}

// What was printed on standard output must have arrived: a full disk or a closed pipe is a
// failure like any other write's.
int Finish(int status)
{
    // PrintFailureLine is used because stdout itself has failed and could not carry the JSON
    // object. The larger status wins: a 0 becomes 1, and a 2 for a usage error stays 2.
    if (Failure failure; !FinishStandardOutput(&failure))
        return std::max(status, PrintFailureLine(failure));
    return status;
}

int RunMain(int argc, char** argv)
{
    // --verbose may also come before the command, where it applies to the command all the same.
    int first = 1;
    bool verbose = false;
    // Repeated --verbose options are all skipped.
    while (first < argc && std::strcmp(argv[first], kVerboseOption.name) == 0) {
        verbose = true;
        ++first;
    }
    // Also covers an argc of 0. SetReportOptions has not run yet, so this failure is a plain line
    // even if --json follows elsewhere.
    if (first >= argc)
        return Fail(UsageFailure("no command given"));
    const std::string command = argv[first];
    const std::vector<std::string> rest(argv + first + 1, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        PrintHelp();
        return kExitOk;
    }
    if (command == "--version") {
        if (!rest.empty())
            return Fail(UsageFailure("--version takes no arguments (given: '" + rest[0] + "')"));
        std::printf("jovtool %s\n", JOV_VERSION);
        return kExitOk;
    }
    if (const CommandSpec* c = FindCommand(command)) {
        // Put back in front of the arguments, so that RunCommand sees a single form: "jovtool
        // --verbose check a.jov" runs as "check --verbose a.jov".
        std::vector<std::string> args = rest;
        if (verbose)
            args.insert(args.begin(), kVerboseOption.name);
        return RunCommand(*c, args);
    }
    // A lone "-" is one character long and is therefore reported as an unknown command, not as an
    // option.
    if (command.size() > 1 && command[0] == '-')
        return Fail(UsageFailure("unknown option '" + command + "'"));
    return Fail(UsageFailure("unknown command '" + command + "'"));
}
} // namespace

CCommandRegistration::CCommandRegistration(const CommandSpec& entry)
{
    // Stores a copy of the entry. Growing the vector may move the specs, so pointers handed out
    // earlier do not survive a later registration.
    Table().push_back(entry);
}

std::vector<const CommandSpec*> RegisteredCommands()
{
    std::vector<const CommandSpec*> commands;
    for (const CommandSpec& c : Table())
        commands.push_back(&c);
    // Sorts the pointers and leaves the table alone, so the help lists commands by name whatever
    // order they registered in.
    std::sort(commands.begin(), commands.end(), [](const CommandSpec* a, const CommandSpec* b) {
        return std::strcmp(a->name, b->name) < 0;
    });
    return commands;
}

int main(int argc, char** argv)
{
    TuneAllocator();
    SetStringTable(&DefaultErrorTexts());
    SetDecodeLimits(kToolDecodeLimits);
    // Has to come before RunMain, which may print at once, for example the help.
    WatchStandardOutput();
    // RunMain has returned before Finish starts, so the final flush covers everything the command
    // printed.
    return Finish(RunMain(argc, argv));
}
