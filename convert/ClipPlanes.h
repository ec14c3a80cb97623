// A video frame's planes averaged in blocks before they are converted to RGBA: a clip fitted to a
// template's size reads its 1080p frames at a half or a quarter of their size, so the colour
// conversion and the fitting touch a fraction of the pixels, and a chroma plane stored at half
// the size needs no interpolation at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// One plane of 8-bit samples: width x height, each row stride bytes after the one before.
struct SamplePlane
{
    const uint8_t* data = nullptr;
    ptrdiff_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Averages a plane in blocks of 2^shiftX x 2^shiftY samples (each shift 0 to 3) into out:
// ceil(width / 2^shiftX) x ceil(height / 2^shiftY) samples, each the rounded mean of its block, in
// rows outStride bytes apart. A block at the right or bottom edge averages the samples it has.
// sums is the caller's scratch, kept from call to call.
void AveragePlaneBlocks(const SamplePlane& plane, int shiftX, int shiftY, uint8_t* out,
                        ptrdiff_t outStride, std::vector<uint16_t>* sums);

// The planes of a planar YUV frame (with alpha where it has one) reduced by 2^shift along both
// axes, each plane averaged in blocks of 2^shift x 2^shift: the frame keeps its layout, its chroma
// planes as many times smaller than its luma as before (libswscale converts 4:2:0 several times
// faster than 4:4:4). Reduces a width x height frame to ceil(width / 2^shift) x
// ceil(height / 2^shift). The planes are kept from frame to frame.
class CPlaneReducer
{
public:
    struct Layout
    {
        int planes = 3;       // 3: Y, U, V; 4: with alpha after them
        int chromaShiftX = 1; // the chroma planes' width: the luma's >> this, rounded up
        int chromaShiftY = 1;
    };

    // planes holds layout.planes planes of a width x height frame, the luma first, each of the
    // size the layout gives it; shift is 1 to 3.
    void Reduce(const std::array<SamplePlane, 4>& planes, const Layout& layout, int shift);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    // Plane i of the reduced frame, Stride(i) bytes a row; null past the planes it has.
    const uint8_t* Plane(int i) const
    {
        return m_planes[size_t(i)].empty() ? nullptr : m_planes[size_t(i)].data();
    }
    int Stride(int i) const { return m_strides[size_t(i)]; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::array<std::vector<uint8_t>, 4> m_planes;
    std::array<int, 4> m_strides{};
    std::vector<uint16_t> m_sums;
};
