// Every picture format known here, by content; the one list for the readers, the app and the
// import. Some are recognised without a reader of this library: PNG and WebP are read by the
// import's own decoders, and a video clip is recognised only by the import's container probe,
// never by the signature table.
#pragma once

#include <cstdint>

enum ImageFormat : int32_t
{
    FormatUnknown = 0,
    FormatBmp = 1,
    FormatJpeg = 2,
    FormatGif = 3,
    FormatPng = 4,
    FormatTiff = 5,
    FormatEps = 6,
    FormatPict = 7,
    FormatPcx = 8,
    FormatPgm = 9,
    FormatWebp = 10,
    FormatVideo = 11, // a clip in a container libavformat's probe recognises
};

// The name of an ImageFormat code ("GIF", "BMP", "JPEG", "WebP", "video"...; "unknown" for any
// other).
const char* FormatName(int32_t format) noexcept;
