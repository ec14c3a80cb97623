// Playing an output as the preview and `jovtool render --frame` do.
#include "Played.h"

#include "app/PictureLoading.h"
#include "app/PreviewRenderer.h"
#include "imaging/render/Frame.h"

#include <stdexcept>

namespace importbench {
namespace {

// The reference's mid grey, 0x00BBGGRR.
constexpr uint32_t kMidGrey = 0x808080;

// The image-sized part of the picture, opaque, judged as the decoded outputs are.
LumaImage LumaOf(const CPreviewPicture& picture, SIZE image)
{
    Frame frame;
    frame.width = image.cx;
    frame.height = image.cy;
    frame.rgba.resize(size_t(image.cx) * image.cy * 4);
    uint8_t* out = frame.rgba.data();
    for (int32_t y = 0; y < image.cy; ++y) {
        const uint8_t* in = picture.Row(y);
        for (int32_t x = 0; x < image.cx; ++x, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
    return OverGrey(frame);
}

} // namespace

PlayedFrames PlayAsTemplate(const std::string& gifPath)
{
    const GifLoad read = ReadGifFile(gifPath);
    if (!read)
        throw std::runtime_error("as played: " + read.error.detail);
    const LoadedPicture& loaded = *read.value;
    PreviewState state = PlayingStateOf(loaded); // no outline on any frame
    state.background = kMidGrey;
    const SIZE image = PreviewImageSize(state.pocketPC);
    CPreviewPicture picture;
    PlayedFrames played;
    for (int32_t i = 0; i < state.frameCount; ++i) {
        state.frameIndex = i;
        RenderPreview(state, nullptr, &picture);
        played.frames.push_back(LumaOf(picture, image));
        played.delays.push_back(loaded.frames[i]->delay);
    }
    return played;
}

} // namespace importbench
