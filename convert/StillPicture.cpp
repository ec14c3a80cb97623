// JPEG and BMP input through the image library's readers. A JPEG is decoded at a reduced size
// when the sink allows it (libjpeg's DCT scaling, far faster than decoding every pixel and as
// good a reduction), then turned upright by its EXIF orientation. At 1/d, libjpeg makes
// ceil(w / d) x ceil(h / d) pixels, the last row and column covering what is left of the
// picture: the canvas is that size, and the fitting scales it by exactly 1/d. A JPEG whose data
// ends early (or whose scan is damaged) keeps the rows libjpeg makes of it, with a warning.
#include "convert/ConvertError.h"
#include "convert/ExifOrientation.h"
#include "convert/PictureDecoder.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/readers/JpegReader.h"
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

// The largest supported reduction not above the one allowed that keeps both sides whole.
int ChooseReduction(int allowed, int32_t width, int32_t height)
{
    int d = 1;
    for (const int candidate : {2, 4, 8})
        if (candidate <= allowed && width / candidate >= 1 && height / candidate >= 1)
            d = candidate;
    return d;
}
} // namespace

void DecodeStillPicture(const uint8_t* data, size_t size, PictureFormat format,
                        const ImportLimits& limits, CFrameSink& sink)
{
    if (size > kMaxPictureBytes)
        RaiseConvertError("the file is larger than 4 GiB", ImportProblem::TooLarge);
    ImageInfo info{};
    InitImageInfo(&info);
    {
        CMemorySource source;
        source.Open(data, static_cast<uint32_t>(size));
        CAutoImageReader reader;
        reader.ReadInfo(&source, &info);
    }
    if (info.width <= 0 || info.height <= 0)
        CheckCanvasLimits(info.width, info.height, 1, limits); // says the picture has no pixels
    const int orientation = format == PictureFormat::Jpeg ? ReadExifOrientation(data, size) : 1;
    PictureHeader header;
    header.format = format;
    header.width = OrientationSwapsAxes(orientation) ? info.height : info.width;
    header.height = OrientationSwapsAxes(orientation) ? info.width : info.height;
    header.frameCount = 1;
    const int allowed = sink.Begin(header);
    const int d =
        format == PictureFormat::Jpeg ? ChooseReduction(allowed, info.width, info.height) : 1;
    const SIZE scaled{(info.width + d - 1) / d, (info.height + d - 1) / d};
    // A JPEG's canvas is the reduced one: a photo of many more pixels than a canvas may hold is
    // still imported when the output needs only a fraction of them.
    CheckCanvasLimits(scaled.cx, scaled.cy, 1, limits);
    RgbaImage stored;
    if (format == PictureFormat::Jpeg) {
        CJpegReader reader;
        stored = DecodeOneFrame(reader, data, size, d > 1 ? &scaled : nullptr);
        if (reader.Incomplete())
            sink.Warning("the JPEG data ends early or is damaged: what is missing shows grey");
    } else {
        CAutoImageReader reader;
        stored = DecodeOneFrame(reader, data, size, nullptr);
    }
    sink.Frame(orientation > 1 ? ApplyOrientation(stored, orientation) : stored, 0);
}
