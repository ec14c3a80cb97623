// BMP input through the image library's reader, for the bitmaps the import's own reader leaves
// to it: the OS/2 headers and run-length compression. The picture is decoded whole, within the
// canvas limit.
#include "convert/ConvertError.h"
#include "convert/PictureDecoder.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "imaging/render/SurfaceRgba.h"
#include "imaging/sources/ByteSource.h"

namespace {
RgbaImage SurfaceImage(const CDibSurface& surface)
{
    RgbaImage out;
    out.width = surface.Width();
    out.height = surface.Height();
    out.pixels = SurfaceToRgba(surface);
    return out;
}

// Decodes the one frame by reader at size (the picture's own size when null).
RgbaImage DecodeOneFrame(CImageReader& reader, const uint8_t* data, size_t size, const SIZE* scaled)
{
    CFrameSet set;
    const CFrameArray owner = LoadFramesFromMemory(reader, data, size, &set, scaled);
    if (owner.Count() < 1 || owner[0]->surface.IsEmpty())
        RaiseConvertError("the picture has no pixels");
    return SurfaceImage(owner[0]->surface);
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
    const PictureHeader header = StillHeader(FormatBmp, info.width, info.height);
    sink.Begin(header);
    CAutoImageReader reader;
    sink.Frame(DecodeOneFrame(reader, data, size, nullptr), 0);
}
