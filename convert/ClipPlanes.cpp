// Block averages of a frame's planes: the rows of a block summed column by column, then the
// columns of each block, with the width of a block fixed at compile time so that the loops run
// many samples at a time.
#include "convert/ClipPlanes.h"

#include <algorithm>
#include <cstring>

namespace {
// Samples kept beyond each reduced plane's last row.
constexpr size_t kReadSlack = 64;

int32_t CeilShift(int32_t value, int shift)
{
    return static_cast<int32_t>((int64_t(value) + (int64_t(1) << shift) - 1) >> shift);
}

// One output row from the column sums of rows rows: the blocks that have all their columns, then
// the one at the right edge that may have fewer.
template <int ShiftX>
void AverageColumns(const uint16_t* sums, int32_t width, int32_t rows, int shiftY, uint8_t* out)
{
    constexpr int32_t kBlock = 1 << ShiftX;
    const int32_t whole = width >> ShiftX;
    if (rows == (1 << shiftY)) {
        // Every block's count is a power of two: a shift, rounded half up.
        const int shift = ShiftX + shiftY;
        const uint32_t half = (uint32_t(1) << shift) >> 1;
        for (int32_t x = 0; x < whole; ++x) {
            uint32_t sum = 0;
            for (int32_t k = 0; k < kBlock; ++k)
                sum += sums[size_t(x) * kBlock + size_t(k)];
            out[x] = static_cast<uint8_t>((sum + half) >> shift);
        }
    } else {
        const uint32_t count = uint32_t(kBlock) * uint32_t(rows);
        for (int32_t x = 0; x < whole; ++x) {
            uint32_t sum = 0;
            for (int32_t k = 0; k < kBlock; ++k)
                sum += sums[size_t(x) * kBlock + size_t(k)];
            out[x] = static_cast<uint8_t>((sum + count / 2) / count);
        }
    }
    const int32_t left = width - (whole << ShiftX);
    if (left > 0) {
        uint32_t sum = 0;
        for (int32_t k = 0; k < left; ++k)
            sum += sums[size_t(whole) * kBlock + size_t(k)];
        const uint32_t count = uint32_t(left) * uint32_t(rows);
        out[whole] = static_cast<uint8_t>((sum + count / 2) / count);
    }
}
} // namespace

void AveragePlaneBlocks(const SamplePlane& plane, int shiftX, int shiftY, uint8_t* out,
                        ptrdiff_t outStride, std::vector<uint16_t>* sums)
{
    const int32_t width = plane.width;
    const int32_t outHeight = CeilShift(plane.height, shiftY);
    if (shiftX == 0 && shiftY == 0) {
        for (int32_t y = 0; y < plane.height; ++y)
            std::memcpy(out + y * outStride, plane.data + y * plane.stride, size_t(width));
        return;
    }
    sums->resize(size_t(width));
    uint16_t* sum = sums->data();
    for (int32_t oy = 0; oy < outHeight; ++oy) {
        const int32_t y0 = oy << shiftY;
        const int32_t rows = std::min(int32_t(1) << shiftY, plane.height - y0);
        const uint8_t* row = plane.data + y0 * plane.stride;
        for (int32_t x = 0; x < width; ++x)
            sum[x] = row[x];
        for (int32_t r = 1; r < rows; ++r) {
            row += plane.stride;
            for (int32_t x = 0; x < width; ++x)
                sum[x] = static_cast<uint16_t>(sum[x] + row[x]);
        }
        uint8_t* o = out + oy * outStride;
        switch (shiftX) {
        case 0:
            AverageColumns<0>(sum, width, rows, shiftY, o);
            break;
        case 1:
            AverageColumns<1>(sum, width, rows, shiftY, o);
            break;
        case 2:
            AverageColumns<2>(sum, width, rows, shiftY, o);
            break;
        default:
            AverageColumns<3>(sum, width, rows, shiftY, o);
            break;
        }
    }
}

void CPlaneReducer::Reduce(const std::array<SamplePlane, 4>& planes, const Layout& layout,
                           int shift)
{
    m_width = CeilShift(planes[0].width, shift);
    m_height = CeilShift(planes[0].height, shift);
    for (int i = 0; i < 4; ++i) {
        std::vector<uint8_t>& to = m_planes[size_t(i)];
        m_strides[size_t(i)] = 0;
        if (i >= layout.planes) {
            to.clear();
            continue;
        }
        const bool chroma = i == 1 || i == 2;
        const int32_t width = CeilShift(m_width, chroma ? layout.chromaShiftX : 0);
        const int32_t height = CeilShift(m_height, chroma ? layout.chromaShiftY : 0);
        // Held to the samples the reduced size reads, so that no plane writes past its rows; one
        // smaller than its layout says leaves the rest zero, not what the frame before left.
        SamplePlane plane = planes[size_t(i)];
        plane.width = std::min<int32_t>(plane.width, width << shift);
        plane.height = std::min<int32_t>(plane.height, height << shift);
        // libswscale reads whole groups of samples: the last row's run past its end stays
        // inside the block.
        to.assign(size_t(width) * size_t(height) + kReadSlack, 0);
        m_strides[size_t(i)] = width;
        AveragePlaneBlocks(plane, shift, shift, to.data(), width, &m_sums);
    }
}
