// Reading the picture of a template: a GIF file, GIF bytes from elsewhere, or a template file.
// Each function returns what it read, or why it failed, and touches nothing else. The document
// adopts a success whole, so a failed Load GIF or Open never changes the open template, and
// jovtool reads with the same functions and prints the same reasons.
#pragma once

#include "imaging/readers/FrameSet.h"
#include "imaging/readers/GifReader.h"
#include "template/Platforms.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Which of the window's fixed messages a failure shows.
enum class LoadProblem
{
    CannotOpen,       // "Unable to open file '%s'.": missing, a directory, not a regular file
    ReadFailed,       // the same message: opened, then a read error or a short read
    OutOfMemory,      // "Unable to open file '%s'.\nOut of memory!": no memory, or over 4 GiB
    NotValidImage,    // "File '%s' is not a valid image file.": empty, not a GIF, no frame
    WrongSize,        // the image-size message: a GIF of neither platform's size
    NotValidTemplate, // "File '%s' is not a valid JOV file.": the container or its records
};

struct LoadError
{
    LoadProblem problem = LoadProblem::NotValidImage;
    // One line in words for a user fixing files, without the file's name: the system's text for
    // an errno ("cannot be opened: No such file or directory"), the library's text for its code
    // ("the GIF does not decode: ..."), or the rule a template broke.
    std::string detail;
    // The library's diagnostic numbers ("38003:4:120:0") when it raised the failure, else empty.
    std::string diagnostic;
};

// The window's message for a failed load of path.
std::string LoadErrorMessage(const LoadError& error, const std::string& path);

// A GIF that makes a template picture: decoded frame by frame, of one platform's size.
struct LoadedPicture
{
    std::vector<uint8_t> bytes; // the file's bytes, unchanged; what Save writes
    std::unique_ptr<CFrameSet> frameSet;
    CFrameArray frames; // frameSet->frameCount frames, at least 1
    const PlatformSpec* platform = nullptr;
};

// An accepted template file.
struct LoadedTemplate
{
    LoadedPicture picture; // the platform is the platform record's, which the image matches
    // As the window record stores it: inside the image's left and top, but it may reach past
    // the right or bottom edge (FitWindow pulls it inside).
    TransparentWindow window;
};

// The value read, or the reason there is none.
template <typename Value> struct LoadResult
{
    std::optional<Value> value;
    LoadError error; // meaningful only without a value
    explicit operator bool() const noexcept { return value.has_value(); }
};

using GifLoad = LoadResult<LoadedPicture>;
using TemplateLoad = LoadResult<LoadedTemplate>;

// A GIF file as Load GIF reads it: a regular file only, opened without blocking (a FIFO never
// hangs), read whole, decoded under the tool's decode limits.
GifLoad ReadGifFile(const std::string& path);
// GIF bytes from elsewhere (an import), judged exactly as the bytes of a GIF file.
GifLoad ReadGifBytes(std::vector<uint8_t> bytes);

// ReadGifFile and ReadGifBytes for a caller that reads many GIFs one after another (a batch):
// one reader serves them all, so its buffers are not made again for each file. One thread at a
// time.
class CGifLoader
{
public:
    GifLoad ReadFile(const std::string& path);
    GifLoad ReadBytes(std::vector<uint8_t> bytes);

private:
    CGifReader m_reader;
};
// A template file by the acceptance rules: the container and its header, the records (platform,
// window, image; others skipped), the image decoded and of the platform's size, the window's
// left inside the width and its top at most the height.
TemplateLoad ReadTemplateFile(const std::string& path);
