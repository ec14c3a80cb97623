// BMP input through the image library's reader, for the bitmaps the import's own reader leaves
// to it: the OS/2 headers and run-length compression. The picture is decoded whole, within the
// canvas limit.
#include "convert/ConvertError.h"
#include "convert/PictureDecoder.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"

namespace {
RgbaImage SurfaceToRgba(const CDibSurface& surface)
{
    RgbaImage out;
    out.width = surface.Width();
    out.height = surface.Height();
    out.pixels.resize(out.RowBytes() * static_cast<size_t>(out.height));
    const PaletteRecord* palette = surface.Palette();
    for (int32_t y = 0; y < out.height; ++y) {
        const uint8_t* in = surface.Row(y);
        uint8_t* o = out.Row(y);
        for (int32_t x = 0; x < out.width; ++x, o += 4) {
            if (surface.BytesPerPixel() == 3) {
                o[0] = in[3 * x + 2];
                o[1] = in[3 * x + 1];
                o[2] = in[3 * x];
            } else {
                const PaletteEntry& e = palette->entries[in[x]];
                o[0] = e.red;
                o[1] = e.green;
                o[2] = e.blue;
            }
            o[3] = 255;
        }
    }
    return out;
}

// Decodes the one frame by reader at size (the picture's own size when null).
RgbaImage DecodeOneFrame(CImageReader& reader, const uint8_t* data, size_t size, const SIZE* scaled)
{
    CMemorySource source;
    source.Open(data, static_cast<uint32_t>(size));
    CFrameSet set;
    CFrame** frames = nullptr;
    reader.LoadFrames(&source, &set, &frames, scaled, nullptr);
    const CFrameArray owner(frames, set.frameCount);
    if (owner.Count() < 1 || owner[0]->surface.IsEmpty())
        RaiseConvertError("the picture has no pixels");
    return SurfaceToRgba(owner[0]->surface);
}

} // namespace

void DecodeStillPicture(const uint8_t* data, size_t size, const ImportLimits& limits,
                        CFrameSink& sink)
{
    if (size > kMaxPictureBytes)
        RaiseConvertError(kLargerThanSourceText, ImportProblem::TooLarge);
    ImageInfo info{};
    InitImageInfo(&info);
    {
        CMemorySource source;
        source.Open(data, static_cast<uint32_t>(size));
        CAutoImageReader reader;
        reader.ReadInfo(&source, &info);
    }
    CheckCanvasLimits(info.width, info.height, 1, limits);
    PictureHeader header;
    header.format = PictureFormat::Bmp;
    header.width = info.width;
    header.height = info.height;
    header.frameCount = 1;
    sink.Begin(header);
    CAutoImageReader reader;
    sink.Frame(DecodeOneFrame(reader, data, size, nullptr), 0);
}
