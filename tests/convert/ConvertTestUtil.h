// Helpers of the import pipeline's tests: a sink that keeps every decoded canvas, pictures
// written as short strings of colour letters, PNG files made in memory, and giflib's own
// compositing of a GIF's frames to compare ours with.
#pragma once

#include "convert/Canvas.h"
#include "convert/PictureDecoder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace convert_test {

// The four colours of the hand-made GIFs' palette and their letters; '.' is transparent.
// r red, g green, b blue, w white.
extern const std::vector<uint8_t> kPalette; // RGB triples in index order 0..3

// A canvas as rows of letters separated by '|' ('?' for a colour outside the legend).
std::string CanvasText(const RgbaImage& image);
// The reverse: an RGBA picture from letters.
RgbaImage CanvasFromText(const std::string& rows);

class CRecordingSink final : public CFrameSink
{
public:
    explicit CRecordingSink(int reduction = 1)
        : m_reduction(reduction)
    {}
    int Begin(const PictureHeader& h) override
    {
        header = h;
        return m_reduction;
    }
    void Frame(const RgbaImage& canvas, int32_t delay) override
    {
        frames.push_back(RgbaFrame{canvas, delay});
        changes.push_back(m_changed);
        m_changed.reset();
    }
    void FrameChanges(const RECT& changed) override { m_changed = changed; }
    void Warning(const std::string& text) override { warnings.push_back(text); }

    PictureHeader header;
    std::vector<RgbaFrame> frames;
    std::vector<std::optional<RECT>> changes; // what the decoder said changed, frame by frame
    std::vector<std::string> warnings;

private:
    int m_reduction;
    std::optional<RECT> m_changed;
};

// A picture of w x h pixels, each the 0xRRGGBBAA that rgba gives for it.
RgbaImage PictureOf(int32_t w, int32_t h, uint32_t (*rgba)(int32_t x, int32_t y));

// Decodes bytes through DecodePicture with the default limits; the canvases and header.
CRecordingSink DecodeAll(const std::vector<uint8_t>& bytes);

// A PNG of an RGBA picture at one of libpng's colour types and depths: "rgba8", "rgb8",
// "gray8", "graya8", "rgba16", "gray16", "palette" (with a tRNS chunk for the alpha), "gray1";
// stored in Adam7's seven passes when interlaced.
std::vector<uint8_t> EncodePng(const RgbaImage& image, const std::string& kind,
                               bool interlaced = false);

// A 1-bit gray PNG of any size, written a row at a time: bands 64 rows high, alternately of
// 4-pixel black and white stripes and of pixel-wide ones. A few kilobytes stand for a picture of
// hundreds of megapixels.
std::vector<uint8_t> EncodeStripedPng(uint32_t width, uint32_t height, bool interlaced = false);

// Every frame of a GIF as giflib reads it, composited by the GIF89a rules (transparent screen,
// disposal 2 clears to transparent, 3 restores), with delays and the NETSCAPE loop count.
struct GiflibFrames
{
    std::vector<RgbaFrame> frames;
    int32_t loopCount = kNoLoopCount;
    int error = 0;
};
GiflibFrames DecodeWithGiflib(const std::vector<uint8_t>& gif);

} // namespace convert_test
