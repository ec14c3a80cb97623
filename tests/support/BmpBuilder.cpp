// The test-only bitmap writer and the direct decoding helper.
#include "BmpBuilder.h"

#include "imaging/ZepException.h"
#include "imaging/sources/ByteSource.h"
#include "platform/Exception.h"
#include "support/ByteWriter.h"

#include <algorithm>
#include <stdexcept>

namespace {

using bytes::AppendU16LE;
using bytes::AppendU32LE;

// Adds zero bytes until the length is a multiple of 4: 5 bytes grow to 8, while 8 bytes or an
// empty row stay as they are.
void PadRow(std::vector<uint8_t>& row)
{
    while (row.size() % 4 != 0)
        row.push_back(0);
}

// Takes the rows by value, so reversing and padding them never touches the caller's data.
std::vector<uint8_t> StoreRows(std::vector<std::vector<uint8_t>> rows, bool topDown)
{
    // Callers list the top row first, and a bottom-up bitmap stores the last row first.
    if (!topDown)
        std::reverse(rows.begin(), rows.end());
    std::vector<uint8_t> out;
    for (auto& row : rows) {
        PadRow(row);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Accepts both letter cases. Anything else throws, so a '|' separator inside a row is an error
// here and is not skipped.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    throw std::invalid_argument("not a hex digit");
}

// The scratch records the shared operations hand a reader.
void ScratchImageInfo(ImageInfo* info)
{
    *info = ImageInfo{};
    info->reserved = 1;
    info->resolutionX = -1;
    info->resolutionY = -1;
}

void ScratchFrameInfo(FrameInfo* frame)
{
    *frame = FrameInfo{};
    frame->transparent = -1;
}

} // namespace

// Writes the recipe as given without checking that its fields agree, so a test can describe an
// inconsistent file. The info header, masks and palette are assembled first because the 14-byte
// file header in front of them needs their total size.
std::vector<uint8_t> BuildBmp(const BmpSpec& recipe)
{
    std::vector<uint8_t> header;
    AppendU32LE(header, recipe.headerSize);
    if (recipe.headerSize == 12) {
        // The core header has 16-bit dimensions, so higher bits are dropped: a width of 70000 is
        // stored as 4464.
        AppendU16LE(header, static_cast<uint32_t>(recipe.width));
        AppendU16LE(header, static_cast<uint32_t>(recipe.height));
        AppendU16LE(header, recipe.planes);
        AppendU16LE(header, recipe.bitsPerPixel);
    } else {
        // The cast keeps the bit pattern of a negative number, so a height of -2 is stored as
        // 0xFFFFFFFE.
        AppendU32LE(header, static_cast<uint32_t>(recipe.width));
        AppendU32LE(header, static_cast<uint32_t>(recipe.height));
        AppendU16LE(header, recipe.planes);
        AppendU16LE(header, recipe.bitsPerPixel);
        AppendU32LE(header, recipe.compression);
        // An explicit 0 is written as 0. Only an unset imageSize falls back to the size of the
        // pixels.
        AppendU32LE(header, recipe.imageSize.value_or(static_cast<uint32_t>(recipe.pixels.size())));
        AppendU32LE(header, static_cast<uint32_t>(recipe.pixelsPerMetreX));
        AppendU32LE(header, static_cast<uint32_t>(recipe.pixelsPerMetreY));
        AppendU32LE(header, recipe.colorsUsed);
        AppendU32LE(header, 0);
        // The fields above take 40 bytes, so a headerSize below 40 (other than 12) adds nothing
        // here and the header is still 40 bytes long.
        while (header.size() < recipe.headerSize)
            header.push_back(recipe.headerFill);
    }
    for (uint32_t mask : recipe.masks)
        AppendU32LE(header, mask);
    // Entry 0x00112233 becomes the bytes 33 22 11, followed by a zero unless the core header is
    // used, whose entries have three bytes.
    for (uint32_t colour : recipe.palette) {
        header.push_back(static_cast<uint8_t>(colour));
        header.push_back(static_cast<uint8_t>(colour >> 8));
        header.push_back(static_cast<uint8_t>(colour >> 16));
        if (recipe.headerSize != 12)
            header.push_back(0);
    }
    // The masks and palette are already in header, so a 40-byte header with 256 colours gives 14 +
    // 40 + 1024 = 1078.
    const uint32_t offset = recipe.pixelOffset.value_or(14 + static_cast<uint32_t>(header.size()));
    std::vector<uint8_t> file = {'B', 'M'};
    AppendU32LE(file, 14 + static_cast<uint32_t>(header.size() + recipe.pixels.size()));
    AppendU32LE(file, 0);
    AppendU32LE(file, offset);
    file.insert(file.end(), header.begin(), header.end());
    // Fills the gap up to a larger pixelOffset. With a smaller one nothing is added, and the
    // pixels still follow the palette.
    while (file.size() < offset)
        file.push_back(0);
    file.insert(file.end(), recipe.pixels.begin(), recipe.pixels.end());
    return file;
}

std::vector<uint8_t> MakeBmp(int32_t width, int32_t height)
{
    BmpSpec recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitsPerPixel = 24;
    // Rounds the row up to 4 bytes: 5 pixels need 15 bytes and take 16. Both dimensions are cast
    // to size_t, so neither may be negative.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    recipe.pixels.assign(stride * static_cast<size_t>(height), 0x80);
    recipe.imageSize = 0;
    return BuildBmp(recipe);
}

std::vector<uint8_t> PackIndexRows(const std::vector<std::string>& rows, int bitsPerPixel,
                                   bool topDown)
{
    std::vector<std::vector<uint8_t>> packed;
    const int perByte = 8 / bitsPerPixel;
    for (const std::string& row : rows) {
        // Rounds up so that a partly used last byte is kept: 5 digits at 4 bits take 3 bytes.
        std::vector<uint8_t> bytes((row.size() + perByte - 1) / perByte, 0);
        for (size_t x = 0; x < row.size(); ++x) {
            // The leftmost pixel sits in the highest bits. At 2 bits per pixel, x = 0 shifts by 6
            // and x = 3 by 0.
            const int shift = 8 - bitsPerPixel * (static_cast<int>(x % perByte) + 1);
            // The digit is not masked, so it must fit the depth; at 1 bit per pixel, a '2' would
            // set its left neighbour's bit.
            bytes[x / perByte] |= static_cast<uint8_t>(HexDigit(row[x]) << shift);
        }
        packed.push_back(bytes);
    }
    return StoreRows(packed, topDown);
}

std::vector<uint8_t> PackByteRows(const std::vector<std::vector<uint8_t>>& rows, bool topDown)
{
    return StoreRows(rows, topDown);
}

std::vector<uint32_t> TestPalette(int n)
{
    std::vector<uint32_t> palette;
    // The components use k modulo 256, so colours repeat from entry 256 on. Entry 200 is
    // 0x00C83764.
    for (int k = 0; k < n; ++k)
        palette.push_back((uint32_t(k & 0xFF) << 16) | (uint32_t(255 - (k & 0xFF)) << 8) |
                          uint32_t((k & 0xFF) / 2));
    return palette;
}

// Reads one byte per pixel, so the text is meaningful only for a decode with bytesPerPixel 1.
std::string DecodedPicture::Indices() const
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (int32_t y = 0; y < height; ++y) {
        if (y > 0)
            out += '|';
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t v = pixels[static_cast<size_t>(y) * width + x];
            out += v < 16 ? kDigits[v] : '*';
        }
    }
    return out;
}

DecodedPicture DecodeInto(CImageReader& reader, const std::vector<uint8_t>& bytes,
                          const RECT* region, int32_t surfaceWidth, int32_t surfaceHeight)
{
    // Closes the reader on every way out, including an exception from Open. Being declared before
    // source, it is destroyed after it, so Close runs when the source is already gone.
    struct Closer
    {
        CImageReader& reader;
        ~Closer() { reader.Close(); }
    } closer{reader};
    CMemorySource source;
    source.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    DecodedPicture out;
    ScratchImageInfo(&out.info);
    reader.Open(&source, &out.info);
    FrameInfo frame;
    ScratchFrameInfo(&frame);
    reader.GetFrameInfo(&source, &frame, 0);
    // Needs the rect that GetFrameInfo has just filled in.
    frame.region = region != nullptr ? *region : frame.rect;
    out.width = surfaceWidth != 0 ? surfaceWidth : frame.region.right - frame.region.left;
    out.height = surfaceHeight != 0 ? surfaceHeight : frame.region.bottom - frame.region.top;
    out.bytesPerPixel = frame.bytesPerPixel;
    // The pad counts pixels, not bytes: a width of 5 gets 3, so at 3 bytes per pixel the stride is
    // 24.
    const int32_t pad = (4 - out.width % 4) % 4;
    const size_t stride = static_cast<size_t>(out.width + pad) * out.bytesPerPixel;
    std::vector<uint8_t> surface(stride * static_cast<size_t>(out.height), 0xEE);
    frame.bits = surface.data();
    frame.rowPad = pad;
    frame.surfaceWidth = out.width;
    frame.surfaceHeight = out.height;
    out.palette.version = kPaletteVersion;
    out.palette.count = 256;
    frame.palette = out.bytesPerPixel == 1 ? &out.palette : nullptr;
    reader.DecodeFrame(&source, &frame, 0, 0);
    const size_t rowBytes = static_cast<size_t>(out.width) * out.bytesPerPixel;
    // Copies only the visible part of each row, leaving the pad pixels out of the result.
    for (int32_t y = 0; y < out.height; ++y)
        out.pixels.insert(out.pixels.end(), surface.begin() + y * stride,
                          surface.begin() + y * stride + rowBytes);
    return out;
}

std::string ErrorOf(CImageReader& reader, const std::vector<uint8_t>& bytes, const RECT* region,
                    int32_t surfaceWidth, int32_t surfaceHeight)
{
    try {
        DecodeInto(reader, bytes, region, surfaceWidth, surfaceHeight);
    } catch (CException* e) {
        // The library throws exceptions by pointer, so owner holds this one until the text has
        // been built.
        ExceptionPtr owner(e);
        auto* zep = dynamic_cast<CZEPException*>(e);
        if (zep == nullptr)
            return "other";
        return std::to_string(zep->GetCode()) + " " + std::to_string(zep->GetModule()) + ":" +
               std::to_string(zep->GetContext()) + ":" + std::to_string(zep->GetLine());
    }
    return "none";
}
