// jovtool extract: the GIF of a template file, byte for byte, once the file is accepted as a
// template by the same rules as the window's Open.
#include "app/PictureLoading.h"
#include "cli/CliSupport.h"
#include "cli/Command.h"
#include "cli/PictureInput.h"
#include "cli/Report.h"
#include "cli/StandardStreams.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
// Copies the GIF held in a template file to the output, but only after the whole template has been
// accepted. The steps run from cheap to costly: option conflict, input check, template load, then
// the write, and each failure returns its own exit status at once. Nothing is written before the
// load succeeds, so a rejected template leaves the output untouched.
int RunExtract(const CCommandLine& line)
{
    const std::string& input = line.Operand(0);
    const std::string output = line.Value("-o");
    if (const std::string conflict = StandardOutputConflict(line); !conflict.empty())
        return Fail(UsageFailure(conflict));
    if (Failure failure; !CheckInputFile(input, &failure))
        return Fail(failure);
    const TemplateLoad read = ReadTemplateFile(input);
    if (!read)
        return Fail(TemplateFailure(input, read.error));
    // This refers to bytes owned by read, which therefore has to stay alive until the write is
    // done.
    const std::vector<uint8_t>& gif = read.value->picture.bytes;
    if (const std::string problem = WriteWholeFile(output, gif); !problem.empty())
        return Fail(WriteFailure(output, problem));
    return kExitOk;
}

const CCommandRegistration kExtract(
    {"extract",
     {"extract FILE.jov -o OUT.gif"},
     "write the GIF of an accepted template file, unchanged",
     "Writes the GIF of a template file byte for byte, once the file is accepted as a template by "
     "the window's Open rules. An earlier file at OUT.gif is replaced only when the whole GIF "
     "was written. '-' as FILE.jov reads standard input, -o - writes to standard output.",
     {"FILE.jov"},
     {{"-o", "OUT.gif", "the GIF file to write", true}},
     RunExtract});
} // namespace
