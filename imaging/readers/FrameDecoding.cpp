// The shared operations that describe an image and decode every frame into its own CFrame.
// Each opens the reader, works and closes it again; after a failure nothing is left with the
// caller: no array, no frames, the set cleared.
#include "imaging/Limits.h"
#include "imaging/ZepException.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/readers/ImageReader.h"
#include "imaging/readers/ReaderSupport.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"

#include <climits>
#include <memory>
#include <new>

namespace {
constexpr uint32_t kContextReadInfoFromFile = 18;
constexpr uint32_t kContextLoadFrames = 144;
constexpr uint32_t kContextLoadFramesScaled = 146;
constexpr uint32_t kContextLoadFramesFromFile = 104;
// Diagnostic line numbers of the raise sites; an extent past 32 bits counts as over the budget,
// with the budget's own number (Limits.cpp).
constexpr uint32_t kLineReadInfoBadArgument = 212;
constexpr uint32_t kLineLoadBadArgument = 1012;
constexpr uint32_t kLineMemoryTooLarge = 1014;
constexpr uint32_t kLineNoFrames = 1031;
constexpr uint32_t kLineArrayMemory = 1044;
constexpr uint32_t kLineFrameMemory = 1063;
constexpr uint32_t kLineOverBudget = 1070;
constexpr uint32_t kLineFromFileBadArgument = 1212;

// What one frame costs besides its pixels: its array entry, the frame object and a palette.
constexpr uint64_t kFrameOverheadBytes = sizeof(CFrame*) + sizeof(CFrame) + sizeof(PaletteRecord);

// How a frame's surface size follows from the region it shows.
struct FrameSizing
{
    const SIZE* size = nullptr; // scale by size / image size
    const RECT* clip = nullptr;
    bool byPercent = false;
    int percent = 100;
};

// One dimension of a surface, in 64 bits: the products of a 32-bit extent and a 32-bit factor
// cannot overflow there. A negative result means an empty surface; one past 32 bits can never be
// a surface and counts as over the budget.
int32_t ScaleExtent(int64_t extent, int64_t numerator, int64_t denominator, uint32_t context)
{
    if (denominator == 0) {
        numerator = 1;
        denominator = 1;
    }
    const int64_t scaled = extent * numerator / denominator;
    if (scaled > INT32_MAX)
        RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleDecode, context, kLineOverBudget);
    return scaled < 0 ? 0 : static_cast<int32_t>(scaled);
}

SIZE SurfaceSizeFor(const RECT& region, const FrameSizing& sizing, const CFrameSet& set,
                    uint32_t context)
{
    const int64_t width = RectWidth(region);
    const int64_t height = RectHeight(region);
    if (sizing.byPercent)
        return SIZE{ScaleExtent(width, sizing.percent, 100, context),
                    ScaleExtent(height, sizing.percent, 100, context)};
    if (sizing.size != nullptr)
        // An image that reports a width or height of 0 has no scale there: keep that extent.
        return SIZE{ScaleExtent(width, sizing.size->cx, set.width, context),
                    ScaleExtent(height, sizing.size->cy, set.height, context)};
    return SIZE{ScaleExtent(width, 1, 1, context), ScaleExtent(height, 1, 1, context)};
}

void DescribeSet(CFrameSet* set, const ImageInfo& info)
{
    set->format = info.format;
    set->width = info.width;
    set->height = info.height;
    set->background = info.background;
    set->frameCount = info.frameCount;
    set->reserved = info.reserved;
    set->colorCount = info.grayscale != 0 ? 257 : int32_t(1u << (uint32_t(info.bitsPerPixel) % 32));
}

void CopyTiming(CFrame* frame, const FrameInfo& record)
{
    frame->delay = static_cast<uint16_t>(record.delay);
    frame->disposal = static_cast<uint8_t>(record.disposal);
    frame->interlaced = static_cast<uint8_t>(record.interlaced);
    frame->userInput = static_cast<uint8_t>(record.userInput);
    frame->rect = record.rect;
}

std::unique_ptr<CFrame* []> AllocateFrameArray(int32_t count, CDecodeBudget* budget) {
    budget->Spend(uint64_t(uint32_t(count)) * sizeof(CFrame*));
    try {
        return std::make_unique<CFrame*[]>(static_cast<size_t>(count)); // all null
    } catch (const std::bad_alloc&) {
        RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleDecode, budget->Context(), kLineArrayMemory);
    }
}

CFrame* CreateFrame(CDecodeBudget* budget)
{
    budget->Spend(kFrameOverheadBytes);
    try {
        return std::make_unique<CFrame>().release();
    } catch (const std::bad_alloc&) {
        RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleDecode, budget->Context(), kLineFrameMemory);
    }
}

// Charges a surface to the budget before it exists. A surface past the surface limit is left to
// Create, which refuses it with its own numbers.
void ChargeSurface(SIZE size, const FrameInfo& record, CDecodeBudget* budget)
{
    const uint8_t depth = SurfaceDepth(record.bytesPerPixel);
    const uint64_t pixels = CDibSurface::PixelBytes(size.cx, size.cy, depth);
    const uint64_t mask = record.wantMask != 0 ? CDibSurface::PixelBytes(size.cx, size.cy, 1) : 0;
    if (pixels > GetDecodeLimits().maxSurfaceBytes || mask > GetDecodeLimits().maxSurfaceBytes)
        return;
    budget->Spend(pixels + mask);
}

// One frame: its description, its surface and its pixels.
void LoadOneFrame(CImageReader& reader, CByteSource* source, const CFrameSet& set,
                  const FrameSizing& sizing, int index, CFrame* frame, CDecodeBudget* budget)
{
    FrameInfo record;
    InitFrameInfo(&record);
    reader.GetFrameInfo(source, &record, index);
    CopyTiming(frame, record);
    RECT region = record.rect;
    if (sizing.clip != nullptr)
        IntersectRect(&region, &record.rect, sizing.clip);
    // A frame wholly outside the clip keeps an empty surface and an empty region.
    if (RectWidth(region) == 0 || RectHeight(region) == 0)
        return;
    const SIZE size = SurfaceSizeFor(region, sizing, set, budget->Context());
    ChargeSurface(size, record, budget);
    // The region lies within the frame's rect. A frame that fails takes all the others with it,
    // so a surface is only ever seen once its decoder has written it.
    CreateFrameSurface(&frame->surface, size, record,
                       reader.DrawsEveryPixel() ? SurfaceFill::PaddingOnly : SurfaceFill::Zero);
    DecodeIntoSurface(reader, source, &record, &frame->surface, region, index, 0);
    frame->region = record.region;
}

void LoadAllFrames(CImageReader& reader, CByteSource* source, CFrameSet* set, CFrame*** frames,
                   const FrameSizing& sizing, uint32_t context)
{
    if (frames != nullptr)
        *frames = nullptr;
    if (source == nullptr || set == nullptr || frames == nullptr)
        RaiseError(IDS_ERR_BAD_ARGUMENT, kModuleDecode, context, kLineLoadBadArgument);
    std::unique_ptr<CFrame*[]> array;
    int32_t created = 0;
    try {
        // The palette the reader may fill is not read here: it is left as InitImageInfo leaves
        // it, not zeroed for every picture.
        ImageInfo info;
        InitImageInfo(&info);
        reader.Open(source, &info);
        if (info.frameCount <= 0)
            RaiseError(IDS_ERR_NO_FRAMES, kModuleDecode, context, kLineNoFrames);
        DescribeSet(set, info);
        CDecodeBudget budget(context);
        array = AllocateFrameArray(set->frameCount, &budget);
        for (int32_t i = 0; i < set->frameCount; ++i) {
            array[i] = CreateFrame(&budget);
            created = i + 1;
            LoadOneFrame(reader, source, *set, sizing, i, array[i], &budget);
        }
    } catch (...) {
        DeleteFrameArray(array.release(), created);
        set->Clear();
        reader.Close();
        throw;
    }
    *frames = array.release();
    reader.Close();
}

std::unique_ptr<CByteSource> OpenSource(const char* fileName)
{
    CByteSource* source = nullptr;
    OpenFileSource(fileName, &source);
    return std::unique_ptr<CByteSource>(source);
}
} // namespace

void CreateFrameSurface(CDibSurface* surface, SIZE size, const FrameInfo& record, SurfaceFill fill)
{
    surface->Create(size.cx, size.cy, SurfaceDepth(record.bytesPerPixel), record.wantMask != 0,
                    fill);
    surface->SetTransparent(static_cast<uint32_t>(record.transparent));
}

void DecodeIntoSurface(CImageReader& reader, CByteSource* source, FrameInfo* record,
                       CDibSurface* surface, const RECT& region, int index, int quick)
{
    if (surface->IsEmpty()) {
        // A scaled size of 0 or an inverted rectangle: there is nothing to draw into.
        record->region = RECT{0, 0, 0, 0};
        return;
    }
    record->region = region;
    record->bits = surface->Bits();
    record->maskBits = surface->MaskBits();
    record->rowPad = surface->RowPad();
    record->surfaceWidth = surface->Width();
    record->surfaceHeight = surface->Height();
    record->palette = surface->Palette();
    reader.DecodeFrame(source, record, index, quick);
    if (record->maskBits != nullptr && record->wantMask == 0)
        surface->DropMask();
    // Width and height are compared each on its own: 2 x 3 is not 3 x 2.
    if (record->surfaceWidth != surface->Width() || record->surfaceHeight != surface->Height()) {
        const SIZE size{record->surfaceWidth, record->surfaceHeight};
        surface->Resize(&size);
    }
}

void CImageReader::ReadInfo(CByteSource* source, ImageInfo* info)
{
    RunThenClose(*this, [&] { Open(source, info); });
}

void CImageReader::ReadInfoFromFile(const char* fileName, ImageInfo* info)
{
    if (fileName == nullptr || *fileName == '\0' || info == nullptr)
        RaiseError(IDS_ERR_BAD_ARGUMENT, kModuleDecode, kContextReadInfoFromFile,
                   kLineReadInfoBadArgument);
    const std::unique_ptr<CByteSource> source = OpenSource(fileName);
    ReadInfo(source.get(), info);
}

void CImageReader::ReadFrameInfo(CByteSource* source, FrameInfo* frame, int index)
{
    RunThenClose(*this, [&] {
        ImageInfo info{};
        InitImageInfo(&info);
        Open(source, &info);
        GetFrameInfo(source, frame, index);
    });
}

void CImageReader::LoadFramesScaled(CByteSource* source, CFrameSet* set, CFrame*** frames,
                                    int percent)
{
    FrameSizing sizing;
    sizing.byPercent = true;
    sizing.percent = percent;
    LoadAllFrames(*this, source, set, frames, sizing, kContextLoadFramesScaled);
}

void CImageReader::LoadFrames(CByteSource* source, CFrameSet* set, CFrame*** frames,
                              const SIZE* size, const RECT* clip)
{
    FrameSizing sizing;
    sizing.size = size;
    sizing.clip = clip;
    LoadAllFrames(*this, source, set, frames, sizing, kContextLoadFrames);
}

void CImageReader::LoadFramesFromFile(const char* fileName, CFrameSet* set, CFrame*** frames,
                                      const SIZE* size, const RECT* clip)
{
    if (frames != nullptr)
        *frames = nullptr;
    if (fileName == nullptr || *fileName == '\0' || set == nullptr || frames == nullptr)
        RaiseError(IDS_ERR_BAD_ARGUMENT, kModuleDecode, kContextLoadFramesFromFile,
                   kLineFromFileBadArgument);
    const std::unique_ptr<CByteSource> source = OpenSource(fileName);
    LoadFrames(source.get(), set, frames, size, clip);
}

CFrameArray LoadFramesFromSource(CImageReader& reader, CByteSource* source, CFrameSet* set,
                                 const SIZE* scaled, const RECT* clip)
{
    CFrame** frames = nullptr;
    reader.LoadFrames(source, set, &frames, scaled, clip);
    return CFrameArray(frames, set->frameCount);
}

CFrameArray LoadFramesFromMemory(CImageReader& reader, const uint8_t* data, size_t size,
                                 CFrameSet* set, const SIZE* scaled, const RECT* clip)
{
    // Positions in a source are 32-bit: a longer block would be read as its first bytes only.
    if (size > kMaxSourceBytes)
        RaiseError(IDS_ERR_BAD_ARGUMENT, kModuleDecode, kContextLoadFrames, kLineMemoryTooLarge);
    CMemorySource source;
    source.Open(data, static_cast<uint32_t>(size));
    return LoadFramesFromSource(reader, &source, set, scaled, clip);
}

CFrameArray LoadFramesFromPath(CImageReader& reader, const char* fileName, CFrameSet* set,
                               const SIZE* scaled, const RECT* clip)
{
    CFrame** frames = nullptr;
    reader.LoadFramesFromFile(fileName, set, &frames, scaled, clip);
    return CFrameArray(frames, set->frameCount);
}
