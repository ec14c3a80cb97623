// A GIF's frames as a player that honours the GIF89a disposal methods shows them, read by giflib
// (DGifSlurp): the screen starts transparent, each frame is drawn over it (its transparent index
// leaving what lies beneath), then disposed: 2 clears its rectangle to transparent, 3 puts back
// what was there before it. Header-only, so that only the programs that link giflib need it.
#pragma once

#include "support/GiflibMemory.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace gif {

struct GiflibScreens
{
    int error = 0; // giflib's error code when it refused the file
    int width = 0;
    int height = 0;
    std::vector<std::vector<uint8_t>> screens; // RGBA after each frame, width * height * 4
    std::vector<int> disposals;                // each frame's disposal method
    std::vector<int> delays;                   // each frame's delay, hundredths of a second
    int32_t loopCount = -1;                    // the NETSCAPE2.0 loop count, -1 for none
};

// The loop count of the NETSCAPE2.0 application extension before image, or -1.
inline int32_t GiflibLoopCount(const SavedImage& image)
{
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
        const ExtensionBlock& app = image.ExtensionBlocks[e];
        const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
        if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
            std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount >= 3)
            return data.Bytes[1] | (data.Bytes[2] << 8);
    }
    return -1;
}

inline GiflibScreens CompositeWithGiflib(const std::vector<uint8_t>& bytes)
{
    GiflibScreens out;
    GiflibMemoryInput input{bytes.data(), bytes.size(), 0};
    GifFileType* file = OpenWithGiflib(&input, &out.error);
    if (file == nullptr)
        return out;
    if (DGifSlurp(file) != GIF_OK) {
        out.error = file->Error;
        DGifCloseFile(file, nullptr);
        return out;
    }
    out.width = file->SWidth;
    out.height = file->SHeight;
    std::vector<uint8_t> screen(size_t(out.width) * size_t(out.height) * 4, 0);
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& image = file->SavedImages[i];
        if (i == 0)
            out.loopCount = GiflibLoopCount(image);
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(file, i, &gcb);
        const GifImageDesc& d = image.ImageDesc;
        const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : file->SColorMap;
        const std::vector<uint8_t> saved = screen;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                if (index == gcb.TransparentColor || d.Left + x >= out.width ||
                    d.Top + y >= out.height)
                    continue;
                uint8_t* p =
                    &screen[(size_t(d.Top + y) * size_t(out.width) + size_t(d.Left + x)) * 4];
                const GifColorType& c = map->Colors[index];
                p[0] = c.Red;
                p[1] = c.Green;
                p[2] = c.Blue;
                p[3] = 255;
            }
        out.screens.push_back(screen);
        out.disposals.push_back(gcb.DisposalMode);
        out.delays.push_back(gcb.DelayTime);
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = d.Top; y < d.Top + d.Height && y < out.height; ++y)
                for (int x = d.Left; x < d.Left + d.Width && x < out.width; ++x)
                    std::memset(&screen[(size_t(y) * size_t(out.width) + size_t(x)) * 4], 0, 4);
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            screen = saved;
        }
    }
    DGifCloseFile(file, nullptr);
    return out;
}

} // namespace gif
