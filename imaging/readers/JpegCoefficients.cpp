// The reduced coefficient store behind libjpeg's virtual block arrays (see JpegCoefficients.h).
#include "imaging/readers/JpegCoefficients.h"

#include <algorithm>
#include <cstring>
#include <jerror.h>
#include <new>

namespace {
constexpr int kBlockCoefficients = DCTSIZE2;

// The rows and columns of a block that libjpeg's 2 x 2 inverse DCT reads: its odd part needs
// 1, 3, 5 and 7, its even part only 0.
constexpr int kTwoByTwoLines[] = {0, 1, 3, 5, 7};

int ScaledBlockSize(const jpeg_component_info& c)
{
#if JPEG_LIB_VERSION >= 70
    return c.DCT_h_scaled_size;
#else
    return c.DCT_scaled_size;
#endif
}

// The coefficients (in natural order) that the component's reduced inverse DCT reads.
std::vector<uint8_t> KeptCoefficients(int scaledSize)
{
    if (scaledSize == 1)
        return {0};
    std::vector<uint8_t> kept;
    for (const int row : kTwoByTwoLines)
        for (const int column : kTwoByTwoLines)
            kept.push_back(static_cast<uint8_t>(row * DCTSIZE + column));
    return kept;
}

uint64_t RoundUp(uint64_t n, uint64_t to)
{
    return to > 0 ? (n + to - 1) / to * to : n;
}
} // namespace

// One component's blocks: the kept coefficients, a mask of the coefficients that are not zero,
// and the rows libjpeg is working on, whole, in scratch.
struct CJpegCoefficients::Array
{
    JDIMENSION blocksPerRow = 0;
    JDIMENSION rows = 0;
    std::vector<uint8_t> kept;
    std::vector<JCOEF> values; // kept.size() a block
    std::vector<uint64_t> nonZero;
    std::vector<JCOEF> scratch; // whole blocks of the rows libjpeg reaches at once
    std::vector<JBLOCKROW> scratchRows;
    JDIMENSION loadedStart = 0;
    JDIMENSION loadedRows = 0;
    bool dirty = false; // the scratch rows were handed over writable

    void Load(JDIMENSION start, JDIMENSION count)
    {
        const size_t k = kept.size();
        for (JDIMENSION r = 0; r < count; ++r) {
            const size_t first = size_t(start + r) * blocksPerRow;
            JBLOCKROW out = scratchRows[r];
            for (JDIMENSION b = 0; b < blocksPerRow; ++b) {
                JCOEF* block = out[b];
                const uint64_t mask = nonZero[first + b];
                // A coefficient that no inverse DCT at this size reads stands as 1 where it is
                // not zero: all a later scan asks of it.
                for (int i = 0; i < kBlockCoefficients; ++i)
                    block[i] = static_cast<JCOEF>((mask >> i) & 1);
                const JCOEF* v = values.data() + (first + b) * k;
                for (size_t i = 0; i < k; ++i)
                    block[kept[i]] = v[i];
            }
        }
        loadedStart = start;
        loadedRows = count;
    }

    void Store()
    {
        const size_t k = kept.size();
        for (JDIMENSION r = 0; r < loadedRows; ++r) {
            const size_t first = size_t(loadedStart + r) * blocksPerRow;
            const JBLOCKROW in = scratchRows[r];
            for (JDIMENSION b = 0; b < blocksPerRow; ++b) {
                const JCOEF* block = in[b];
                uint64_t mask = 0;
                for (int i = 0; i < kBlockCoefficients; ++i)
                    mask |= uint64_t(block[i] != 0) << i;
                nonZero[first + b] = mask;
                JCOEF* v = values.data() + (first + b) * k;
                for (size_t i = 0; i < k; ++i)
                    v[i] = block[kept[i]];
            }
        }
        dirty = false;
    }
};

CJpegCoefficients::CJpegCoefficients() = default;
CJpegCoefficients::~CJpegCoefficients() = default;

bool CJpegCoefficients::Serves(const jpeg_decompress_struct& d)
{
    for (int c = 0; c < d.num_components; ++c) {
        const int size = ScaledBlockSize(d.comp_info[c]);
        if (size != 1 && size != 2)
            return false;
    }
    return d.num_components > 0;
}

uint64_t CJpegCoefficients::HeldBytes(const jpeg_decompress_struct& d)
{
    const bool serves = Serves(d);
    uint64_t bytes = 0;
    for (int c = 0; c < d.num_components; ++c) {
        const jpeg_component_info& info = d.comp_info[c];
        // libjpeg rounds each component's blocks up to whole groups of its sampling factors.
        const uint64_t blocks = RoundUp(info.width_in_blocks, uint64_t(info.h_samp_factor)) *
                                RoundUp(info.height_in_blocks, uint64_t(info.v_samp_factor));
        const uint64_t perBlock =
            serves
                ? KeptCoefficients(ScaledBlockSize(info)).size() * sizeof(JCOEF) + sizeof(uint64_t)
                : sizeof(JBLOCK);
        bytes += blocks * perBlock;
    }
    return bytes;
}

void CJpegCoefficients::Install(j_decompress_ptr d)
{
    d->client_data = this;
    m_realize = d->mem->realize_virt_arrays;
    d->mem->request_virt_barray = Request;
    d->mem->realize_virt_arrays = Realize;
    d->mem->access_virt_barray = Access;
}

jvirt_barray_ptr CJpegCoefficients::Request(j_common_ptr common, int, boolean,
                                            JDIMENSION blocksPerRow, JDIMENSION rows,
                                            JDIMENSION maxAccess)
{
    auto* self = static_cast<CJpegCoefficients*>(common->client_data);
    const auto* d = reinterpret_cast<j_decompress_ptr>(common);
    // libjpeg asks for one array a component, in the components' order.
    const size_t index = self->m_arrays.size();
    if (index >= size_t(d->num_components) || blocksPerRow == 0 || rows == 0)
        ERREXIT(common, JERR_BAD_VIRTUAL_ACCESS);
    bool failed = false;
    try {
        auto array = std::make_unique<Array>();
        array->blocksPerRow = blocksPerRow;
        array->rows = rows;
        array->kept = KeptCoefficients(ScaledBlockSize(d->comp_info[index]));
        const size_t blocks = size_t(blocksPerRow) * rows;
        array->values.assign(blocks * array->kept.size(), 0);
        array->nonZero.assign(blocks, 0);
        // libjpeg may ask to reach more rows at once than the array has.
        const JDIMENSION reach = std::min(maxAccess, rows);
        const size_t rowCoefficients = size_t(blocksPerRow) * kBlockCoefficients;
        array->scratch.resize(size_t(reach) * rowCoefficients);
        for (JDIMENSION r = 0; r < reach; ++r)
            array->scratchRows.push_back(
                reinterpret_cast<JBLOCKROW>(array->scratch.data() + r * rowCoefficients));
        self->m_arrays.push_back(std::move(array));
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (failed)
        ERREXIT1(common, JERR_OUT_OF_MEMORY, 11);
    return reinterpret_cast<jvirt_barray_ptr>(self->m_arrays.back().get());
}

void CJpegCoefficients::Realize(j_common_ptr common)
{
    // The store's arrays are made when asked for; libjpeg's own (of samples) as libjpeg makes them.
    const auto* self = static_cast<CJpegCoefficients*>(common->client_data);
    self->m_realize(common);
}

JBLOCKARRAY CJpegCoefficients::Access(j_common_ptr common, jvirt_barray_ptr handle,
                                      JDIMENSION startRow, JDIMENSION rows, boolean writable)
{
    auto* array = reinterpret_cast<Array*>(handle);
    if (rows > array->scratchRows.size() || startRow > array->rows || rows > array->rows - startRow)
        ERREXIT(common, JERR_BAD_VIRTUAL_ACCESS);
    // libjpeg's own arrays lie whole in memory, and its block smoothing reads a row past those
    // it asks for (two rows ahead, on the second row of blocks): for reading, every row it may
    // reach from the first is loaded.
    const JDIMENSION loaded =
        writable ? rows : std::min(JDIMENSION(array->scratchRows.size()), array->rows - startRow);
    // The rows handed over last stay valid until this call: kept first when they were written.
    if (array->loadedStart != startRow || array->loadedRows != loaded) {
        if (array->dirty)
            array->Store();
        array->Load(startRow, loaded);
    }
    array->dirty = array->dirty || writable;
    return array->scratchRows.data();
}
