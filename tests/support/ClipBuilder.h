// Small video clips made in code with libavcodec's own encoders and libavformat's muxers, for
// the tests, the fuzz seeds and the benchmarks: no clip comes from outside. Each frame can carry
// its number in bars that survive lossy coding, so a test reads back which source frame it got.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cliptest {

// Straight RGBA, rows packed, as the import's canvases.
struct ClipImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

struct ClipSpec
{
    std::string container = "mp4"; // libavformat's muxer: "mp4", "matroska", "webm", "wav"...
    std::string codec = "mpeg4";   // libavcodec's encoder; empty: no video stream
    int32_t width = 64;
    int32_t height = 48;
    int rate = 30; // frames a second
    int frames = 30;
    int keyframeInterval = 10;
    int bFrames = 0; // frames the encoder may code out of order
    int quality = 2; // the encoder's quantiser where it takes one (2: close to the pixels)
    // The clockwise turn a player gives the stored picture (the display matrix).
    int rotation = 0;
    bool alpha = false;      // encode the alpha channel (yuva420p; VP8/VP9 in WebM)
    std::string audioCodec;  // an audio stream of silence beside the video ("pcm_s16le")
    std::string colourspace; // "bt709" tags the frames so; empty leaves them unspecified
    // Frame i of the clip; the numbered frame unless given.
    std::function<ClipImage(int index)> paint;
};

// The clip's bytes. Throws std::runtime_error when the system's libraries cannot make it (an
// encoder that is not there).
std::vector<uint8_t> BuildClip(const ClipSpec& spec);

// Whether this system's libavcodec has the encoder (libvpx-vp9 for alpha, say).
bool HasEncoder(const std::string& name);

// A frame that shows index (0 to 255) as eight vertical bars, the highest bit on the left,
// white for 1 and black for 0; opaque unless alpha is below 255.
ClipImage NumberedFrame(int32_t width, int32_t height, int index, uint8_t alpha = 255);
// The number such a frame shows, read in the middle row; -1 when a bar is neither black nor
// white. width and height are the frame's as shown (after any turn, give the turned size).
int ReadFrameNumber(const uint8_t* rgba, int32_t width, int32_t height);

} // namespace cliptest
