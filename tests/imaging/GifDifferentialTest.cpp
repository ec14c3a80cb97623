// Our GIF reader against giflib on a few hundred generated files: random screen and frame sizes,
// palettes, code sizes, interlacing, frames partly outside the screen, transparency, sub-block
// splits and clear-code placement. Every frame's indices, rectangle, delay, disposal and
// transparent index must agree.
#include "imaging/GifTestUtil.h"
#include "support/GiflibMemory.h"

#include <cstring>

#include <gtest/gtest.h>

using gif::Bytes;
using gif::GifBuilder;
using gif::ImageSpec;

namespace {

// What giflib reports for one frame, in the form our reader uses, so that fields can be compared
// directly.
struct PeerFrame
{
    RECT rect;
    int delay;
    int disposal;
    // -1 when no index is transparent, which is also giflib's own value for none.
    int transparent;
    Bytes pixels;
};

// Decodes with giflib; false when giflib refuses the file.
bool DecodeWithGiflib(const Bytes& file, std::vector<PeerFrame>* frames)
{
    gif::GiflibMemoryInput in{file.data(), file.size(), 0};
    int error = 0;
    GifFileType* gif = gif::OpenWithGiflib(&in, &error);
    if (gif == nullptr)
        return false;
    // Reads the whole file at once and puts interlaced rows back into display order, which the
    // row-by-row comparison relies on.
    const bool ok = DGifSlurp(gif) == GIF_OK;
    if (!ok)
        std::fprintf(stderr, "giflib error %d\n", gif->Error);
    for (int i = 0; ok && i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        PeerFrame f;
        f.rect = RECT{d.Left, d.Top, d.Left + d.Width, d.Top + d.Height};
        // Copied, because closing the file below frees giflib's rasters.
        f.pixels.assign(image.RasterBits,
                        image.RasterBits + static_cast<size_t>(d.Width) * d.Height);
        GraphicsControlBlock gcb;
        // Fails when the image has no graphic control extension; the defaults below then apply.
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
            f.delay = gcb.DelayTime;
            f.disposal = gcb.DisposalMode;
            f.transparent = gcb.TransparentColor;
        } else {
            f.delay = 100; // what we report for a frame without a graphic control extension
            f.disposal = 0;
            f.transparent = -1;
        }
        frames->push_back(std::move(f));
    }
    DGifCloseFile(gif, &error);
    return ok;
}

// Each choice is a draw from r, so adding or moving one changes the later choices and files too.
Bytes RandomGif(gif::Random& r)
{
    const uint16_t sw = static_cast<uint16_t>(1 + r.Below(64));
    const uint16_t sh = static_cast<uint16_t>(1 + r.Below(64));
    const int globalBits = static_cast<int>(r.Below(9)); // 0: no global table
    // With no global table, max keeps the palette argument at two colours instead of one.
    GifBuilder b(sw, sh, globalBits, gif::MakePalette(1 << std::max(globalBits, 1), r),
                 static_cast<uint8_t>(r.Below(4)), r.Below(4) == 0 ? "GIF87a" : "GIF89a");
    const int frames = 1 + static_cast<int>(r.Below(4));
    for (int i = 0; i < frames; ++i) {
        if (r.Below(3) != 0) {
            const int transparent = r.Below(2) == 0 ? -1 : static_cast<int>(r.Below(4));
            b.GraphicControl(static_cast<int>(r.Below(4)), static_cast<uint16_t>(r.Below(500)),
                             transparent, r.Below(5) == 0, static_cast<uint8_t>(r.Below(256)));
        }
        ImageSpec s;
        // Frames may lie partly (or wholly) outside the logical screen.
        s.left = static_cast<uint16_t>(r.Below(sw + 8u));
        s.top = static_cast<uint16_t>(r.Below(sh + 8u));
        s.width = static_cast<uint16_t>(1 + r.Below(48));
        s.height = static_cast<uint16_t>(1 + r.Below(48));
        s.interlaced = r.Below(3) == 0;
        // Without a global table a local one is forced, so tableBits below is at least 1.
        if (globalBits == 0 || r.Below(3) == 0) {
            s.localBits = 1 + static_cast<int>(r.Below(8));
            s.localPalette = gif::MakePalette(1 << s.localBits, r);
        }
        const int tableBits = s.localBits > 0 ? s.localBits : globalBits;
        // The code size is at least 2, sometimes one above what the table needs, and at most 8: a
        // 1-bit table gives 2 or 3, an 8-bit table gives 8, or 9 cut to 8. Pixels are below 1 <<
        // tableBits, so they fit.
        s.codeSize = std::max(2, tableBits) + static_cast<int>(r.Below(2));
        s.codeSize = std::min(s.codeSize, 8);
        const auto content = static_cast<gif::Content>(r.Below(3));
        s.pixels = gif::MakePixels(s.width, s.height, 1 << tableBits, content, r);
        s.lzw.leadingClear = r.Below(4) != 0;
        s.lzw.clearEvery = r.Below(4) == 0 ? static_cast<int>(1 + r.Below(300)) : 0;
        // A sub-block's size is stored in one byte, so 255 is the largest.
        s.subBlockSizes = {static_cast<size_t>(1 + r.Below(255)),
                           static_cast<size_t>(1 + r.Below(255))};
        b.Image(s);
        if (r.Below(6) == 0)
            b.Comment("between frames");
    }
    if (r.Below(8) != 0)
        b.Trailer();
    return b.Build();
}

TEST(GifDifferential, AgreesWithGiflibOnGeneratedFiles)
{
    gif::Random random(2024);
    int compared = 0;
    for (int n = 0; n < 400; ++n) {
        SCOPED_TRACE("file " + std::to_string(n));
        const Bytes file = RandomGif(random);
        std::vector<PeerFrame> peer;
        // giflib insists on the trailer, which some of our files leave out.
        Bytes peerFile = file;
        // A file without a trailer ends in the zero that closes its last image or comment, so this
        // byte tells the two cases apart. Our reader still gets the file as generated.
        if (peerFile.back() != 0x3B)
            peerFile.push_back(0x3B);
        // A refusal by giflib fails the test rather than skipping the file, so the generator must
        // stay within what giflib accepts.
        ASSERT_TRUE(DecodeWithGiflib(peerFile, &peer));
        std::vector<giftest::Decoded> ours;
        const giftest::Failure f = giftest::DecodeAll(file.data(), file.size(), &ours);
        ASSERT_EQ(f, giftest::Failure{}) << Describe(f);
        ASSERT_EQ(ours.size(), peer.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const giftest::Decoded& d = ours[i];
            const PeerFrame& p = peer[i];
            EXPECT_EQ(d.info.rect, p.rect);
            EXPECT_EQ(d.info.delay, p.delay);
            EXPECT_EQ(d.info.disposal, p.disposal);
            EXPECT_EQ(d.info.transparent, p.transparent);
            const int32_t w = p.rect.right - p.rect.left;
            const int32_t h = p.rect.bottom - p.rect.top;
            ASSERT_EQ(d.width, w);
            ASSERT_EQ(d.height, h);
            for (int32_t y = 0; y < h; ++y) {
                // Row by row, because our rows are stride apart and giflib's are packed; padding
                // is left out.
                ASSERT_EQ(0, std::memcmp(&d.pixels[static_cast<size_t>(y) * d.stride],
                                         &p.pixels[static_cast<size_t>(y) * w],
                                         static_cast<size_t>(w)))
                    << "row " << y;
            }
            ++compared;
        }
    }
    // 1 to 4 frames per file average 2.5, about 1000 for 400 files; a count near 400 would mean
    // the generator had lost its variety.
    EXPECT_GT(compared, 800);
}

} // namespace
