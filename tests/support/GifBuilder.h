// A small GIF writer for tests and benchmarks: header, logical screen, colour tables, graphic
// control and other extensions, image descriptors and LZW-coded indices from a real encoder
// (minimum code sizes 1 to 11). Every structural choice a decoder has to cope with is exposed:
// sub-block splits, where clear codes go (leading, periodic, deferred after a full table), a
// missing end code or terminator, a missing trailer, and raw bytes anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gif {

using Bytes = std::vector<uint8_t>;

// "0110" -> {0, 1, 1, 0}. Digits and letters (a = 10 ... z = 35); other characters are skipped,
// so rows may be separated by spaces or '|'.
Bytes Indices(const std::string& text);
// The reverse, for failure messages: one character per index, rows separated by '|'.
std::string IndexText(const uint8_t* pixels, size_t width, size_t height, size_t stride);

// How the LZW stream of one image is written.
struct LzwOptions
{
    bool leadingClear = true;  // a clear code before the first data code
    bool endCode = true;       // the end code after the last data code
    bool clearWhenFull = true; // a clear code as soon as entry 4095 is defined
    // With clearWhenFull off: emit this many 12-bit codes without new entries, then a clear
    // (0: never clear again).
    int deferredClearAfter = 0;
    int clearEvery = 0; // a clear code after every N data codes (0: only when the table is full)
};

// Writes codes least significant bit first, with the code widths a decoder expects: the width
// follows the decoder's own bookkeeping of the entries it defines.
class LzwCodeWriter
{
public:
    explicit LzwCodeWriter(int codeSize);

    int ClearCode() const { return 1 << m_root; }
    int EndCode() const { return ClearCode() + 1; }
    int Width() const { return m_width; }
    // A data code (literal or string); updates the decoder's view of the table.
    void Data(int code);
    void Clear();
    void End();
    // A code written at an explicit width, with no bookkeeping (for damaged streams).
    void RawCode(int code, int width);
    // The packed bytes so far (the last partial byte included).
    Bytes Finish() const;

private:
    void Put(int code, int width);

    int m_root;
    int m_width;
    int m_free;
    bool m_havePrev = false;
    uint64_t m_acc = 0;
    int m_accBits = 0;
    Bytes m_out;
};

// The packed LZW codes (no sub-block framing) for indices at a minimum code size.
Bytes LzwEncode(const Bytes& indices, int codeSize, const LzwOptions& options = {});
// Splits data into sub-blocks. sizes gives the sizes in turn (the last one repeats); empty
// means 255. terminator appends the zero-length block.
Bytes SubBlocks(const Bytes& data, const std::vector<size_t>& sizes = {}, bool terminator = true);
// Rows of a width-wide picture in the order an interlaced image stores them.
Bytes Interlace(const Bytes& pixels, size_t width, size_t height);

// One image: descriptor, optional local table and its data.
struct ImageSpec
{
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    bool interlaced = false;   // pixels are given in display order; the builder reorders them
    bool storageOrder = false; // with interlaced: pixels are already in storage order
    int localBits = 0;         // 1..8: a local table of 2^bits entries; 0: none
    Bytes localPalette;        // RGB triples; padded with greys up to 2^localBits entries
    int codeSize = 0;          // 0: from the table size (at least 2)
    int writtenCodeSize = -1;  // >= 0: this minimum-code-size byte is written instead
    Bytes pixels;              // width * height indices in display order
    LzwOptions lzw;
    std::vector<size_t> subBlockSizes; // see SubBlocks
    bool terminator = true;
    // When not empty: written as the image data instead of the encoded pixels (after the
    // minimum code size byte, which is still written).
    Bytes rawData;
    bool rawDataIsBlocked = false; // rawData already carries its sub-block framing
};

class GifBuilder
{
public:
    // The header and logical screen. globalBits 1..8 writes a global table (palette padded with
    // greys), 0 writes none; packedLowBits overrides the size field when no table is written.
    GifBuilder(uint16_t width, uint16_t height, int globalBits = 1, const Bytes& palette = {},
               uint8_t background = 0, const char* signature = "GIF89a", int packedLowBits = -1);

    GifBuilder& GraphicControl(int disposal, uint16_t delay, int transparent = -1,
                               bool userInput = false, uint8_t indexWhenOpaque = 0);
    GifBuilder& Comment(const std::string& text);
    GifBuilder& Extension(uint8_t label, const Bytes& payload);
    GifBuilder& Image(const ImageSpec& image);
    // A whole-frame image at (left, top) from an index string of rows separated by '|'.
    GifBuilder& Image(uint16_t left, uint16_t top, const std::string& rows, int codeSize = 0);
    GifBuilder& Raw(const Bytes& bytes);
    GifBuilder& Trailer();

    const Bytes& Data() const { return m_out; }
    Bytes Build() const { return m_out; }

private:
    Bytes m_out;
    int m_globalBits;
};

// The plainest GIF of a size: one whole-screen image of index 1 under a two-bit grey table.
Bytes SolidGif(uint16_t width, uint16_t height);
// Whole-screen frames under a two-bit table (palette: RGB triples, padded with greys), frame i
// filled with index fills[i]; each frame after a graphic control (disposal 1, delay 10) when
// controls is set.
Bytes FilledFramesGif(uint16_t width, uint16_t height, const Bytes& fills,
                      const Bytes& palette = {}, bool controls = true);
// frames whole-screen frames under a two-bit grey table, frame i filled with index i % 4; with
// more than one frame each has a graphic control (disposal 1, delay 10), as an animation has.
Bytes MakeGif(uint16_t width, uint16_t height, int frames = 1);

// A deterministic pseudo-random generator for generated pictures (xorshift).
class Random
{
public:
    explicit Random(uint64_t seed)
        : m_state(seed * 0x9E3779B97F4A7C15ull + 1)
    {}
    uint32_t Next();
    // A value in [0, n).
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }

private:
    uint64_t m_state;
};

// Picture content for generated GIFs: smooth gradients with noise ("photo"), flat areas and
// random pixels, all in [0, colours).
enum class Content
{
    Photo,
    Flat,
    Noise,
};
Bytes MakePixels(size_t width, size_t height, int colours, Content content, Random& random);
Bytes MakePalette(int entries, Random& random);

} // namespace gif
