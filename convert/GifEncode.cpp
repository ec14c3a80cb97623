// The GIF encoder: the frame plan (which rectangle each frame redraws) and the stream written by
// giflib.
//
// Every frame is left in place (template/Playback.h): it is drawn over the screen the frames
// before it left, so the plan follows that screen. A pixel a frame leaves transparent shows what
// lies beneath, which is what both a template's preview and a GIF89a player show.
#include "convert/GifEncode.h"

#include "convert/ConvertError.h"
#include "convert/Parallel.h"
#include "convert/PictureDecoder.h"
#include "imaging/readers/GifStream.h"
#include "platform/ByteOrder.h"
#include "platform/Rect.h"
#include "platform/StringTable.h"
#include "template/Playback.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <new>

namespace {
constexpr uint16_t kMaxDelay = 0xFFFF;

using Indices = std::vector<uint8_t>;
using Palette = std::vector<std::array<uint8_t, 3>>;
// What a pixel shows: with one palette its index, with a palette for each frame its colour
// (0xRRGGBB), so that frames of different palettes compare by what they show. kClear where a
// pixel is transparent.
using Keys = std::vector<uint32_t>;
constexpr uint32_t kClearColour = uint32_t(1) << 24;

struct PlannedFrame
{
    size_t source = 0; // the frame of IndexedFrames it shows
    RECT rect{0, 0, 0, 0};
    int32_t delay = 0;
    Keys before; // the screen before it is drawn, inside rect alone (its rows in order)
};

const Palette& PaletteOf(const IndexedFrames& in, size_t frame)
{
    return in.locals.empty() ? in.palette : in.locals[frame].colours;
}
int TransparentOf(const IndexedFrames& in, size_t frame)
{
    return in.locals.empty() ? in.transparent : in.locals[frame].transparent;
}
// The key of a transparent pixel: with one palette the transparent index (none when there is
// no such index), otherwise kClearColour.
uint32_t ClearKey(const IndexedFrames& in)
{
    if (!in.locals.empty())
        return kClearColour;
    return in.transparent < 0 ? 0xFFFFFFFF : uint32_t(in.transparent);
}

// The keys of the frame's pixels [from, to) into keys (resized to hold them).
void KeysOf(const IndexedFrames& in, size_t frame, size_t from, size_t to, Keys* keys)
{
    const Indices& indices = in.frames[frame];
    keys->resize(to - from);
    uint32_t* out = keys->data();
    if (in.locals.empty()) {
        std::copy(indices.begin() + ptrdiff_t(from), indices.begin() + ptrdiff_t(to), out);
        return;
    }
    const Palette& palette = PaletteOf(in, frame);
    const int t = TransparentOf(in, frame);
    for (size_t i = from; i < to; ++i) {
        const uint8_t k = indices[i];
        if (k == t || k >= palette.size()) {
            out[i - from] = kClearColour;
            continue;
        }
        const std::array<uint8_t, 3>& c = palette[k];
        out[i - from] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
}

// The pixels a frame must redraw: opaque in target and different on the screen. A pixel that
// target leaves transparent keeps what the screen shows, whatever is drawn there. Their bounding
// rectangle, or an empty one; each row is looked at from both ends, to its first and its last.
RECT Changed(const Keys& target, const Keys& screen, int32_t width, uint32_t clear)
{
    const auto differs = [&](size_t i) { return target[i] != screen[i] && target[i] != clear; };
    const size_t w = size_t(width);
    const size_t rows = w == 0 ? 0 : target.size() / w;
    RECT r{0, 0, 0, 0};
    bool found = false;
    for (size_t y = 0; y < rows; ++y) {
        const size_t row = y * w;
        size_t first = 0;
        while (first < w && !differs(row + first))
            ++first;
        if (first == w)
            continue;
        size_t last = w - 1;
        while (!differs(row + last))
            --last;
        if (!found) {
            r = RECT{int32_t(first), int32_t(y), int32_t(last + 1), int32_t(y + 1)};
            found = true;
            continue;
        }
        r.left = std::min(r.left, int32_t(first));
        r.right = std::max(r.right, int32_t(last + 1));
        r.bottom = int32_t(y + 1);
    }
    return r;
}

// Draws target over *screen.
void DrawOver(const Keys& target, uint32_t clear, Keys* screen)
{
    uint32_t* s = screen->data();
    for (size_t i = 0; i < target.size(); ++i)
        s[i] = target[i] != clear ? target[i] : s[i];
}

// The part of screen (width keys a row) inside rect, its rows in order.
Keys PartOf(const Keys& screen, int32_t width, const RECT& rect)
{
    Keys part;
    part.reserve(size_t(RectWidth(rect)) * size_t(RectHeight(rect)));
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const auto row = screen.begin() + ptrdiff_t(y) * width;
        part.insert(part.end(), row + rect.left, row + rect.right);
    }
    return part;
}

std::vector<PlannedFrame> PlanFrames(const IndexedFrames& in)
{
    const int32_t w = in.width;
    const uint32_t clear = ClearKey(in);
    std::vector<PlannedFrame> plan;
    Keys screen; // what the frames planned so far leave
    Keys shown;  // the keys of the last planned frame
    Keys target; // this frame's
    for (size_t k = 0; k < in.frames.size(); ++k) {
        KeysOf(in, k, 0, in.frames[k].size(), &target);
        if (plan.empty()) {
            PlannedFrame first;
            first.source = k;
            first.rect = RECT{0, 0, w, in.height};
            first.delay = in.delays[k];
            first.before.assign(target.size(), in.locals.empty() && in.transparent < 0 ? 0 : clear);
            screen = first.before;
            DrawOver(target, clear, &screen);
            std::swap(shown, target);
            plan.push_back(std::move(first));
            continue;
        }
        PlannedFrame& last = plan.back();
        if (target == shown && int64_t(last.delay) + in.delays[k] <= kMaxDelay) {
            last.delay += in.delays[k]; // nothing changes: the frame before simply stays longer
            continue;
        }
        PlannedFrame next;
        next.source = k;
        next.delay = in.delays[k];
        next.rect = Changed(target, screen, w, clear);
        if (IsRectEmpty(&next.rect))
            next.rect = RECT{0, 0, 1, 1}; // a frame needs a pixel; it redraws one unchanged
        next.before = PartOf(screen, w, next.rect);
        DrawOver(target, clear, &screen);
        std::swap(shown, target);
        plan.push_back(std::move(next));
    }
    return plan;
}

// The pixels of a planned frame's rectangle, optionally with the unchanged ones transparent.
Indices FramePixels(const IndexedFrames& in, const PlannedFrame& frame, bool markUnchanged)
{
    const Indices& target = in.frames[frame.source];
    const int transparent = TransparentOf(in, frame.source);
    const uint32_t clear = ClearKey(in);
    const bool one = in.locals.empty();
    const size_t width = size_t(in.width);
    const size_t rectWidth = size_t(RectWidth(frame.rect));
    Indices out;
    out.reserve(rectWidth * size_t(RectHeight(frame.rect)));
    Keys keys;
    for (int32_t y = frame.rect.top; y < frame.rect.bottom; ++y) {
        const size_t row = size_t(y) * width + size_t(frame.rect.left);
        KeysOf(in, frame.source, row, row + rectWidth, &keys);
        const uint32_t* before = frame.before.data() + size_t(y - frame.rect.top) * rectWidth;
        for (size_t x = 0; x < rectWidth; ++x) {
            // A pixel the frame leaves as it was, or cannot change, is written as it is on the
            // screen (or transparent, where that is smaller). With palettes of their own, the
            // screen's colour may not be in this frame's: such a pixel stays transparent.
            const bool left = keys[x] == clear;
            if (left && !one) {
                out.push_back(static_cast<uint8_t>(transparent));
                continue;
            }
            const uint32_t shown = left ? before[x] : keys[x];
            if (markUnchanged && shown == before[x])
                out.push_back(static_cast<uint8_t>(transparent));
            else
                out.push_back(one ? static_cast<uint8_t>(shown) : target[row + x]);
        }
    }
    return out;
}

// The squared lossy distance (LossyDistance) times 5000, in whole numbers: a thousand times the
// squared RGB distance plus the squared luma difference in thousandths.
int64_t ScaledLossyDistance(const std::array<uint8_t, 3>& a, const std::array<uint8_t, 3>& b)
{
    const int64_t dr = int64_t(a[0]) - b[0];
    const int64_t dg = int64_t(a[1]) - b[1];
    const int64_t db = int64_t(a[2]) - b[2];
    const int64_t luma = 299 * dr + 587 * dg + 114 * db;
    return 1000 * (dr * dr + dg * dg + db * db) + luma * luma;
}
constexpr double kLossyScale = 5000;

// Lossy LZW: the encoder's dictionary is followed as giflib builds it (greedy longest match, a
// clear when the table fills), and where the next pixel would end the current string, a pixel
// of a colour within the tolerance that continues it is taken instead. Long strings are what
// makes LZW small, and a dithered picture is full of near misses. The transparent index is
// never taken for a colour nor replaced, so transparency stays exact.
class CLossyLzw
{
public:
    explicit CLossyLzw(double tolerance)
        : m_limit(ScaledLimit(tolerance))
    {}

    // The palette the pixels that follow index into.
    void Use(const Palette& palette, int transparent)
    {
        m_palette = &palette;
        m_transparent = transparent;
        m_roots = 1 << std::max(gif::ColorTableBitsFor(palette.size()), 2);
    }

    void Apply(Indices* pixels)
    {
        if (pixels->empty() || m_limit == 0)
            return;
        Reset();
        int current = (*pixels)[0];
        for (size_t i = 1; i < pixels->size(); ++i) {
            uint8_t& p = (*pixels)[i];
            int next = Child(current, p);
            if (next < 0 && p != m_transparent)
                next = NearChild(current, &p);
            if (next >= 0) {
                current = next;
                continue;
            }
            Add(current, p);
            current = p;
        }
    }

private:
    static constexpr int kTableSize = 4096;

    // The largest scaled distance within the tolerance (no two colours are further apart than
    // 442 steps in RGB, and a little more with their luma counted).
    static int64_t ScaledLimit(double tolerance)
    {
        const double t = std::clamp(tolerance, 0.0, 10000.0);
        return static_cast<int64_t>(t * t * kLossyScale);
    }
    static constexpr int kFullAt = 4095; // giflib clears once its next code reaches this

    void Reset()
    {
        m_firstChild.assign(kTableSize, -1);
        m_sibling.assign(kTableSize, -1);
        m_value.assign(kTableSize, 0);
        m_next = m_roots + 2;
    }
    int Child(int code, uint8_t value) const
    {
        for (int c = m_firstChild[size_t(code)]; c >= 0; c = m_sibling[size_t(c)])
            if (m_value[size_t(c)] == value)
                return c;
        return -1;
    }
    // The child of code whose colour is nearest to *pixel's, within the tolerance; *pixel then
    // takes its value.
    int NearChild(int code, uint8_t* pixel) const
    {
        const Palette& palette = *m_palette;
        const std::array<uint8_t, 3>& want = palette[*pixel];
        int best = -1;
        int64_t bestDistance = m_limit + 1;
        for (int c = m_firstChild[size_t(code)]; c >= 0; c = m_sibling[size_t(c)]) {
            const uint8_t v = m_value[size_t(c)];
            if (v == m_transparent || v >= palette.size())
                continue;
            const int64_t d = ScaledLossyDistance(palette[v], want);
            if (d < bestDistance) {
                best = c;
                bestDistance = d;
            }
        }
        if (best >= 0)
            *pixel = m_value[size_t(best)];
        return best;
    }
    void Add(int prefix, uint8_t value)
    {
        const int code = m_next++;
        m_value[size_t(code)] = value;
        m_sibling[size_t(code)] = m_firstChild[size_t(prefix)];
        m_firstChild[size_t(prefix)] = code;
        if (m_next >= kFullAt)
            Reset();
    }

    const Palette* m_palette = nullptr;
    int m_transparent = -1;
    int64_t m_limit;
    int m_roots = 4;
    int m_next = 0;
    std::vector<int> m_firstChild;
    std::vector<int> m_sibling;
    std::vector<uint8_t> m_value;
};

// The writes left before the one the test hook refuses (0: none is refused).
std::atomic<int> g_writesBeforeFault{0};

// Whether the test hook refuses this write; counts it down once per write.
bool RefuseWrite() noexcept
{
    int left = g_writesBeforeFault.load(std::memory_order_relaxed);
    while (left > 0 && !g_writesBeforeFault.compare_exchange_weak(left, left - 1))
        ;
    return left == 1;
}

// Where giflib's output goes. giflib ignores a failed write in places (the screen size, parts of
// an image block), so a refusal is also kept here and checked after every call.
struct GifOutput
{
    std::vector<uint8_t>* bytes = nullptr;
    bool refused = false;
};

int WriteToVector(GifFileType* gif, const GifByteType* data, int length) noexcept
{
    auto* out = static_cast<GifOutput*>(gif->UserData);
    if (out->refused || RefuseWrite()) {
        out->refused = true;
        return 0;
    }
    try {
        out->bytes->insert(out->bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        out->refused = true; // never thrown through giflib's C frames
        return 0;
    }
    return length;
}

// giflib's colour map of a palette, padded to a power of two entries (2 at least).
ColorMapObject* MakeColourMap(const std::vector<std::array<uint8_t, 3>>& palette)
{
    const int bits = gif::ColorTableBitsFor(palette.size());
    std::vector<GifColorType> colours(size_t(1) << bits, GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = GifColorType{palette[i][0], palette[i][1], palette[i][2]};
    return GifMakeMapObject(1 << bits, colours.data());
}

struct ColourMapFree
{
    void operator()(ColorMapObject* map) const noexcept { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, ColourMapFree>;

struct GifEncoderClose
{
    void operator()(GifFileType* gif) const noexcept { EGifCloseFile(gif, nullptr); }
};

// A giflib encoder writing into a vector, closed on every way out: the handle and the colour map
// are owned from the line that takes them, so a failure in the constructor frees them too.
class CGifWriter
{
public:
    CGifWriter(std::vector<uint8_t>* out, const IndexedFrames& in)
    {
        m_output.bytes = out;
        int error = 0;
        m_gif.reset(EGifOpen(&m_output, WriteToVector, &error));
        if (!m_gif)
            Fail("open", error);
        m_map.reset(MakeColourMap(in.palette));
        if (!m_map)
            Fail("palette", D_GIF_ERR_NOT_ENOUGH_MEM);
        EGifSetGifVersion(m_gif.get(), true);
        const int background = in.transparent >= 0 ? in.transparent : 0;
        Check(EGifPutScreenDesc(m_gif.get(), in.width, in.height, 8, background, m_map.get()),
              "screen");
    }

    void Loop(int32_t count)
    {
        uint8_t loop[gif::kLoopSubBlockSize] = {gif::kLoopSubBlockId};
        StoreU16LE(loop + 1, static_cast<uint16_t>(count));
        Check(EGifPutExtensionLeader(m_gif.get(), APPLICATION_EXT_FUNC_CODE), "loop");
        Check(EGifPutExtensionBlock(m_gif.get(), gif::kApplicationIdSize, gif::kNetscapeLoopId),
              "loop");
        Check(EGifPutExtensionBlock(m_gif.get(), gif::kLoopSubBlockSize, loop), "loop");
        Check(EGifPutExtensionTrailer(m_gif.get()), "loop");
    }
    void Control(int disposal, int32_t delay, int transparent)
    {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = disposal;
        gcb.UserInputFlag = false;
        gcb.DelayTime = delay;
        gcb.TransparentColor = transparent >= 0 ? transparent : NO_TRANSPARENT_COLOR;
        GifByteType bytes[4];
        EGifGCBToExtension(&gcb, bytes);
        Check(EGifPutExtension(m_gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, bytes), "frame timing");
    }
    void Image(const RECT& rect, const Indices& pixels, ColorMapObject* local)
    {
        const int width = RectWidth(rect);
        Check(EGifPutImageDesc(m_gif.get(), rect.left, rect.top, width, RectHeight(rect), false,
                               local),
              "frame");
        for (int32_t y = 0; y < RectHeight(rect); ++y)
            Check(EGifPutLine(m_gif.get(),
                              const_cast<GifPixelType*>(pixels.data()) + size_t(y) * size_t(width),
                              width),
                  "frame");
    }
    void Close()
    {
        int error = 0;
        // giflib frees the handle whatever the outcome.
        if (EGifCloseFile(m_gif.release(), &error) != GIF_OK)
            Fail("close", error);
        if (m_output.refused)
            Fail("close", E_GIF_ERR_WRITE_FAILED);
    }

private:
    void Check(int status, const char* what)
    {
        if (status != GIF_OK)
            Fail(what, m_gif->Error);
        if (m_output.refused)
            Fail(what, E_GIF_ERR_WRITE_FAILED);
    }
    [[noreturn]] static void Fail(const char* what, int error)
    {
        RaiseConvertError(FormatString("the GIF could not be written (%s: %s)", what,
                                       GifErrorString(error) != nullptr ? GifErrorString(error)
                                                                        : "unknown error"));
    }

    GifOutput m_output; // before m_gif, which writes into it until it is closed
    std::unique_ptr<GifFileType, GifEncoderClose> m_gif;
    ColourMap m_map;
};

// One way of storing a frame's image: its pixels, and a local colour table when they use few
// enough colours for shorter codes than the global table's.
struct ImageChoice
{
    Indices pixels;
    std::vector<std::array<uint8_t, 3>> local; // empty: the global table
    int transparent = -1;                      // the transparent index in the table used
    std::vector<uint8_t> block;                // the encoded image block
};

// The image block (descriptor, local table, LZW data) as giflib writes it in a stream of its
// own, cut out of that stream.
std::vector<uint8_t> EncodeImageBlock(const IndexedFrames& in, const RECT& rect,
                                      const Indices& pixels,
                                      const std::vector<std::array<uint8_t, 3>>& local)
{
    std::vector<uint8_t> out;
    CGifWriter writer(&out, in);
    const size_t header = out.size();
    const ColourMap map(local.empty() ? nullptr : MakeColourMap(local));
    if (!local.empty() && !map)
        RaiseConvertError("out of memory while writing the GIF", ImportProblem::OutOfMemory);
    writer.Image(rect, pixels, map.get());
    writer.Close();
    // The stream ends with the trailer, which the real stream writes once.
    return std::vector<uint8_t>(out.begin() + static_cast<long>(header), out.end() - 1);
}

// The pixels renumbered into a table of only the colours they use, when that table's codes are
// shorter. False when they are not.
bool Localise(const Palette& palette, int transparent, const Indices& pixels, ImageChoice* out)
{
    std::array<int, 256> slot;
    slot.fill(-1);
    std::vector<std::array<uint8_t, 3>> local;
    for (const uint8_t p : pixels)
        if (slot[p] < 0) {
            slot[p] = static_cast<int>(local.size());
            local.push_back(p < palette.size() ? palette[p] : std::array<uint8_t, 3>{});
        }
    if (gif::ColorTableBitsFor(local.size()) >= gif::ColorTableBitsFor(palette.size()))
        return false;
    out->pixels.resize(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        out->pixels[i] = static_cast<uint8_t>(slot[pixels[i]]);
    out->local = std::move(local);
    out->transparent = transparent >= 0 ? slot[size_t(transparent)] : -1;
    return true;
}

// The smallest way to store a planned frame: its pixels as they are or, after the first frame,
// with unchanged ones transparent; each with the frame's table (the global one, unless the
// frame has a palette of its own that differs) or a local one of only the colours it uses.
ImageChoice ChooseImage(const IndexedFrames& in, const PlannedFrame& frame, bool first,
                        CLossyLzw& lossy)
{
    const Palette& palette = PaletteOf(in, frame.source);
    const int transparent = TransparentOf(in, frame.source);
    const bool ownTable = palette != in.palette;
    lossy.Use(palette, transparent);
    std::vector<ImageChoice> choices;
    for (const bool mark : {false, true}) {
        if (mark && (first || transparent < 0))
            continue;
        ImageChoice whole;
        whole.pixels = FramePixels(in, frame, mark);
        lossy.Apply(&whole.pixels);
        whole.transparent = transparent;
        if (ownTable)
            whole.local = palette;
        ImageChoice local;
        if (Localise(palette, transparent, whole.pixels, &local))
            choices.push_back(std::move(local));
        choices.push_back(std::move(whole));
    }
    size_t best = 0;
    for (size_t i = 0; i < choices.size(); ++i) {
        choices[i].block = EncodeImageBlock(in, frame.rect, choices[i].pixels, choices[i].local);
        if (choices[i].block.size() < choices[best].block.size())
            best = i;
    }
    ImageChoice chosen = std::move(choices[best]);
    chosen.pixels = Indices();
    chosen.local.clear();
    return chosen;
}

// Every planned frame's smallest image. The plan already fixed the screen each frame is drawn
// over, so the frames are independent of one another and are encoded on a few threads (the
// candidates of each frame, each encoded whole, are most of the encoder's time).
std::vector<ImageChoice> ChooseImages(const IndexedFrames& in,
                                      const std::vector<PlannedFrame>& plan, double lossyTolerance,
                                      unsigned threads)
{
    std::vector<ImageChoice> images(plan.size());
    RunInParallel(
        plan.size(), threads, [&](size_t) { return std::make_unique<CLossyLzw>(lossyTolerance); },
        [&](std::unique_ptr<CLossyLzw>& lossy, size_t k) {
            images[k] = ChooseImage(in, plan[k], k == 0, *lossy);
        });
    return images;
}
} // namespace

EncodedGif EncodeGif(const IndexedFrames& in, int32_t loopCount, double lossyTolerance,
                     unsigned threads)
{
    if (in.frames.empty() || in.palette.empty())
        RaiseConvertError("the picture has no frame");
    if (!in.locals.empty() && in.locals.size() != in.frames.size())
        RaiseConvertError("the frames and their palettes do not match");
    const std::vector<PlannedFrame> plan = PlanFrames(in);
    const bool animated = plan.size() > 1;
    EncodedGif result;
    CGifWriter writer(&result.bytes, in);
    const std::vector<ImageChoice> images =
        ChooseImages(in, plan, lossyTolerance * in.lossyScale, threads);
    if (animated && loopCount != kNoLoopCount)
        writer.Loop(std::clamp<int32_t>(loopCount, 0, kMaxDelay));
    for (size_t k = 0; k < plan.size(); ++k) {
        const PlannedFrame& frame = plan[k];
        const ImageChoice& image = images[k];
        if (animated || image.transparent >= 0)
            writer.Control(kTemplateDisposal,
                           animated ? std::clamp<int32_t>(frame.delay, kMinimumDelay, kMaxDelay)
                                    : 0,
                           image.transparent);
        // The image block giflib wrote for the choice goes into the stream as it is; giflib's
        // streaming writer keeps no state between blocks that this would upset.
        result.bytes.insert(result.bytes.end(), image.block.begin(), image.block.end());
    }
    writer.Close();
    result.frames = static_cast<int32_t>(plan.size());
    return result;
}

double LossyDistance(const std::array<uint8_t, 3>& a, const std::array<uint8_t, 3>& b) noexcept
{
    return std::sqrt(double(ScaledLossyDistance(a, b)) / kLossyScale);
}

void SetGifWriteFault(int failWriteNumber) noexcept
{
    g_writesBeforeFault = std::max(0, failWriteNumber);
}
