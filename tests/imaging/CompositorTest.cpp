// The compositor: clipping, placement, scaling with neighbour reuse, orientations and the three
// kinds of transparency. Pictures are written as strings: a digit is that palette entry, '.' the
// untouched background, 'a' and 'b' the two colours of a checkered background.
#include "imaging/render/DibSurface.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::string>;

// Differs from the greys of the background, so a guard pixel copied into the picture reads as '?'.
constexpr uint8_t kGuard = 0x5A;

// Palette entry i is red 10i+1, green 10i+2, blue 10i+3, so a swapped channel shows.
void FillTestPalette(CDibSurface* s)
{
    // The remainder keeps the largest channel at 10 * 24 + 3 = 243, within a byte. Entry 25
    // therefore looks like entry 0; the pictures use indexes 0 to 9, the ones Describe can name.
    for (int i = 0; i < 256; ++i)
        s->Palette()->entries[i] = PaletteEntry{
            uint8_t(10 * (i % 25) + 1), uint8_t(10 * (i % 25) + 2), uint8_t(10 * (i % 25) + 3), 0};
}

// A 1-byte surface whose pixels are the digits of rows.
void MakeIndexed(CDibSurface* s, const Rows& rows, uint32_t transparent = kNoTransparency)
{
    // The first row sets the width, so rows must not be empty and a longer later row would run
    // past that width.
    s->Create(int32_t(rows[0].size()), int32_t(rows.size()), 1, false);
    FillTestPalette(s);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            s->Row(int32_t(y))[x] = uint8_t(rows[y][x] - '0');
    s->SetTransparent(transparent);
}

// A 24-bit destination of width x height pixels plus extra padding pixels per row, with guard
// bytes after the last row. Padding and guards hold kGuard and must never change.
class CCanvas
{
public:
    // checker: the background alternates 'a' and 'b' instead of '.'.
    CCanvas(int32_t width, int32_t height, bool checker = false, int32_t extra = 3)
        : m_width(width)
        , m_height(height)
        , m_extra(extra)
        , m_checker(checker)
        , m_bytes(size_t((width + extra) * height + 4) * 3, kGuard)
    {
        // Just the visible pixels are repainted; the extra pixels and the 4 at the end keep
        // kGuard. A 4 x 3 canvas with 3 extra has (7 * 3 + 4) * 3 = 75 bytes, the last 12 of them
        // guards.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                SetPixel(x, y, Background(x, y));
    }

    uint8_t* Bits() { return m_bytes.data(); }
    int32_t Extra() const { return m_extra; }
    RECT Rect() const { return RECT{0, 0, m_width, m_height}; }
    // Rows are m_width + m_extra pixels apart, so x = m_width would land in the guard padding
    // without any complaint.
    uint8_t* Pixel(int32_t x, int32_t y)
    {
        return &m_bytes[size_t(y * (m_width + m_extra) + x) * 3];
    }

    Rows Picture()
    {
        Rows rows;
        for (int32_t y = 0; y < m_height; ++y) {
            std::string row;
            for (int32_t x = 0; x < m_width; ++x)
                row += Describe(Pixel(x, y));
            rows.push_back(row);
        }
        return rows;
    }

    // Checks two stretches: the extra pixels behind each row and the pixels after the last row.
    // For a 4-wide canvas with 3 extra, row 0's padding is bytes 12 to 20. A stray write of the
    // value kGuard itself goes unseen.
    bool GuardsIntact() const
    {
        for (int32_t y = 0; y < m_height; ++y)
            for (size_t i = size_t(y * (m_width + m_extra) + m_width) * 3;
                 i < size_t((y + 1) * (m_width + m_extra)) * 3; ++i)
                if (m_bytes[i] != kGuard)
                    return false;
        for (size_t i = size_t((m_width + m_extra) * m_height) * 3; i < m_bytes.size(); ++i)
            if (m_bytes[i] != kGuard)
                return false;
        return true;
    }

private:
    char Background(int32_t x, int32_t y) const
    {
        if (!m_checker)
            return '.';
        // Direct neighbours differ both across and down, so a background pixel copied from beside
        // or above its place shows.
        return (x + y) % 2 == 0 ? 'a' : 'b';
    }
    void SetPixel(int32_t x, int32_t y, char c)
    {
        uint8_t* p = Pixel(x, y);
        const uint8_t v = c == '.' ? 0xEE : c == 'a' ? 0xA0 : 0xB0;
        p[0] = p[1] = p[2] = v;
    }
    // Background pixels are grey while the test palette's channels are one apart, so the two
    // cannot be confused. Bytes 33, 32, 31 read as '3'; the same bytes in reverse order, or a
    // guard pixel, give '?'.
    static char Describe(const uint8_t* p)
    {
        if (p[0] == p[1] && p[1] == p[2])
            return p[0] == 0xEE ? '.' : p[0] == 0xA0 ? 'a' : p[0] == 0xB0 ? 'b' : '?';
        for (int i = 0; i < 10; ++i)
            if (p[0] == 10 * i + 3 && p[1] == 10 * i + 2 && p[2] == 10 * i + 1)
                return char('0' + i);
        return '?';
    }

    int32_t m_width;
    int32_t m_height;
    int32_t m_extra;
    bool m_checker;
    std::vector<uint8_t> m_bytes;
};

// Draw with the most common arguments spelled out once.
struct DrawArgs
{
    RECT dstRect;
    // The optional arguments are pointers to the caller's objects, not copies, so those must still
    // exist when DrawInto runs. Null stands for an argument left out.
    const RECT* dstClip = nullptr;
    const SIZE* dstExtent = nullptr;
    int32_t orientation = 0;
    const POINT* srcOffset = nullptr;
    const RECT* srcClip = nullptr;
    const SIZE* srcExtent = nullptr;
};

// For a draw that writes pixels, dstRect must be as wide and high as the canvas, wherever it lies,
// because the row stride is its width plus Extra().
void DrawInto(const CDibSurface& s, CCanvas* canvas, const DrawArgs& a)
{
    s.Draw(&a.dstRect, canvas->Bits(), canvas->Extra(), a.dstClip, a.dstExtent, a.orientation,
           a.srcOffset, a.srcClip, a.srcExtent);
}

TEST(CompositorTest, DrawsNothingWhenAnAreaIsEmpty)
{
    // Lies outside the 4 x 3 destination and the 2 x 2 surface alike, so it serves as dstClip and
    // as srcClip.
    const RECT miss{10, 10, 20, 20};
    const RECT emptyClip{1, 1, 1, 3};
    const SIZE zeroExtent{0, 3};
    const POINT far{50, 50};
    struct Case
    {
        const char* name;
        bool emptySurface;
        DrawArgs args;
    };
    const RECT whole{0, 0, 4, 3};
    const Case cases[] = {
        {"empty surface", true, {whole}},
        {"dstClip misses dstRect", false, {whole, &miss}},
        {"empty dstClip", false, {whole, &emptyClip}},
        {"empty dstRect", false, {RECT{2, 0, 2, 3}}},
        {"zero destination extent", false, {whole, nullptr, &zeroExtent}},
        {"srcClip misses the surface", false, {whole, nullptr, nullptr, 0, nullptr, &miss}},
        {"surface outside the source extent",
         false,
         {whole, nullptr, nullptr, 0, &far, nullptr, &zeroExtent}},
        {"zero source extent", false, {whole, nullptr, nullptr, 0, nullptr, nullptr, &zeroExtent}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDibSurface s;
        if (!c.emptySurface)
            MakeIndexed(&s, {"12", "34"});
        CCanvas canvas(4, 3);
        DrawInto(s, &canvas, c.args);
        EXPECT_EQ(canvas.Picture(), Rows({"....", "....", "...."}));
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

TEST(CompositorTest, PlacesAndClipsBothSides)
{
    const POINT offset{2, 1};
    const SIZE extent{6, 4};
    // The surface's place in the 6 x 4 source extent. It fits as a dstClip too, since the
    // destination has the same size and the scale is 1.
    const RECT surfaceRect{2, 1, 4, 3};
    const RECT column1{3, 1, 4, 3};
    const SIZE wide{8, 5};
    struct Case
    {
        const char* name;
        DrawArgs args;
        Rows expected;
    };
    // In the last case the buffer covers x = 2 to 7 of an extent of 8, and the source column is x
    // * 2 / 8: 0 for 2 and 3, 1 from 4 on, hence "001111". Rows 1 to 4 give y * 2 / 5 = 0, 0, 1,
    // 1. In the srcClip case the clamp moves column 2 to 3, so both drawn columns show the kept
    // one.
    const Case cases[] = {
        {"offset with dstClip on the surface",
         {RECT{0, 0, 6, 4}, &surfaceRect, nullptr, 0, &offset, nullptr, &extent},
         {"......", "..01..", "..23..", "......"}},
        // Without a dstClip every pixel of D is written; the clamp repeats the edge pixels.
        {"offset without dstClip",
         {RECT{0, 0, 6, 4}, nullptr, nullptr, 0, &offset, nullptr, &extent},
         {"000111", "000111", "222333", "222333"}},
        {"srcClip keeps one column",
         {RECT{0, 0, 6, 4}, &surfaceRect, nullptr, 0, &offset, &column1, &extent},
         {"......", "..11..", "..33..", "......"}},
        // The buffer starts at destination pixel (2, 1) of an 8 x 5 extent.
        {"buffer away from the origin",
         {RECT{2, 1, 8, 5}, nullptr, &wide},
         {"001111", "001111", "223333", "223333"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDibSurface s;
        MakeIndexed(&s, {"01", "23"});
        CCanvas canvas(6, 4);
        DrawInto(s, &canvas, c.args);
        EXPECT_EQ(canvas.Picture(), c.expected);
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

TEST(CompositorTest, IndexKeyComparesTheLowByteOnly)
{
    struct Case
    {
        const char* name;
        uint32_t transparent;
        const char* expected;
    };
    // 0x105 & 0xFF is 5, so keys 5 and 0x105 hide the same index.
    const Case cases[] = {
        {"no key", kNoTransparency, "5656"},
        {"key 5", 5, ".6.6"},
        {"key 0x105", 0x105, ".6.6"},
        {"key 6", 6, "5.5."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDibSurface s;
        MakeIndexed(&s, {"5656"}, c.transparent);
        CCanvas canvas(4, 1);
        DrawInto(s, &canvas, {RECT{0, 0, 4, 1}});
        EXPECT_EQ(canvas.Picture(), Rows{c.expected});
    }
}

TEST(CompositorTest, ColourSurfacesKeyAndBlend)
{
    struct Case
    {
        const char* name;
        uint32_t transparent;
        bool withMask;
        uint8_t source;
        uint8_t mask;
        uint8_t expected; // every channel, over a destination of 0
    };
    // The rows with key 0 have a mask and a source that is not black, so the mask decides and not
    // the key colour. At 128 the sum is (255 * 128 + 0 * 127) / 255 = 128.
    const Case cases[] = {
        {"opaque", kNoTransparency, false, 200, 0, 200},
        {"mask ignored without a key", kNoTransparency, true, 200, 0, 200},
        {"mask 0 keeps the destination", 0, true, 255, 0, 0},
        {"mask 128", 0, true, 255, 128, 128},
        {"mask 255 gives the source", 0, true, 255, 255, 255},
        {"mask 100 truncates", 0, true, 200, 100, 78}, // 200 * 100 / 255 = 78.4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDibSurface s;
        s.Create(1, 1, 3, c.withMask);
        std::memset(s.Row(0), c.source, 3);
        if (c.withMask)
            s.MaskBits()[0] = c.mask;
        s.SetTransparent(c.transparent);
        uint8_t dst[3] = {0, 0, 0};
        const RECT r{0, 0, 1, 1};
        s.Draw(&r, dst, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
        EXPECT_EQ(dst[0], c.expected);
        EXPECT_EQ(dst[1], c.expected);
        EXPECT_EQ(dst[2], c.expected);
    }
}

TEST(CompositorTest, ColourKeyMatchesBlueGreenRed)
{
    // Pixels in blue, green, red order: pure blue, pure red, pure blue again.
    CDibSurface s;
    s.Create(3, 1, 3, false);
    const uint8_t pixels[9] = {255, 0, 0, 0, 0, 255, 255, 0, 0};
    std::memcpy(s.Row(0), pixels, sizeof pixels);
    s.SetTransparent(0x00FF0000); // blue as 0x00BBGGRR
    uint8_t dst[9];
    // 7 occurs in no channel of the source, so an untouched pixel is plain to see. A key read in
    // red, green, blue order would hide the middle pixel instead.
    std::memset(dst, 7, sizeof dst);
    const RECT r{0, 0, 3, 1};
    s.Draw(&r, dst, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
    const uint8_t expected[9] = {7, 7, 7, 0, 0, 255, 7, 7, 7};
    EXPECT_EQ(0, std::memcmp(dst, expected, sizeof dst));
}

// Rows long enough for the block-wise path: blocks without the key, of nothing but the key, and
// mixed, with a tail, all compared pixel by pixel with the rule.
TEST(CompositorTest, LongRowsFollowTheIndexKeyPixelByPixel)
{
    const Rows full = {
        std::string(53, '7'),
        std::string(53, '0'),
        "01234567890123456789012345678901234567890123456789012",
        "11111111111111110000000000000000111111111111111101010",
    };
    // 48 ends on a block boundary, right before the row padding; 53 leaves a tail.
    for (size_t width : {size_t(48), size_t(53)}) {
        SCOPED_TRACE(width);
        Rows rows;
        for (const std::string& r : full)
            rows.push_back(r.substr(0, width));
        CDibSurface s;
        MakeIndexed(&s, rows, 0);
        const int32_t w = int32_t(width);
        CCanvas canvas(w, int32_t(rows.size()), true);
        // The background must be recorded before the draw. Source and destination have the same
        // size, so no pixel is a repeat and a hidden one keeps the background of its own place.
        const Rows before = canvas.Picture();
        DrawInto(s, &canvas, {RECT{0, 0, w, int32_t(rows.size())}});
        Rows expected = rows;
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < width; ++x)
                if (rows[y][x] == '0')
                    expected[y][x] = before[y][x];
        EXPECT_EQ(canvas.Picture(), expected);
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

// Each copy of an enlarged pixel takes its finished neighbour, so the second copy of a
// transparent pixel shows the background of the first, not its own.
TEST(CompositorTest, EnlargingReusesTheFirstCopy)
{
    struct Case
    {
        const char* name;
        int32_t orientation;
        Rows expected;
    };
    // On the checker, pixel (0, 0) is hidden and keeps 'a'; (1, 0) maps to the same source pixel
    // and copies that 'a', though its own background was 'b'. Row 1 is then a copy of row 0.
    // Orientation 1 works by columns: the hidden pixel lands top right, where column 2 is finished
    // downwards and column 3 copied from it.
    const Case cases[] = {
        {"row by row", 0, {"aa11", "aa11", "2233", "2233"}},
        {"column by column", 1, {"22aa", "22aa", "3311", "3311"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDibSurface s;
        MakeIndexed(&s, {"01", "23"}, 0);
        CCanvas canvas(4, 4, true);
        DrawInto(s, &canvas, {RECT{0, 0, 4, 4}, nullptr, nullptr, c.orientation});
        EXPECT_EQ(canvas.Picture(), c.expected);
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

TEST(CompositorTest, ReducingPicksEveryOtherPixel)
{
    CDibSurface s;
    // The source column is x * 4 / 2, that is 0 and 2, and rows go the same way: '0' and '2' come
    // from the first row, '8' and '0' from the third.
    MakeIndexed(&s, {"0123", "4567", "8901", "2345"});
    CCanvas canvas(2, 2);
    DrawInto(s, &canvas, {RECT{0, 0, 2, 2}});
    EXPECT_EQ(canvas.Picture(), Rows({"02", "80"}));
}

TEST(CompositorTest, OrientationsTurnAndMirror)
{
    struct Case
    {
        const char* name;
        int32_t orientation;
        Rows expected;
    };
    // The surface is three columns by two rows, so a turn shows in the shape as well as in the
    // digits. Orientation 3 swaps the axes and mirrors the columns: destination (0, 0) takes
    // column 2 - 0 = 2 of row 0, the digit 2, and (1, 0) takes the 5 below it.
    const Case cases[] = {
        {"0 as is", 0, {"012", "345"}},
        {"1 clockwise", 1, {"30", "41", "52"}},
        {"2 half turn", 2, {"543", "210"}},
        {"3 counter-clockwise", 3, {"25", "14", "03"}},
        {"4 mirrored left to right", 4, {"210", "543"}},
        {"5 main diagonal", 5, {"03", "14", "25"}},
        {"6 mirrored top to bottom", 6, {"345", "012"}},
        {"7 other diagonal", 7, {"52", "41", "30"}},
        {"8 acts as 7", 8, {"52", "41", "30"}},
        {"-1 acts as 7", -1, {"52", "41", "30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDibSurface s;
        MakeIndexed(&s, {"012", "345"});
        // Taking the size from the expected picture keeps the scale at 1 for turned cases too; a
        // fixed 3 x 2 would stretch them.
        const int32_t w = int32_t(c.expected[0].size());
        const int32_t h = int32_t(c.expected.size());
        CCanvas canvas(w, h);
        DrawInto(s, &canvas, {RECT{0, 0, w, h}, nullptr, nullptr, c.orientation});
        EXPECT_EQ(canvas.Picture(), c.expected);
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

// Coordinates near 100000 with a scale of 2 give products past 2^31.
TEST(CompositorTest, MapsLargeCoordinatesWithoutOverflow)
{
    CDibSurface s;
    MakeIndexed(&s, {"01234567890123456789"});
    // The first pixel maps to 99990 * 200000 / 100000 = 199980, with a product near 2 * 10^10;
    // less the offset that is column 0. The next gives 199982, column 2, so the even digits
    // appear.
    const SIZE dstExtent{100000, 1};
    const SIZE srcExtent{200000, 1};
    const POINT offset{199980, 0};
    CCanvas canvas(10, 1);
    DrawInto(s, &canvas,
             {RECT{99990, 0, 100000, 1}, nullptr, &dstExtent, 0, &offset, nullptr, &srcExtent});
    EXPECT_EQ(canvas.Picture(), Rows{"0246802468"});
}

} // namespace
