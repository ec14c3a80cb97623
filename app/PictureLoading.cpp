// Reading GIF files, GIF bytes and template files into values the document adopts. Nothing here
// shows a message or changes a document; each failure says which message the window shows and,
// in words, why.
#include "app/PictureLoading.h"

#include "app/Messages.h"
#include "imaging/Limits.h"
#include "imaging/ZepException.h"
#include "imaging/readers/GifReader.h"
#include "imaging/sources/ByteSource.h"
#include "platform/ErrorCodes.h"
#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "template/RecordContainer.h"
#include "template/TemplateRecords.h"

#include <cstring>
#include <exception>
#include <new>

namespace {
template <typename Value>
LoadResult<Value> Failure(LoadProblem problem, std::string detail, std::string diagnostic = {})
{
    LoadResult<Value> result;
    result.error.problem = problem;
    result.error.detail = std::move(detail);
    result.error.diagnostic = std::move(diagnostic);
    return result;
}

// The reasons name library codes by their texts, which need a table.
void EnsureErrorTexts()
{
    if (GetStringTable() == nullptr)
        SetStringTable(&DefaultErrorTexts());
}

std::string CodeText(uint32_t code)
{
    std::string text = LoadString(code);
    return text.empty() ? "error " + std::to_string(code) : text;
}

// Why a path cannot be opened for reading, in the system's words.
std::string OpenFailure(const std::string& path, int error)
{
    if (GetPathKind(path.c_str()) == PathKind::Other)
        return "cannot be opened: not a regular file";
    return std::string("cannot be opened: ") + std::strerror(error);
}

// A caught library exception as words and numbers: its text is the code's text, a newline, then
// the diagnostic numbers.
void SplitException(CException* e, std::string* words, std::string* numbers)
{
    ExceptionText text = DescribeException(e);
    *words = std::move(text.words);
    *numbers = std::move(text.numbers);
}

// The bytes decoded frame by frame. Only a GIF is decoded: any other picture is refused by its
// first bytes, before a reader spends anything on it.
GifLoad DecodeGif(std::vector<uint8_t> bytes, CGifReader& reader)
{
    if (bytes.empty())
        return Failure<LoadedPicture>(LoadProblem::NotValidImage, "the file is empty");
    LoadedPicture picture;
    picture.frameSet = std::make_unique<CFrameSet>();
    try {
        // A template's picture is small: anything that needs more than the tool's limits is
        // hostile, whatever limits the library runs with otherwise.
        const CDecodeLimitScope limits(TighterLimits(GetDecodeLimits(), kToolDecodeLimits));
        const int32_t format = DetectFormatOfBytes(bytes.data(), bytes.size());
        if (format == FormatUnknown)
            return Failure<LoadedPicture>(LoadProblem::NotValidImage,
                                          "not a GIF (nor any picture format known here)");
        if (format != FormatGif)
            return Failure<LoadedPicture>(LoadProblem::NotValidImage, std::string("a ") +
                                                                          FormatName(format) +
                                                                          " file, not a GIF");
        picture.frames =
            LoadFramesFromMemory(reader, bytes.data(), bytes.size(), picture.frameSet.get());
    } catch (CException* e) {
        ExceptionPtr owner(e);
        std::string words;
        std::string numbers;
        SplitException(e, &words, &numbers);
        return Failure<LoadedPicture>(LoadProblem::NotValidImage,
                                      "the GIF does not decode: " + words, numbers);
    } catch (const std::bad_alloc&) {
        return Failure<LoadedPicture>(LoadProblem::NotValidImage, "out of memory while decoding");
    } catch (const std::exception& e) {
        // Not the library's own way of failing, but a picture it cannot take all the same.
        return Failure<LoadedPicture>(LoadProblem::NotValidImage,
                                      std::string("the GIF does not decode: ") + e.what());
    }
    if (picture.frames.Get() == nullptr || picture.frameSet->format != FormatGif ||
        picture.frameSet->frameCount < 1)
        return Failure<LoadedPicture>(LoadProblem::NotValidImage, "the GIF has no frame");
    picture.bytes = std::move(bytes);
    GifLoad result;
    result.value = std::move(picture);
    return result;
}

std::string WindowText(const RECT& r)
{
    return FormatString("(%d, %d, %d, %d)", r.left, r.top, r.right, r.bottom);
}
} // namespace

std::string LoadErrorMessage(const LoadError& error, const std::string& path)
{
    switch (error.problem) {
    case LoadProblem::CannotOpen:
    case LoadProblem::ReadFailed:
        return FormatPathMessage(kMsgUnableToOpen, path);
    case LoadProblem::OutOfMemory:
        return FormatPathMessage(kMsgOpenOutOfMemory, path);
    case LoadProblem::WrongSize:
        return ImageSizeMessage();
    case LoadProblem::NotValidTemplate:
        return FormatPathMessage(kMsgNotValidTemplate, path);
    case LoadProblem::NotValidImage:
        break;
    }
    return FormatPathMessage(kMsgNotValidImage, path);
}

GifLoad ReadGifBytes(std::vector<uint8_t> bytes)
{
    CGifLoader loader;
    return loader.ReadBytes(std::move(bytes));
}

GifLoad ReadGifFile(const std::string& path)
{
    CGifLoader loader;
    return loader.ReadFile(path);
}

GifLoad CGifLoader::ReadBytes(std::vector<uint8_t> bytes)
{
    EnsureErrorTexts();
    // The GIF length is 32-bit: larger bytes are as good as bytes we have no memory for.
    if (bytes.size() > kMaxSourceBytes)
        return Failure<LoadedPicture>(LoadProblem::OutOfMemory, kLargerThanSourceText);
    GifLoad result = DecodeGif(std::move(bytes), m_reader);
    if (!result)
        return result;
    const CFrameSet& set = *result.value->frameSet;
    result.value->platform = FindPlatformBySize(set.width, set.height);
    if (result.value->platform == nullptr)
        return Failure<LoadedPicture>(
            LoadProblem::WrongSize,
            FormatString("the image is %dx%d; a template needs %dx%d (%s) or %dx%d (%s)", set.width,
                         set.height, kPocketPCSpec.width, kPocketPCSpec.height, kPocketPCSpec.name,
                         kSmartPhoneSpec.width, kSmartPhoneSpec.height, kSmartPhoneSpec.name));
    return result;
}

GifLoad CGifLoader::ReadFile(const std::string& path)
{
    CFileHandle file;
    if (const int error = file.OpenForRead(path.c_str()); error != 0)
        return Failure<LoadedPicture>(LoadProblem::CannotOpen, OpenFailure(path, error));
    const int64_t size = file.Size();
    if (size < 0)
        return Failure<LoadedPicture>(LoadProblem::ReadFailed,
                                      std::string("read error: ") + std::strerror(errno));
    if (static_cast<uint64_t>(size) > kMaxSourceBytes)
        return Failure<LoadedPicture>(LoadProblem::OutOfMemory, kLargerThanSourceText);
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return Failure<LoadedPicture>(LoadProblem::OutOfMemory, "out of memory");
    }
    const int64_t got = file.ReadFully(bytes.data(), bytes.size());
    const int readError = errno;
    file.Close();
    if (got < 0)
        return Failure<LoadedPicture>(LoadProblem::ReadFailed,
                                      std::string("read error: ") + std::strerror(readError));
    if (got != size)
        return Failure<LoadedPicture>(LoadProblem::ReadFailed,
                                      "read error: the file changed while it was read");
    return ReadBytes(std::move(bytes));
}

namespace {
// Why the container refused to open path: the system's words when the file cannot be read at
// all, else what is wrong with its header.
std::string ContainerFailure(const std::string& path, uint32_t code)
{
    CFileHandle file;
    if (const int error = file.OpenForRead(path.c_str()); error != 0)
        return OpenFailure(path, error);
    const int64_t size = file.Size();
    if (size == 0)
        return "the file is empty";
    if (size > 0 && size < static_cast<int64_t>(CRecordContainer::kHeaderSize))
        return FormatString("too short for a template: %lld bytes, and the header alone is %u",
                            static_cast<long long>(size), CRecordContainer::kHeaderSize);
    return "the container cannot be read: " + CodeText(code);
}

// What the records of an open container gave: each adopted one, and why reading stopped early.
struct RecordHarvest
{
    const PlatformSpec* platform = nullptr;
    std::optional<RECT> window;
    std::optional<LoadedPicture> picture;
    std::string stopped; // why reading stopped before the end, if it did
};

// Reads the records until the end, an error or a record that breaks its rule. A failure that
// refuses the whole file at once (no memory for the image, an image that is no GIF) is returned.
std::optional<TemplateLoad> HarvestRecords(CRecordContainer& container, RecordHarvest* h)
{
    for (;;) {
        uint32_t type = 0;
        uint32_t length = 0;
        const uint8_t* data = nullptr;
        const uint32_t code = container.NextRecord(&type, &length, &data);
        if (code != 0) {
            h->stopped = "a damaged record: " + CodeText(code);
            return std::nullopt;
        }
        if (type == 0)
            return std::nullopt;
        if (type == kRecordPlatform) {
            uint32_t value = 0;
            if (!ParsePlatformRecord(data, length, &value)) {
                h->stopped = "a platform record shorter than 4 bytes";
                return std::nullopt;
            }
            h->platform = FindPlatform(value);
            if (h->platform == nullptr) {
                h->stopped = FormatString("a platform record with the unknown code %u", value);
                return std::nullopt;
            }
        } else if (type == kRecordWindow) {
            RECT r{};
            if (!ParseWindowRecord(data, length, &r)) {
                h->stopped = "a window record shorter than 16 bytes";
                return std::nullopt;
            }
            if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top) {
                h->stopped = "a window record " + WindowText(r) + " that is not a window";
                return std::nullopt;
            }
            h->window = r;
        } else if (type == kRecordImage) {
            // A later image record replaces an earlier one, which is released first.
            h->picture.reset();
            std::vector<uint8_t> bytes;
            try {
                bytes.assign(data, data + length);
            } catch (const std::bad_alloc&) {
                return Failure<LoadedTemplate>(LoadProblem::OutOfMemory,
                                               "no memory for the image record");
            }
            CGifReader reader;
            GifLoad gif = DecodeGif(std::move(bytes), reader);
            if (!gif)
                return Failure<LoadedTemplate>(
                    LoadProblem::NotValidTemplate,
                    "the image record is not a GIF with at least one frame (" + gif.error.detail +
                        ")",
                    gif.error.diagnostic);
            h->picture = std::move(gif.value);
        }
    }
}

// The acceptance rules over what the records gave.
TemplateLoad Accept(RecordHarvest h)
{
    const auto refuse = [&](const std::string& why) {
        return Failure<LoadedTemplate>(
            LoadProblem::NotValidTemplate,
            h.stopped.empty() ? why : why + " (reading stopped at " + h.stopped + ")");
    };
    if (h.platform == nullptr)
        return refuse("no platform record");
    if (!h.window)
        return refuse("no window record");
    if (!h.picture)
        return refuse("no image record");
    const PlatformSpec& platform = *h.platform;
    const int32_t width = h.picture->frameSet->width;
    const int32_t height = h.picture->frameSet->height;
    if (width != platform.width || height != platform.height)
        return refuse(FormatString("the image is %dx%d, but %s needs %dx%d", width, height,
                                   platform.name, platform.width, platform.height));
    const RECT& r = *h.window;
    const int64_t w = int64_t{r.right} - r.left;
    const int64_t ht = int64_t{r.bottom} - r.top;
    // The window may still reach past the right or bottom edge; the document pulls it inside.
    // Its top may equal the height, its left must stay below the width.
    if (r.left >= width || w > width || r.top > height || ht > height)
        return refuse("the window " + WindowText(r) +
                      FormatString(" does not fit the %dx%d image", width, height));
    TemplateLoad result;
    result.value.emplace();
    result.value->picture = std::move(*h.picture);
    result.value->picture.platform = &platform;
    result.value->window =
        TransparentWindow{r.left, r.top, static_cast<int32_t>(w), static_cast<int32_t>(ht)};
    return result;
}
} // namespace

TemplateLoad ReadTemplateFile(const std::string& path)
{
    EnsureErrorTexts();
    CRecordContainer container;
    uint32_t version = 0;
    if (const uint32_t opened = container.Open(path.c_str(), &version); opened != 0)
        return Failure<LoadedTemplate>(LoadProblem::NotValidTemplate,
                                       ContainerFailure(path, opened));
    if (version > CRecordContainer::kVersion)
        return Failure<LoadedTemplate>(
            LoadProblem::NotValidTemplate,
            FormatString("version %u is newer than %u", version, CRecordContainer::kVersion));
    RecordHarvest harvest;
    if (std::optional<TemplateLoad> refused = HarvestRecords(container, &harvest))
        return std::move(*refused);
    container.Close();
    return Accept(std::move(harvest));
}
