// GIF input: every frame composited onto the logical screen as GIF89a players show it, through
// the image library's GIF reader, one frame at a time.
//
// Decisions:
// - The screen starts transparent, and "restore to background" clears the frame's rectangle to
//   transparent rather than painting the background colour, as browsers do; a picture that
//   wants its background colour shows it through the template's own background instead.
// - "Restore to previous" puts back the canvas as it was before the frame was drawn. Disposal
//   values 4 to 7 are undefined and treated like 0 and 1 (leave the frame in place).
// - A frame reaching past the logical screen is clipped to it.
// - The loop count comes from the NETSCAPE2.0 (or ANIMEXTS1.0) application extension; without
//   one the animation plays once.
// - An image without a graphic control extension that another image follows is a tile of the
//   same displayed frame: browsers draw it and go straight on to the next, so it is composited
//   into that one rather than shown for a time of its own.
// - A delay of 0 or 1 hundredth plays as 10, as browsers play it (an image without a graphic
//   control extension has a delay of 0).
#include "convert/ConvertError.h"
#include "convert/PictureDecoder.h"
#include "imaging/readers/GifReader.h"
#include "imaging/readers/GifStream.h"
#include "imaging/readers/ReaderSupport.h"
#include "imaging/render/DibSurface.h"
#include "imaging/sources/ByteSource.h"
#include "platform/Exception.h"

#include <algorithm>
#include <array>
#include <cstring>

static_assert(CGifReader::kNoLoop == kNoLoopCount, "the reader's no-loop value passes through");

int32_t ReadGifLoopCount(const uint8_t* data, size_t size)
{
    if (size > kMaxPictureBytes)
        return kNoLoopCount;
    // The scan records the loop count as it passes the extension; a stream that fails later
    // (no image, a bad block) still says what it found before.
    CMemorySource source;
    CGifReader reader;
    try {
        source.Open(data, static_cast<uint32_t>(size));
        reader.Open(&source, nullptr);
    } catch (CException* e) {
        const ExceptionPtr owner(e);
    }
    return reader.LoopCount();
}

namespace {
// Browsers show a frame of a shorter delay than this for this long (hundredths of a second).
constexpr int32_t kShortestDelay = 2;
constexpr int32_t kBrowserDelay = 10;

// Copies the rectangle r of one canvas into (or out of) a packed buffer.
void CopyRect(const RgbaImage& from, const RECT& r, std::vector<uint8_t>* to)
{
    const size_t rowBytes = static_cast<size_t>(RectWidth(r)) * 4;
    to->resize(rowBytes * static_cast<size_t>(RectHeight(r)));
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(to->data() + rowBytes * static_cast<size_t>(y - r.top),
                    from.Row(y) + static_cast<size_t>(r.left) * 4, rowBytes);
}

void PasteRect(const std::vector<uint8_t>& from, const RECT& r, RgbaImage* to)
{
    const size_t rowBytes = static_cast<size_t>(RectWidth(r)) * 4;
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(to->Row(y) + static_cast<size_t>(r.left) * 4,
                    from.data() + rowBytes * static_cast<size_t>(y - r.top), rowBytes);
}

void ClearRect(const RECT& r, RgbaImage* canvas)
{
    const size_t rowBytes = static_cast<size_t>(RectWidth(r)) * 4;
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memset(canvas->Row(y) + static_cast<size_t>(r.left) * 4, 0, rowBytes);
}

// Draws the decoded frame (its surface covers region) onto the canvas: every pixel but the
// transparent index replaces what lies beneath.
void DrawFrame(const CDibSurface& surface, const RECT& region, int32_t transparent,
               RgbaImage* canvas)
{
    // Each entry as the four bytes it puts on the canvas, so a pixel is one store. Indices past
    // the colour table's count show the entry's stored value: the surface palette always has
    // 256 entries, those not filled by the reader being black.
    const PaletteRecord* palette = surface.Palette();
    std::array<std::array<uint8_t, 4>, 256> rgba;
    for (size_t i = 0; i < rgba.size(); ++i) {
        const PaletteEntry& e = palette->entries[i];
        rgba[i] = {e.red, e.green, e.blue, 255};
    }
    for (int32_t y = 0; y < surface.Height(); ++y) {
        const uint8_t* in = surface.Row(y);
        uint8_t* out = canvas->Row(region.top + y) + static_cast<size_t>(region.left) * 4;
        for (int32_t x = 0; x < surface.Width(); ++x, out += 4)
            if (in[x] != transparent)
                std::memcpy(out, rgba[in[x]].data(), 4);
    }
}

// The rows of a picture of one image, each made from the frame's indices as it is asked for:
// transparent where the image does not reach or shows its transparent index, as the canvas would
// be.
class CGifStillRows final : public CRowSource
{
public:
    CGifStillRows(const CDibSurface* surface, const RECT& region, int32_t transparent,
                  int32_t width)
        : m_surface(surface)
        , m_region(region)
        , m_transparent(transparent)
        , m_row(size_t(width) * 4)
    {
        if (surface == nullptr)
            return;
        const PaletteRecord* palette = surface->Palette();
        for (size_t i = 0; i < m_rgba.size(); ++i) {
            const PaletteEntry& e = palette->entries[i];
            m_rgba[i] = {e.red, e.green, e.blue, 255};
        }
    }

    const uint8_t* NextRow() override
    {
        const int32_t y = m_next++;
        std::fill(m_row.begin(), m_row.end(), uint8_t(0));
        if (m_surface == nullptr || y < m_region.top || y >= m_region.bottom)
            return m_row.data();
        const uint8_t* in = m_surface->Row(y - m_region.top);
        uint8_t* out = m_row.data() + static_cast<size_t>(m_region.left) * 4;
        for (int32_t x = 0; x < m_surface->Width(); ++x, out += 4)
            if (in[x] != m_transparent)
                std::memcpy(out, m_rgba[in[x]].data(), 4);
        return m_row.data();
    }
    void SkipRow() override { ++m_next; }

private:
    const CDibSurface* m_surface;
    RECT m_region;
    int32_t m_transparent;
    std::array<std::array<uint8_t, 4>, 256> m_rgba{};
    std::vector<uint8_t> m_row;
    int32_t m_next = 0;
};

// The smallest rectangle holding both (either may be empty).
RECT Bounds(const RECT& a, const RECT& b)
{
    RECT r;
    UnionRect(&r, &a, &b);
    return r;
}

class CGifCompositor
{
public:
    CGifCompositor(const uint8_t* data, size_t size)
    {
        m_source.Open(data, static_cast<uint32_t>(size));
    }
    ~CGifCompositor() { m_reader.Close(); }

    void Run(const ImportLimits& limits, CFrameSink& sink)
    {
        ImageInfo info{};
        InitImageInfo(&info);
        m_reader.Open(&m_source, &info);
        // A picture of one image larger than a quarter of a canvas is handed over row by row
        // from its frame's indices (a byte a pixel, within the image library's surface limit)
        // instead of being composited onto a canvas of four bytes a pixel.
        const bool still = info.frameCount == 1 && uint64_t(std::max(0, info.width)) *
                                                           uint64_t(std::max(0, info.height)) * 4 >
                                                       limits.maxCanvasBytes / 4;
        if (still)
            CheckStillLimits(info.width, info.height, limits);
        else
            CheckCanvasLimits(info.width, info.height, info.frameCount, limits);
        PictureHeader header;
        header.format = FormatGif;
        header.width = info.width;
        header.height = info.height;
        header.frameCount = 0;
        for (int32_t i = 0; i < info.frameCount; ++i)
            header.frameCount += IsTile(i, info.frameCount) ? 0 : 1;
        header.loopCount = m_reader.LoopCount();
        sink.Begin(header);
        if (still)
            return OneImageStill(info.width, info.height, limits, sink);
        m_canvas.width = info.width;
        m_canvas.height = info.height;
        m_canvas.pixels.assign(m_canvas.RowBytes() * static_cast<size_t>(info.height), 0);
        for (int32_t i = 0; i < info.frameCount; ++i)
            OneFrame(i, IsTile(i, info.frameCount), sink);
    }

private:
    bool IsTile(int32_t index, int32_t count) const
    {
        return index + 1 < count && !m_reader.HasGraphicControl(index);
    }

    // Draws image index; unless it is a tile, hands the sink the frame shown.
    void OneFrame(int32_t index, bool tile, CFrameSink& sink)
    {
        FrameInfo record;
        InitFrameInfo(&record);
        m_reader.GetFrameInfo(&m_source, &record, index);
        const RECT screen{0, 0, m_canvas.width, m_canvas.height};
        RECT region{0, 0, 0, 0};
        IntersectRect(&region, &record.rect, &screen);
        const bool visible = RectWidth(region) > 0 && RectHeight(region) > 0;
        if (visible && record.disposal == gif::kDisposeToPrevious)
            CopyRect(m_canvas, region, &m_saved);
        if (visible) {
            CreateFrameSurface(
                &m_surface, SIZE{int32_t(RectWidth(region)), int32_t(RectHeight(region))}, record);
            DecodeIntoSurface(m_reader, &m_source, &record, &m_surface, region, index, 0);
            DrawFrame(m_surface, region, record.transparent, &m_canvas);
        }
        // Since the frame shown before: the disposal of that frame's rectangle, then the tiles
        // and this image drawn.
        m_changed = m_first ? screen : Bounds(m_changed, visible ? region : RECT{});
        if (!tile) {
            sink.FrameChanges(m_changed);
            const int32_t delay = m_reader.HasGraphicControl(index) ? record.delay : 0;
            sink.Frame(m_canvas, delay < kShortestDelay ? kBrowserDelay : delay);
            m_first = false;
            m_changed = RECT{};
        }
        if (!visible)
            return;
        if (record.disposal == gif::kDisposeToBackground)
            ClearRect(region, &m_canvas);
        else if (record.disposal == gif::kDisposeToPrevious)
            PasteRect(m_saved, region, &m_canvas);
        else
            return;
        m_changed = Bounds(m_changed, region);
    }

    void OneImageStill(int32_t width, int32_t height, const ImportLimits& limits, CFrameSink& sink)
    {
        FrameInfo record;
        InitFrameInfo(&record);
        m_reader.GetFrameInfo(&m_source, &record, 0);
        const RECT screen{0, 0, width, height};
        RECT region{0, 0, 0, 0};
        IntersectRect(&region, &record.rect, &screen);
        const bool visible = RectWidth(region) > 0 && RectHeight(region) > 0;
        if (visible) {
            CreateFrameSurface(
                &m_surface, SIZE{int32_t(RectWidth(region)), int32_t(RectHeight(region))}, record);
            DecodeIntoSurface(m_reader, &m_source, &record, &m_surface, region, 0, 0);
        }
        CGifStillRows rows(visible ? &m_surface : nullptr, region, record.transparent, width);
        sink.Still(width, height, rows, limits);
    }

    CMemorySource m_source;
    CGifReader m_reader;
    CDibSurface m_surface;
    RgbaImage m_canvas;
    std::vector<uint8_t> m_saved;
    // What changed since the frame shown before: its disposal, the tiles since, this image.
    RECT m_changed{};
    bool m_first = true; // no frame shown yet
};
} // namespace

void DecodeGifPicture(const uint8_t* data, size_t size, const ImportLimits& limits,
                      CFrameSink& sink)
{
    if (size > kMaxPictureBytes)
        RaiseConvertError(kLargerThanSourceText, ImportProblem::TooLarge);
    CGifCompositor compositor(data, size);
    compositor.Run(limits, sink);
}
