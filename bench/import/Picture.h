// The pictures the import benchmark passes around: full RGBA canvases with their delays, as a
// GIF's frames look once composited, and the readers and writers for the files it handles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace importbench {

// One composited canvas: straight (not premultiplied) 8-bit RGBA, top row first.
struct Frame
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
    int delayCs = 0; // hundredths of a second; 0 for a still
};

struct Picture
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Frame> frames;
};

// Reads a GIF (every frame composited by its disposal), a PNG or a JPEG, found by content.
// Throws std::runtime_error naming the file when it cannot.
Picture ReadPicture(const std::string& path);

// One frame of a GIF to write: palette indices over a rectangle of the screen, with its own
// colour table (0xRRGGBB entries, at most 256).
struct IndexedFrame
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> indices;
    std::vector<uint32_t> palette;
    int transparentIndex = -1;
    int disposal = 0; // 0 unspecified, 1 keep, 2 clear to transparent, 3 restore previous
    int delayCs = 0;
};

// Writes an animated GIF89a that loops for ever, through giflib's encoder.
void WriteGif(const std::string& path, int32_t width, int32_t height,
              const std::vector<IndexedFrame>& frames);
// Writes 8-bit RGBA as PNG through libpng.
void WritePng(const std::string& path, const Frame& frame);
// Writes the RGB of a frame (alpha ignored) as a baseline JPEG through libjpeg.
void WriteJpeg(const std::string& path, const Frame& frame, int quality);

} // namespace importbench
