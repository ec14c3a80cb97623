// The test GIF writer and its LZW encoder.
#include "GifBuilder.h"

#include "support/ByteWriter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace gif {
namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kCommentLabel = 0xFE;
// GIF codes have at most 12 bits, hence 4096 codes.
constexpr int kTableSize = 4096;

// Writes 2^bits entries whatever the palette's length. Missing components come from a grey ramp,
// which for 2 bits is 0, 63, 127, 191; extra ones are ignored.
void PutPalette(Bytes& out, int bits, const Bytes& palette)
{
    const size_t entries = size_t{1} << bits;
    for (size_t k = 0; k < entries; ++k) {
        for (size_t c = 0; c < 3; ++c) {
            const size_t at = 3 * k + c;
            out.push_back(at < palette.size() ? palette[at]
                                              : static_cast<uint8_t>(k * 255 / entries));
        }
    }
}

// The encoder's dictionary: (prefix code, next index) -> code. Cleared in O(1) by a generation
// stamp, so a clear code costs nothing.
struct Dictionary
{
    std::vector<uint32_t> stamp = std::vector<uint32_t>(kTableSize * 256);
    std::vector<uint16_t> code = std::vector<uint16_t>(kTableSize * 256);
    // Starts at 1 so that the zero-filled stamps read as empty slots.
    uint32_t generation = 1;

    void Reset() { ++generation; }
    int Find(int prefix, int index) const
    {
        // Each prefix owns 256 slots, one per index: prefix 5 with index 3 is slot 1283.
        const size_t key = static_cast<size_t>(prefix) * 256 + index;
        return stamp[key] == generation ? code[key] : -1;
    }
    void Add(int prefix, int index, int value)
    {
        const size_t key = static_cast<size_t>(prefix) * 256 + index;
        stamp[key] = generation;
        code[key] = static_cast<uint16_t>(value);
    }
};

} // namespace

// Characters other than digits and lower-case letters are skipped, so bars and spaces may lay out
// the text: "01|2a" gives 0, 1, 2, 10.
Bytes Indices(const std::string& text)
{
    Bytes out;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            out.push_back(static_cast<uint8_t>(c - '0'));
        else if (c >= 'a' && c <= 'z')
            out.push_back(static_cast<uint8_t>(c - 'a' + 10));
    }
    return out;
}

// Stride is the distance between rows in pixels, so padding at the row ends is passed over. Values
// from 36 up print as '#'.
std::string IndexText(const uint8_t* pixels, size_t width, size_t height, size_t stride)
{
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string text;
    for (size_t y = 0; y < height; ++y) {
        if (y != 0)
            text += '|';
        for (size_t x = 0; x < width; ++x) {
            const uint8_t v = pixels[y * stride + x];
            text += v < 36 ? kDigits[v] : '#';
        }
    }
    return text;
}

// The two codes after the roots are clear and end. A code size of 2 has clear 4, end 5, first free
// code 6 and starts with 3-bit codes.
LzwCodeWriter::LzwCodeWriter(int codeSize)
    : m_root(codeSize)
    , m_width(codeSize + 1)
    , m_free((1 << codeSize) + 2)
{}

// Packs codes from the lowest bit up: 4 and then 1, each 3 bits wide, give the bits 001100. Fewer
// than 8 bits remain between calls. The code is not masked, so it must fit its width or it would
// run into the next one.
void LzwCodeWriter::Put(int code, int width)
{
    m_acc |= static_cast<uint64_t>(code) << m_accBits;
    m_accBits += width;
    while (m_accBits >= 8) {
        m_out.push_back(static_cast<uint8_t>(m_acc & 0xFF));
        m_acc >>= 8;
        m_accBits -= 8;
    }
}

void LzwCodeWriter::Data(int code)
{
    Put(code, m_width);
    // The decoder defines an entry for every data code that has a predecessor, and widens its
    // codes once the next entry no longer fits.
    if (m_havePrev && m_free < kTableSize)
        ++m_free;
    m_havePrev = true;
    // With a code size of 2, the third data code after a clear brings m_free to 8, so the fourth
    // is the first with 4 bits. The width stays at 12 once it gets there, even with a full table.
    if (m_free >= (1 << m_width) && m_width < 12)
        ++m_width;
}

// The clear code itself still goes out at the old width, because the decoder resets only after
// reading it.
void LzwCodeWriter::Clear()
{
    Put(ClearCode(), m_width);
    m_width = m_root + 1;
    m_free = ClearCode() + 2;
    m_havePrev = false;
}

void LzwCodeWriter::End()
{
    Put(EndCode(), m_width);
}

// Leaves the width and the free-code count alone, so a test can insert any code without the writer
// following its effect.
void LzwCodeWriter::RawCode(int code, int width)
{
    Put(code, width);
}

// Pads the last partial byte with zero bits. It works on a copy, so the writer's state does not
// change.
Bytes LzwCodeWriter::Finish() const
{
    Bytes out = m_out;
    if (m_accBits > 0)
        out.push_back(static_cast<uint8_t>(m_acc & 0xFF));
    return out;
}

// Greedy LZW: each round sends the code of the longest known string, then adds that string plus
// the next index to the dictionary. Four indices of 1 at code size 2 give the codes 4, 1, 6, 1, 5
// with a leading clear and an end code. Indices must be below 1 << codeSize, or they would be read
// as clear, end or table codes.
Bytes LzwEncode(const Bytes& indices, int codeSize, const LzwOptions& options)
{
    // The roots, clear and end must fit into 12-bit codes. At 12 the clear code would already be
    // 4096.
    if (codeSize < 1 || codeSize > 11)
        throw std::invalid_argument("LZW code size must be 1..11");
    // The tables take 6 MiB, so each thread keeps one set for all calls. The Reset that follows is
    // needed to forget the strings of the previous call.
    thread_local Dictionary dictionary;
    dictionary.Reset();
    LzwCodeWriter writer(codeSize);
    const int clear = 1 << codeSize;
    int next = clear + 2;
    int codesSinceClear = 0;
    int codesWhileFull = 0;
    // Without the leading clear the stream is still consistent, as a new writer is in the same
    // state as a cleared one.
    if (options.leadingClear)
        writer.Clear();

    // The writer, the dictionary and next must start over together, or the codes sent would no
    // longer match the decoder's table.
    auto restart = [&] {
        writer.Clear();
        dictionary.Reset();
        next = clear + 2;
        codesSinceClear = 0;
        codesWhileFull = 0;
    };

    size_t i = 0;
    while (i < indices.size()) {
        int current = indices[i++];
        while (i < indices.size()) {
            const int found = dictionary.Find(current, indices[i]);
            if (found < 0)
                break;
            current = found;
            ++i;
        }
        writer.Data(current);
        ++codesSinceClear;
        // No string is added after the last index or once all 4096 codes are taken.
        if (i < indices.size() && next < kTableSize)
            dictionary.Add(current, indices[i], next++);
        // Leaves before the clear checks, so no clear code follows the last data code.
        if (i >= indices.size())
            break;
        // With a full table there are three ways on: clear at once, clear after some more codes,
        // or continue to the end with the table as it is. The code that fills the table already
        // counts, so a deferredClearAfter of 3 clears after the fourth code.
        if (next >= kTableSize) {
            if (options.clearWhenFull) {
                restart();
                continue;
            }
            ++codesWhileFull;
            if (options.deferredClearAfter > 0 && codesWhileFull > options.deferredClearAfter) {
                restart();
                continue;
            }
        }
        // A value of 1 clears after every code, so no string is ever reused and each index is sent
        // as itself.
        if (options.clearEvery > 0 && codesSinceClear >= options.clearEvery)
            restart();
    }
    if (options.endCode)
        writer.End();
    return writer.Finish();
}

// Empty data gives just the terminator, or nothing without it.
Bytes SubBlocks(const Bytes& data, const std::vector<size_t>& sizes, bool terminator)
{
    Bytes out;
    size_t at = 0;
    size_t which = 0;
    while (at < data.size()) {
        // The sizes are used in turn and the last one repeats: 10 bytes with sizes 3, 2 are cut
        // into 3, 2, 2, 2, 1.
        size_t size = sizes.empty() ? 255 : sizes[std::min(which, sizes.size() - 1)];
        // The length must fit one byte, and a zero length would end the chain. Raising it to 1
        // also makes the loop advance.
        size = std::max<size_t>(1, std::min<size_t>({size, 255, data.size() - at}));
        ++which;
        out.push_back(static_cast<uint8_t>(size));
        out.insert(out.end(), data.begin() + at, data.begin() + at + size);
        at += size;
    }
    if (terminator)
        out.push_back(0);
    return out;
}

// Reorders the rows into the four GIF passes. Ten rows are stored as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
Bytes Interlace(const Bytes& pixels, size_t width, size_t height)
{
    static const size_t kStart[4] = {0, 4, 2, 1};
    static const size_t kStep[4] = {8, 8, 4, 2};
    Bytes out;
    out.reserve(pixels.size());
    for (int pass = 0; pass < 4; ++pass) {
        for (size_t y = kStart[pass]; y < height; y += kStep[pass]) {
            // Pictures given short (fewer pixels than the frame) keep only the rows they have.
            const size_t begin = std::min(pixels.size(), y * width);
            const size_t end = std::min(pixels.size(), begin + width);
            out.insert(out.end(), pixels.begin() + begin, pixels.begin() + end);
        }
    }
    return out;
}

GifBuilder::GifBuilder(uint16_t width, uint16_t height, int globalBits, const Bytes& palette,
                       uint8_t background, const char* signature, int packedLowBits)
    : m_globalBits(globalBits)
{
    m_out.insert(m_out.end(), signature, signature + std::strlen(signature));
    bytes::AppendU16LE(m_out, width);
    bytes::AppendU16LE(m_out, height);
    uint8_t packed = 0x70; // colour resolution 8 bits
    // The size field holds bits - 1, so 2 bits make the packed byte 0xF1 and promise 4 entries.
    // packedLowBits matters only when there is no global table.
    if (globalBits > 0)
        packed |= 0x80 | static_cast<uint8_t>(globalBits - 1);
    else if (packedLowBits >= 0)
        packed |= static_cast<uint8_t>(packedLowBits & 7);
    m_out.push_back(packed);
    m_out.push_back(background);
    m_out.push_back(0); // pixel aspect
    if (globalBits > 0)
        PutPalette(m_out, globalBits, palette);
}

// The block applies to the image that follows, so call this before Image. Disposal 1 with a
// transparent index packs to 0x05. A negative transparent clears the flag, and indexWhenOpaque
// fills the index byte.
GifBuilder& GifBuilder::GraphicControl(int disposal, uint16_t delay, int transparent,
                                       bool userInput, uint8_t indexWhenOpaque)
{
    m_out.push_back(kExtensionIntroducer);
    m_out.push_back(kGraphicControlLabel);
    m_out.push_back(4);
    uint8_t packed = static_cast<uint8_t>((disposal & 7) << 2);
    if (userInput)
        packed |= 2;
    if (transparent >= 0)
        packed |= 1;
    m_out.push_back(packed);
    bytes::AppendU16LE(m_out, delay);
    m_out.push_back(transparent >= 0 ? static_cast<uint8_t>(transparent) : indexWhenOpaque);
    m_out.push_back(0);
    return *this;
}

GifBuilder& GifBuilder::Comment(const std::string& text)
{
    return Extension(kCommentLabel, Bytes(text.begin(), text.end()));
}

// The payload is cut into sub-blocks with a terminator, so it may be longer than 255 bytes or
// empty.
GifBuilder& GifBuilder::Extension(uint8_t label, const Bytes& payload)
{
    m_out.push_back(kExtensionIntroducer);
    m_out.push_back(label);
    const Bytes blocks = SubBlocks(payload);
    m_out.insert(m_out.end(), blocks.begin(), blocks.end());
    return *this;
}

GifBuilder& GifBuilder::Image(const ImageSpec& image)
{
    m_out.push_back(kImageSeparator);
    bytes::AppendU16LE(m_out, image.left);
    bytes::AppendU16LE(m_out, image.top);
    bytes::AppendU16LE(m_out, image.width);
    bytes::AppendU16LE(m_out, image.height);
    uint8_t packed = 0;
    if (image.localBits > 0)
        packed |= 0x80 | static_cast<uint8_t>(image.localBits - 1);
    if (image.interlaced)
        packed |= 0x40;
    m_out.push_back(packed);
    if (image.localBits > 0)
        PutPalette(m_out, image.localBits, image.localPalette);

    // The image's own table decides the default code size, then the global one. It never goes
    // below 2, the minimum GIF uses even for two colours.
    const int tableBits = image.localBits > 0 ? image.localBits : std::max(m_globalBits, 1);
    const int codeSize = image.codeSize > 0 ? image.codeSize : std::max(tableBits, 2);
    // writtenCodeSize changes only this byte. The data is still encoded with codeSize, so a test
    // can make the two disagree.
    m_out.push_back(
        static_cast<uint8_t>(image.writtenCodeSize >= 0 ? image.writtenCodeSize : codeSize));
    // Raw data replaces the encoder, and pixels are ignored. Data that is already blocked goes out
    // untouched, even when empty, so subBlockSizes and terminator have no effect on it.
    if (!image.rawData.empty() || image.rawDataIsBlocked) {
        const Bytes blocks = image.rawDataIsBlocked
                                 ? image.rawData
                                 : SubBlocks(image.rawData, image.subBlockSizes, image.terminator);
        m_out.insert(m_out.end(), blocks.begin(), blocks.end());
        return *this;
    }
    // Pixels are expected from top to bottom and reordered here, unless storageOrder says they are
    // already in pass order.
    const Bytes stored = image.interlaced && !image.storageOrder
                             ? Interlace(image.pixels, image.width, image.height)
                             : image.pixels;
    const Bytes blocks =
        SubBlocks(LzwEncode(stored, codeSize, image.lzw), image.subBlockSizes, image.terminator);
    m_out.insert(m_out.end(), blocks.begin(), blocks.end());
    return *this;
}

// The first row sets the width and the pixel count gives the height: "012|345" is 3 x 2. Rows are
// not compared, so they should have equal lengths.
GifBuilder& GifBuilder::Image(uint16_t left, uint16_t top, const std::string& rows, int codeSize)
{
    ImageSpec recipe;
    recipe.left = left;
    recipe.top = top;
    const size_t bar = rows.find('|');
    recipe.pixels = Indices(rows);
    const size_t width =
        bar == std::string::npos ? recipe.pixels.size() : Indices(rows.substr(0, bar)).size();
    recipe.width = static_cast<uint16_t>(width);
    // An empty first row would divide by zero, so the height becomes 0.
    recipe.height = static_cast<uint16_t>(width == 0 ? 0 : recipe.pixels.size() / width);
    recipe.codeSize = codeSize;
    return Image(recipe);
}

GifBuilder& GifBuilder::Raw(const Bytes& bytes)
{
    m_out.insert(m_out.end(), bytes.begin(), bytes.end());
    return *this;
}

GifBuilder& GifBuilder::Trailer()
{
    m_out.push_back(kTrailer);
    return *this;
}

// A xorshift generator: the same seed repeats the same sequence. A state of 0 would stay 0
// forever.
uint32_t Random::Next()
{
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return static_cast<uint32_t>(m_state >> 16);
}

// Each content type draws from random in a fixed order, so adding or moving a draw changes this
// picture and everything made later from the same generator.
Bytes MakePixels(size_t width, size_t height, int colours, Content content, Random& random)
{
    Bytes out(width * height);
    // At least one colour, so that the remainder below never divides by zero.
    const uint32_t n = static_cast<uint32_t>(std::max(colours, 1));
    switch (content) {
    case Content::Noise:
        for (auto& p : out)
            p = static_cast<uint8_t>(random.Below(n));
        break;
    case Content::Flat: {
        // A few large rectangles of one colour each.
        std::fill(out.begin(), out.end(), static_cast<uint8_t>(random.Below(n)));
        const int boxes = 1 + static_cast<int>(random.Below(6));
        // The size tests keep an empty picture from asking for a random number below 0.
        for (int b = 0; b < boxes && width > 0 && height > 0; ++b) {
            const size_t x0 = random.Below(static_cast<uint32_t>(width));
            const size_t y0 = random.Below(static_cast<uint32_t>(height));
            // Each box covers at least one pixel and is cut at the edge: in a width of 16, x0 = 10
            // and a draw of 9 give 16, not 20.
            const size_t x1 = std::min(width, x0 + 1 + random.Below(static_cast<uint32_t>(width)));
            const size_t y1 =
                std::min(height, y0 + 1 + random.Below(static_cast<uint32_t>(height)));
            const uint8_t v = static_cast<uint8_t>(random.Below(n));
            for (size_t y = y0; y < y1; ++y)
                std::fill(out.begin() + y * width + x0, out.begin() + y * width + x1, v);
        }
        break;
    }
    case Content::Photo: {
        // Smooth two-dimensional gradients with a little dither noise, as a quantised photo.
        const uint32_t fx = 1 + random.Below(7);
        const uint32_t fy = 1 + random.Below(7);
        for (size_t y = 0; y < height; ++y) {
            for (size_t x = 0; x < width; ++x) {
                // The gradient rises by fx / 8 per pixel, and the second term adds a step per 16 x
                // 16 tile. For x = 16, y = 0 and fx = 3 it is 6 + 1 = 7.
                const uint32_t base =
                    static_cast<uint32_t>((x * fx + y * fy) / 8 + ((x / 16) ^ (y / 16)) % 5);
                const uint32_t noise = random.Below(4) == 0 ? random.Below(3) : 0;
                out[y * width + x] = static_cast<uint8_t>((base + noise) % n);
            }
        }
        break;
    }
    }
    return out;
}

Bytes SolidGif(uint16_t width, uint16_t height)
{
    ImageSpec image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t{width} * height, 1);
    return GifBuilder(width, height, 2).Image(image).Trailer().Build();
}

// The global table has 2 bits and the frames have no local one, so the code size is 2 and each
// fill must be 0 to 3.
Bytes FilledFramesGif(uint16_t width, uint16_t height, const Bytes& fills, const Bytes& palette,
                      bool controls)
{
    GifBuilder builder(width, height, 2, palette);
    for (const uint8_t fill : fills) {
        if (controls)
            builder.GraphicControl(1, 10);
        ImageSpec image;
        image.width = width;
        image.height = height;
        image.pixels.assign(size_t{width} * height, fill);
        builder.Image(image);
    }
    return builder.Trailer().Build();
}

// The fills cycle through 0 to 3, so neighbouring frames differ. A single frame gets no graphic
// control, and zero frames leave a file without images.
Bytes MakeGif(uint16_t width, uint16_t height, int frames)
{
    Bytes fills;
    for (int i = 0; i < frames; ++i)
        fills.push_back(static_cast<uint8_t>(i % 4));
    return FilledFramesGif(width, height, fills, {}, frames > 1);
}

Bytes MakePalette(int entries, Random& random)
{
    Bytes out(static_cast<size_t>(entries) * 3);
    for (auto& c : out)
        c = static_cast<uint8_t>(random.Below(256));
    return out;
}

} // namespace gif
