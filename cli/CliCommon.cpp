// The --window option and the template output shared by the jovtool commands.
#include "cli/CliCommon.h"

#include "cli/CliSupport.h"
#include "cli/CommandLine.h"
#include "platform/Rect.h"
#include "platform/SafeFile.h"
#include "platform/Streams.h"
#include "platform/StringTable.h"
#include "template/TemplateRecords.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

std::string ParseWindowOption(const CCommandLine& line, std::optional<TypedRect>* window)
{
    if (!line.Has("--window"))
        return std::string();
    const std::string problem = ParseRectText(line.Value("--window"), &window->emplace());
    return problem.empty() ? problem : "--window " + problem;
}

namespace {
// The container writes only files; for a stream the template is made in a temporary file first.
std::string WriteTemplateStream(const std::string& out, uint32_t platformCode, const RECT& rect,
                                const std::vector<uint8_t>& gif)
{
    std::string temp = TempFolder() + "/jov-template-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return std::string("cannot be written: ") + std::strerror(errno);
    close(fd);
    std::vector<uint8_t> bytes;
    const uint32_t code = WriteTemplateFile(temp.c_str(), platformCode, rect, gif.data(),
                                            static_cast<uint32_t>(gif.size()));
    const int error = code == 0 ? ReadWholeFile(temp.c_str(), &bytes, UINT32_MAX) : 0;
    RemoveFile(temp);
    if (code != 0)
        return "cannot be written: " + LoadString(code);
    if (error != 0)
        return std::string("cannot be written: ") + std::strerror(error);
    return WriteWholeFile(out, bytes);
}
} // namespace

std::string WriteTemplateOutput(const std::string& out, const PlatformSpec& platform,
                                const TransparentWindow& window, const std::vector<uint8_t>& gif)
{
    const RECT rect{window.x, window.y, window.x + window.w, window.y + window.h};
    if (WritesStream(out))
        return WriteTemplateStream(out, platform.code, rect, gif);
    const uint32_t code = WriteTemplateFile(out.c_str(), platform.code, rect, gif.data(),
                                            static_cast<uint32_t>(gif.size()));
    if (code == 0)
        return std::string();
    // The container's code says only that the save failed; the system says why when the file
    // cannot be created there at all (a missing folder, no permission).
    CSafeFile probe;
    const int error = probe.Create(out.c_str());
    probe.Discard();
    return "cannot be written: " +
           (error != 0 ? std::string(std::strerror(error)) : LoadString(code));
}
