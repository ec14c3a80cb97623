// Opening the picture of a jovtool command.
#include "cli/PictureInput.h"

#include "app/FileKind.h"
#include "app/PictureLoading.h"
#include "imaging/sources/ByteSource.h"
#include "platform/File.h"

#include <utility>

namespace {
// Every signature format detection knows is at least this long.
constexpr int64_t kShortestPicture = 4;

// The GIF bytes are moved out of the read result, so input owns them afterwards. fromTemplate is
// set only on success; after a refusal input still describes a plain file.
bool ReadTemplateGif(const std::string& path, PictureInput* input, Failure* failure)
{
    TemplateLoad read = ReadTemplateFile(path);
    if (!read) {
        *failure = TemplateFailure(path, read.error);
        return false;
    }
    input->fromTemplate = true;
    input->templateGif = std::move(read.value->picture.bytes);
    return true;
}
} // namespace

bool CheckInputFile(const std::string& path, Failure* failure)
{
    CFileHandle file;
    if (const int error = file.OpenForRead(path.c_str()); error != 0) {
        *failure = OpenFailure(path, error);
        return false;
    }
    // The size is taken from the open handle, which is closed before anything else opens the path.
    const int64_t size = file.Size();
    file.Close();
    if (size == 0) {
        *failure = Failure{path, "empty", "the file is empty", "", kExitFailure};
        return false;
    }
    // Sizes 1 to 3 end here and 4 passes; 0 was caught above with its own code.
    if (size < kShortestPicture) {
        *failure = Failure{path, "too_short",
                           "too short for a picture or a template: " + std::to_string(size) +
                               " byte" + (size == 1 ? "" : "s"),
                           "", kExitFailure};
        return false;
    }
    return true;
}

bool OpenPictureInput(const std::string& path, PictureInput* input, Failure* failure)
{
    input->path = path;
    if (!CheckInputFile(path, failure))
        return false;
    // Only a template is read at this point. A plain picture's content is left unjudged until a
    // reader gets the source from OpenPictureSource.
    if (FileKindOf(path) == FileKind::Template)
        return ReadTemplateGif(path, input, failure);
    return true;
}

std::unique_ptr<CByteSource> OpenPictureSource(const PictureInput& input)
{
    if (!input.fromTemplate) {
        // OpenFileSource hands back a raw pointer; wrapping it makes the caller the owner, as in
        // the memory branch.
        CByteSource* raw = nullptr;
        OpenFileSource(input.path.c_str(), &raw);
        return std::unique_ptr<CByteSource>(raw);
    }
    auto source = std::make_unique<CMemorySource>();
    source->Open(input.templateGif.data(), static_cast<uint32_t>(input.templateGif.size()));
    return source;
}
