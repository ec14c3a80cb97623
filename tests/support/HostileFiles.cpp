// Files that declare enormous pictures.
#include "support/HostileFiles.h"

#include "support/BmpBuilder.h"
#include "support/GifBuilder.h"
#include "support/JpegBuilder.h"
#include "support/TemplateBuilder.h"

namespace hostile {
namespace {
gif::ImageSpec HugeFrame(bool interlaced, bool endCode)
{
    gif::ImageSpec recipe;
    recipe.width = 65535;
    recipe.height = 65535;
    recipe.interlaced = interlaced;
    gif::LzwOptions lzw;
    lzw.endCode = endCode;
    recipe.rawData = gif::LzwEncode(gif::Indices("0110100110010110"), 2, lzw);
    return recipe;
}
} // namespace

Bytes HugeFramesGif()
{
    gif::GifBuilder builder(218, 172, 1);
    builder.Image(HugeFrame(false, true));
    builder.Image(HugeFrame(true, true));
    builder.Image(HugeFrame(false, false));
    return builder.Trailer().Build();
}

Bytes ManyFramesGif(int count)
{
    gif::GifBuilder builder(218, 172, 1);
    gif::ImageSpec recipe;
    recipe.width = 218;
    recipe.height = 172;
    recipe.rawData = gif::LzwEncode(gif::Indices("1"), 2);
    for (int i = 0; i < count; ++i)
        builder.Image(recipe);
    return builder.Trailer().Build();
}

Bytes HugeBmp()
{
    BmpSpec recipe;
    recipe.width = 65536;
    recipe.height = 32768;
    recipe.bitsPerPixel = 24;
    recipe.imageSize = 0; // may be 0 without compression
    recipe.pixelsPerMetreX = 2835;
    recipe.pixelsPerMetreY = 2835;
    recipe.pixels.assign(64, 0x7F); // the file size the header claims is the real one
    return BuildBmp(recipe);
}

Bytes HugeJpeg(bool progressive)
{
    JpegSpec recipe;
    recipe.progressive = progressive;
    Bytes jpeg = EncodeJpeg(recipe);
    const long sof = FindMarker(jpeg, progressive ? 0xC2 : 0xC0);
    if (sof < 0)
        return Bytes();
    // FF Cn, length (2), precision (1), then height and width, big-endian.
    const size_t at = static_cast<size_t>(sof) + 5;
    for (size_t i : {at, at + 2}) {
        jpeg[i] = 65500 >> 8;
        jpeg[i + 1] = 65500 & 0xFF;
    }
    return jpeg;
}

Bytes HugeImageRecordTemplate()
{
    TemplateBuilder t;
    t.Header().Platform(2).Window(79, 46, 139, 126);
    // The image record's head with its claim, then a real GIF where its data would start.
    t.U32(2)
        .U32(0xFFFFFFFCu)
        .Bytes(gif::GifBuilder(218, 172, 1).Image(0, 0, "1").Trailer().Build());
    return t.End().Data();
}

} // namespace hostile
