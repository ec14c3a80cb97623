// The GIF reader (GIF87a and GIF89a streams, still or animated).
//
// Open makes one pass over the block structure without decompressing anything and records two
// positions per frame: the fields of its image descriptor and the graphic control extension that
// governs it (0 for none). GetFrameInfo and DecodeFrame seek straight to those positions, so
// frames can be described and decoded in any order. DecodeFrame decompresses the rows a frame
// needs at once, into the surface itself when it is the frame at its own size with no row
// padding, else into a scratch buffer the reader keeps until Close (a small one for the next
// picture too: a caller that reads many files keeps one reader); then it writes the rows,
// clipped to the record's region and scaled by nearest neighbour, into the surface memory the
// FrameInfo describes. The scratch buffer is charged to the decode budget (Limits.h); when it is
// refused, the frame is decompressed one row at a time instead, to the same pixels and the same
// errors. The reader needs a source whose bytes lie in memory.
//
// Decisions about malformed files:
// - Bytes after the last frame that are not a block introducer end the scan; the frames found so
//   far stay. A missing trailer is not an error.
// - A block cut short by the end of the data ends the scan as a trailer would; a frame whose
//   header or data is cut short fails only when it is described or decoded (IDS_ERR_END_OF_DATA).
// - A frame may extend past the logical screen; nothing is rejected for that.
// - A graphic control extension governs the next graphic rendering block: it stays pending across
//   comment and application extensions (encoders put the loop extension between the first
//   frame's control and its image) and applies to the next image. A plain-text extension is a
//   rendering block and uses it up; a later graphic control replaces one no image has used.
// - The loop count is that of the first NETSCAPE2.0 (or ANIMEXTS1.0) extension that carries one;
//   later ones are not read.
// - Pixels that a frame's data does not supply get the frame's transparent index, else 0.
//
// After a failure the reader may be half filled; Close (which every Open starts with) empties it.
#pragma once

#include "imaging/readers/GifFrameLzw.h"
#include "imaging/readers/GifLzw.h"
#include "imaging/readers/ImageReader.h"
#include "platform/PixelMemory.h"

#include <array>
#include <cstdint>
#include <vector>

class CGifReader final : public CImageReader
{
public:
    CGifReader();
    ~CGifReader() override;

    void Open(CByteSource* source, ImageInfo* info) override;
    void GetFrameInfo(CByteSource* source, FrameInfo* frame, int index) override;
    void DecodeFrame(CByteSource* source, FrameInfo* frame, int index, int quick) override;
    void Close() override;

    int32_t FrameCount() const noexcept { return m_frameCount; }
    // The loop count of the stream's application extension, as the scan found it: 0 loops
    // forever; kNoLoop when the stream has none (it plays once).
    static constexpr int32_t kNoLoop = -1;
    int32_t LoopCount() const noexcept { return m_loopCount; }
    // Whether a graphic control extension governs frame index (false past the last frame).
    bool HasGraphicControl(int index) const noexcept
    {
        return IsValidIndex(index) && m_controlOffsets[static_cast<size_t>(index)] != 0;
    }
    // Decompresses every frame one row at a time, as when the scratch memory is refused; for
    // tests and benchmarks that compare the two ways.
    void SetRowDecoding(bool rowByRow) noexcept { m_rowDecoding = rowByRow; }
    // Both decoders write every surface row in full: pixels the data lacks get the fill index.
    bool DrawsEveryPixel() const noexcept override { return true; }

private:
    struct FrameHeader
    {
        uint16_t left;
        uint16_t top;
        uint16_t width;
        uint16_t height;
        uint8_t packed;
    };
    struct GraphicControl
    {
        int32_t disposal;
        int32_t userInput;
        int32_t delay;       // hundredths of a second
        int32_t transparent; // -1 for none
    };
    struct DecodeTarget; // the clipped, scaled placement of one frame (GifDecode.cpp)

    // The scan: the screen descriptor and global table, then the extensions and images.
    void ScanBlocks(CByteSource* source);
    void ReadScreen(CByteSource* source);
    // Records the frames of the blocks at data, which lie at position base in the source.
    void ScanFrames(const uint8_t* data, uint32_t length, uint32_t base);
    // The graphic control that governs frame index, or the defaults when it has none.
    GraphicControl ReadGraphicControl(CByteSource* source, int index) const;
    void FillImageInfo(ImageInfo* info) const;
    // Reads the descriptor at the frame's recorded position; the source then stands on the
    // local colour table, if any.
    FrameHeader ReadFrameHeader(CByteSource* source, int index) const;
    // Reads the local table into palette (or skips it when palette is null); without a local
    // table, copies the global one into a non-null palette.
    void ReadFramePalette(CByteSource* source, uint8_t packed, PaletteRecord* palette) const;
    int TransparentIndex(CByteSource* source, int index) const;
    bool IsValidIndex(int index) const noexcept { return index >= 0 && index < m_frameCount; }

    // The whole frame at once; false, with nothing placed, when its memory is refused.
    bool DecodeWhole(CByteSource* source, const DecodeTarget& target, bool interlaced,
                     uint8_t fill);
    void PlaceRows(const DecodeTarget& target, const uint8_t* pixels, bool interlaced) const;
    void DecodeRows(CByteSource* source, const DecodeTarget& target, bool interlaced);
    void DecodeProgressive(CByteSource* source, const DecodeTarget& target, uint8_t* rowBuffer);
    void DecodeInterlaced(CByteSource* source, const DecodeTarget& target, uint8_t* rowBuffer);

    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    int32_t m_frameCount = 0;
    int32_t m_loopCount = kNoLoop;
    std::vector<uint32_t> m_controlOffsets;
    std::vector<uint32_t> m_imageOffsets;
    int32_t m_globalCount = 0;
    std::array<PaletteEntry, 256> m_globalTable{};
    int32_t m_backgroundIndex = 0;
    int32_t m_globalBits = 0;
    CGifLzw m_lzw;
    CGifFrameLzw m_frameLzw;
    // A frame's indices, when they cannot go straight in: m_scratchBytes of pixel memory, not
    // zero-filled (each frame writes the part it reads).
    PixelBlock m_scratch;
    size_t m_scratchBytes = 0;
    bool m_rowDecoding = false;
};
