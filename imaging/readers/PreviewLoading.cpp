// The one-surface preview of a picture's first frame, fitted into a maximum size, and the
// proportional fitting rule. A JPEG file with an EXIF thumbnail is previewed from the thumbnail.
#include "imaging/ZepException.h"
#include "imaging/readers/ImageReader.h"
#include "imaging/readers/ReaderSupport.h"
#include "imaging/readers/ThumbnailLocator.h"
#include "imaging/render/DibSurface.h"
#include "imaging/sources/ByteSource.h"

#include <climits>
#include <memory>

namespace {
constexpr uint32_t kContextLoadPreview = 72;
constexpr uint32_t kContextLoadPreviewFromFile = 35;
// Diagnostic line numbers of the raise sites.
constexpr uint32_t kLinePreviewBadArgument = 1493;
constexpr uint32_t kLinePreviewNoFrames = 1511;
constexpr uint32_t kLinePreviewFromFileBadArgument = 1588;

// A file source holding a JPEG with a thumbnail is moved to the thumbnail's own stream; the JPEG
// reader starts at the source's position, so it then decodes only the small picture.
void SeekToThumbnail(CByteSource* source)
{
    const char* name = source->GetName();
    if (name == nullptr || *name == '\0' || DetectFormat(source) != FormatJpeg)
        return;
    uint32_t offset = 0;
    uint32_t length = 0;
    if (LocateExifThumbnail(name, &offset, &length) && offset < source->GetLength())
        source->SeekTo(offset);
}

int32_t ClampToInt(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}
} // namespace

void FitSize(int maxWidth, int maxHeight, int sourceWidth, int sourceHeight, SIZE* out, int force)
{
    if (out == nullptr)
        return;
    // A picture without extent has no proportions to keep.
    if (sourceWidth <= 0 || sourceHeight <= 0) {
        *out = SIZE{0, 0};
        return;
    }
    const double rx = double(maxWidth) / sourceWidth;
    const double ry = double(maxHeight) / sourceHeight;
    if (rx >= 1 && ry >= 1 && force == 0) {
        *out = SIZE{sourceWidth, sourceHeight};
        return;
    }
    // The tighter limit is met exactly; the other side is rounded up, within 1 and its maximum.
    // The products are taken in 64 bits: 100000 x 100000 does not fit in 32.
    auto scaleUp = [](int64_t side, int64_t limit, int64_t by, int64_t maxSide) {
        int64_t v = (side * limit + by - 1) / by;
        if (v < 1)
            v = 1;
        if (v > maxSide)
            v = maxSide;
        return static_cast<int32_t>(v);
    };
    if (rx <= ry)
        *out = SIZE{maxWidth, scaleUp(sourceHeight, maxWidth, sourceWidth, maxHeight)};
    else
        *out = SIZE{scaleUp(sourceWidth, maxHeight, sourceHeight, maxWidth), maxHeight};
}

void CImageReader::LoadPreview(CByteSource* source, CDibSurface* surface, int maxWidth,
                               int maxHeight)
{
    if (source == nullptr || surface == nullptr)
        RaiseError(IDS_ERR_BAD_ARGUMENT, kModuleDecode, kContextLoadPreview,
                   kLinePreviewBadArgument);
    try {
        SeekToThumbnail(source);
        ImageInfo info{};
        InitImageInfo(&info);
        Open(source, &info);
        if (info.frameCount <= 0)
            RaiseError(IDS_ERR_NO_FRAMES, kModuleDecode, kContextLoadPreview, kLinePreviewNoFrames);
        FrameInfo record;
        InitFrameInfo(&record);
        GetFrameInfo(source, &record, 0);
        SIZE size{0, 0};
        FitSize(maxWidth, maxHeight, ClampToInt(RectWidth(record.rect)),
                ClampToInt(RectHeight(record.rect)), &size, 0);
        CreateFrameSurface(surface, size, record);
        const RECT region = record.rect;
        DecodeIntoSurface(*this, source, &record, surface, region, 0, 1);
    } catch (...) {
        surface->Destroy();
        Close();
        throw;
    }
    Close();
}

void CImageReader::LoadPreviewFromFile(const char* fileName, CDibSurface* surface, int maxWidth,
                                       int maxHeight)
{
    if (fileName == nullptr || *fileName == '\0' || surface == nullptr || maxWidth < 1 ||
        maxHeight < 1)
        RaiseError(IDS_ERR_BAD_ARGUMENT, kModuleDecode, kContextLoadPreviewFromFile,
                   kLinePreviewFromFileBadArgument);
    CByteSource* raw = nullptr;
    OpenFileSource(fileName, &raw);
    const std::unique_ptr<CByteSource> source(raw);
    LoadPreview(source.get(), surface, maxWidth, maxHeight);
}
