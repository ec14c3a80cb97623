// Small JPEG streams made in the tests with libjpeg's compressor, a plain libjpeg decode to
// compare against, and the hand-made segment surgery the reader tests need.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include <jpeglib.h>

struct JpegSpec
{
    int width = 16;
    int height = 16;
    // 1 (gray), 3 (colour), 4 (CMYK), 2 (an unknown two-component space).
    int components = 3;
    int quality = 95;
    bool jfif = true;
    int densityUnit = 0;
    int densityX = 1;
    int densityY = 1;
    bool adobe = false; // the Adobe marker (always on for CMYK unless cleared here)
    bool progressive = false;
    // Every component sampled 1x1 (otherwise libjpeg's default 2x2 chroma).
    bool fullChroma = false;
    std::vector<jpeg_scan_info> scans; // a scan script of our own, empty for the default
    // The samples of pixel (x, y), components bytes. Default: a smooth gradient.
    std::function<void(int x, int y, uint8_t* samples)> pixel;
};

std::vector<uint8_t> EncodeJpeg(const JpegSpec& recipe);

// What plain libjpeg gives for a stream: its default output colour space at scale 1/denom.
struct JpegPlainDecode
{
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<uint8_t> samples; // rows packed
    const uint8_t* At(int x, int y) const
    {
        return samples.data() + (static_cast<size_t>(y) * width + x) * components;
    }
};
JpegPlainDecode DecodeJpegPlain(const std::vector<uint8_t>& jpeg, unsigned denom = 1,
                                bool quick = false);

// The stream as a Motion-JPEG frame: every DHT segment removed and an APP0 "AVI1" segment put
// right after the start of image.
std::vector<uint8_t> ToMotionJpeg(const std::vector<uint8_t>& jpeg);

// Offset of the first marker FF <code> in the stream, or -1.
long FindMarker(const std::vector<uint8_t>& jpeg, uint8_t code);
