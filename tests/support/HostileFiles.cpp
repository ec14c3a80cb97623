// Files that declare enormous pictures.
#include "support/HostileFiles.h"

#include "support/GifBuilder.h"
#include "support/JpegBuilder.h"
#include "support/TemplateBuilder.h"

namespace hostile {
namespace {
void PutU16(Bytes* out, uint32_t v)
{
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(Bytes* out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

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
    constexpr uint32_t kWidth = 65536;
    constexpr uint32_t kHeight = 32768;
    constexpr uint32_t kPixelOffset = 14 + 40;
    Bytes out{'B', 'M'};
    PutU32(&out, kPixelOffset + 64); // the file size the header claims is the real one
    PutU32(&out, 0);
    PutU32(&out, kPixelOffset);
    PutU32(&out, 40);
    PutU32(&out, kWidth);
    PutU32(&out, kHeight);
    PutU16(&out, 1);  // planes
    PutU16(&out, 24); // bits per pixel
    PutU32(&out, 0);  // no compression
    PutU32(&out, 0);  // image size: may be 0 without compression
    PutU32(&out, 2835);
    PutU32(&out, 2835);
    PutU32(&out, 0);
    PutU32(&out, 0);
    out.resize(out.size() + 64, 0x7F);
    return out;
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
