// Re-making an imported animation's GIF with its window elsewhere, as the document does when the
// window moves: MakeImportGif alone and with the GIF read back, beside the whole import of the
// same picture (a 150-frame 218 x 172 animation whose every frame changes everywhere).
#include "app/PictureLoading.h"
#include "convert/Import.h"
#include "support/GifBuilder.h"

#include <chrono>
#include <cstdio>

namespace {

// Builds an animated GIF in memory, imports it once with cutting on, then makes the GIF again ten
// times from the reduced data that import left behind. Making and reading back are timed apart and
// averaged, and the closing ratio sets one whole import against the sum of the two averages. The
// import has to come first, since its result is the input of every later pass.
gif::Bytes ChangingAnimation()
{
    gif::Bytes palette;
    for (int i = 0; i < 256; ++i)
        palette.insert(palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255)});
    gif::GifBuilder b(218, 172, 8, palette);
    for (int f = 0; f < 150; ++f) {
        gif::ImageSpec whole;
        whole.width = 218;
        whole.height = 172;
        // The largest value, at x 217, y 171, f 149, is 515 / 3 + 320 / 5 = 171 + 64 = 235, so no
        // pixel wraps past 255.
        for (int y = 0; y < 172; ++y)
            for (int x = 0; x < 218; ++x)
                whole.pixels.push_back(uint8_t((x + 2 * f) / 3 + (y + f) / 5));
        b.GraphicControl(1, 4).Image(whole);
    }
    return b.Trailer().Build();
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main()
{
    const gif::Bytes input = ChangingAnimation();
    ImportOptions options;
    options.platform = ImportPlatform::PocketPC;
    options.cut = true;
    auto t = std::chrono::steady_clock::now();
    const ImportResult result = ImportPicture(input.data(), input.size(), options);
    const double import = Seconds(t);
    if (!result.Ok() || !result.reduced) {
        std::printf("recut: the import failed (%s); no RATIO line\n", result.reason.c_str());
        return 1;
    }
    constexpr int kMoves = 10;
    double make = 0;
    double read = 0;
    for (int i = 0; i < kMoves; ++i) {
        t = std::chrono::steady_clock::now();
        ImportGif made = MakeImportGif(*result.reduced, TransparentWindow{10 + i, 20 + i, 60, 80});
        make += Seconds(t);
        t = std::chrono::steady_clock::now();
        GifLoad loaded = ReadGifBytes(std::move(made.gif));
        read += Seconds(t);
        // Checked after both clocks have stopped, so the test is in neither time; only made.gif
        // was moved from, so made.ok still holds.
        if (!made.ok || !loaded)
            return 1;
    }
    make /= kMoves;
    read /= kMoves;
    std::printf(
        "import %.3f s, a window move: make %.3f s, read back %.3f s (%d frames, %zu bytes)\n",
        import, make, read, result.framesOut, result.gif.size());
    std::printf("RATIO recut import %.2f\n", import / (make + read));
    return 0;
}
