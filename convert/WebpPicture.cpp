// WebP input, still and animated, through libwebp's demuxer and animation decoder, which
// composites every frame onto the canvas (blending and disposal) itself. The canvas size and
// frame count are read with the demuxer and checked before the decoder allocates its canvases.
#include "convert/ConvertError.h"
#include "convert/PictureDecoder.h"
#include "platform/StringTable.h"

#include <cstring>
#include <memory>
#include <webp/demux.h>

namespace {
struct DemuxDelete
{
    void operator()(WebPDemuxer* d) const noexcept { WebPDemuxDelete(d); }
};
struct AnimDecoderDelete
{
    void operator()(WebPAnimDecoder* d) const noexcept { WebPAnimDecoderDelete(d); }
};

PictureHeader DescribeWebp(const WebPData& data)
{
    const std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&data));
    if (!demux)
        RaiseConvertError("the WebP does not decode: its container is damaged or cut short");
    PictureHeader header;
    header.format = FormatWebp;
    header.width = static_cast<int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    header.height = static_cast<int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    header.frameCount = static_cast<int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT));
    const uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
    if ((flags & ANIMATION_FLAG) != 0)
        header.loopCount = static_cast<int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_LOOP_COUNT));
    return header;
}
} // namespace

void DecodeWebpPicture(const uint8_t* data, size_t size, const ImportLimits& limits,
                       CFrameSink& sink)
{
    WebPData webp{data, size};
    PictureHeader header = DescribeWebp(webp);
    CheckCanvasLimits(header.width, header.height, header.frameCount, limits);
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        RaiseConvertError("the WebP decoder does not match its library");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderDelete> decoder(
        WebPAnimDecoderNew(&webp, &options));
    if (!decoder)
        RaiseConvertError("the WebP does not decode: its frames are damaged, or out of memory");
    sink.Begin(header);
    RgbaImage canvas;
    canvas.width = header.width;
    canvas.height = header.height;
    canvas.pixels.resize(canvas.RowBytes() * static_cast<size_t>(header.height));
    int previous = 0;
    for (int32_t i = 0; i < header.frameCount; ++i) {
        uint8_t* pixels = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp))
            RaiseConvertError(FormatString("the WebP does not decode: frame %d is damaged", i));
        std::memcpy(canvas.pixels.data(), pixels, canvas.pixels.size());
        // Timestamps are the end of each frame in milliseconds; a still has none.
        const int delay = header.frameCount > 1 ? (timestamp - previous + 5) / 10 : 0;
        previous = timestamp;
        sink.Frame(canvas, delay);
    }
}
