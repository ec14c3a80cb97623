// The scanline reader over libjpeg's decompressor, with the JPEG reader's glue (JpegLibrary.h):
// colour pictures come as libjpeg's RGBA, gray ones as RGBA from libjpeg's own expansion, CMYK
// converted here by the reader's rules (Adobe's inverted samples when its marker says so).
#include "imaging/readers/JpegScanlines.h"

#include "imaging/Limits.h"
#include "imaging/ZepException.h"
#include "imaging/readers/JpegCoefficients.h"
#include "imaging/readers/JpegLibrary.h"
#include "imaging/sources/ByteSource.h"
#include "platform/File.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <jerror.h>
#include <new>
#include <vector>

namespace {
// Context numbers and diagnostic lines of the raise sites.
constexpr uint32_t kContextScanlines = 220;
constexpr uint32_t kLineBadHeader = 20;
constexpr uint32_t kLineOutOfMemory = 21;
constexpr uint32_t kLineNotStarted = 22;
constexpr uint32_t kLineRowMemory = 23;
constexpr uint8_t kMissingGrey = 128;
// The stream's pages read are handed back this often, so that a large photo read once through
// costs no more resident memory than the rows being decoded.
constexpr size_t kReleaseEveryBytes = size_t(16) << 20;
} // namespace

struct CJpegScanlines::Library
{
    jpeg_decompress_struct decompressor;
    JpegErrorManager errors;
    // The progress monitor: libjpeg's record first, then its owner and the scan limit it wraps.
    struct Progress
    {
        jpeg_progress_mgr manager;
        Library* owner;
        void (*scanLimit)(j_common_ptr);
    } progress;
    bool created = false;
    bool started = false;
    bool stopped = false;
    bool cmyk = false;
    std::vector<uint8_t> line; // a CMYK scanline before conversion
    // A picture in several scans decoded at an eighth keeps only what that size reads.
    CJpegCoefficients coefficients;
    // The stream in memory, and how much of it has been handed back (see ReleaseReadPages).
    const uint8_t* stream = nullptr;
    size_t streamBytes = 0;
    size_t released = 0;

    Library()
    {
        std::memset(&decompressor, 0, sizeof decompressor);
        std::memset(&errors, 0, sizeof errors);
        std::memset(&progress, 0, sizeof progress);
    }
    ~Library()
    {
        if (created)
            jpeg_destroy_decompress(&decompressor);
    }

    [[noreturn]] void Raise(uint32_t line) const
    {
        const int code = errors.code;
        if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE)
            RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleJpeg, kContextScanlines, kLineOutOfMemory);
        RaiseError(IDS_ERR_BAD_DATA, kModuleJpeg, kContextScanlines, line);
    }

    // One scanline into row; false when libjpeg failed.
    bool Read(uint8_t* row)
    {
        j_decompress_ptr d = &decompressor;
        return CallLibrary(d, [d, row] {
            JSAMPROW rows[1] = {row};
            jpeg_read_scanlines(d, rows, 1);
        });
    }

    // The stream's pages libjpeg has read past, every kReleaseEveryBytes: only forward, and
    // never the end-of-image marker the source hands over once the data has run out.
    void ReleaseRead()
    {
        const auto next = reinterpret_cast<uintptr_t>(decompressor.src->next_input_byte);
        const auto start = reinterpret_cast<uintptr_t>(stream);
        if (stream == nullptr || next < start || next - start > streamBytes)
            return;
        const size_t consumed = next - start;
        if (consumed < released || consumed - released < kReleaseEveryBytes)
            return;
        ReleaseReadPages(stream + released, consumed - released);
        released = consumed;
    }

    // A failure in the scan: lack of memory passes on, anything else stops the decode.
    void Fail()
    {
        const int code = errors.code;
        if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE)
            Raise(kLineOutOfMemory);
        stopped = true;
    }
};

CJpegScanlines::CJpegScanlines()
    : m_library(std::make_unique<Library>())
{}

CJpegScanlines::~CJpegScanlines() = default;

void CJpegScanlines::Open(CByteSource* source)
{
    Library& l = *m_library;
    j_decompress_ptr d = &l.decompressor;
    InstallJpegErrors(d, &l.errors);
    if (!CallLibrary(d, [d] { jpeg_create_decompress(d); }))
        l.Raise(kLineBadHeader);
    l.created = true;
    InstallScanLimit(d, &l.progress.manager);
    // libjpeg reads the whole of a picture in several scans within jpeg_start_decompress, calling
    // the monitor for each row of blocks: the pages it has read are handed back as it goes.
    l.progress.owner = &l;
    l.progress.scanLimit = l.progress.manager.progress_monitor;
    l.progress.manager.progress_monitor = [](j_common_ptr common) {
        auto* progress = reinterpret_cast<Library::Progress*>(common->progress);
        progress->scanLimit(common);
        progress->owner->ReleaseRead();
    };
    l.stream = source->GetPointer();
    l.streamBytes = source->Remaining();
    if (!CallLibrary(d, [d, source] {
            InstallJpegSource(d, source);
            jpeg_read_header(d, TRUE);
        }))
        l.Raise(kLineBadHeader);
}

uint32_t CJpegScanlines::ImageWidth() const noexcept
{
    return m_library->decompressor.image_width;
}

uint32_t CJpegScanlines::ImageHeight() const noexcept
{
    return m_library->decompressor.image_height;
}

bool CJpegScanlines::SeveralScans() const noexcept
{
    const jpeg_decompress_struct& d = m_library->decompressor;
    return d.progressive_mode || d.comps_in_scan < d.num_components;
}

uint64_t CJpegScanlines::WholeImageBytes() const noexcept
{
    return SeveralScans() ? CJpegCoefficients::HeldBytes(m_library->decompressor) : 0;
}

void CJpegScanlines::ReducedSize(unsigned reduction, uint32_t* width, uint32_t* height)
{
    Library& l = *m_library;
    j_decompress_ptr d = &l.decompressor;
    d->scale_num = 1;
    d->scale_denom = std::max(1u, reduction);
    if (!CallLibrary(d, [d] { jpeg_calc_output_dimensions(d); }))
        l.Raise(kLineBadHeader);
    *width = d->output_width;
    *height = d->output_height;
}

void CJpegScanlines::Start(unsigned reduction, uint64_t maxMemory)
{
    Library& l = *m_library;
    j_decompress_ptr d = &l.decompressor;
    d->scale_num = 1;
    d->scale_denom = std::max(1u, reduction);
    l.cmyk = d->jpeg_color_space == JCS_CMYK || d->jpeg_color_space == JCS_YCCK;
    d->out_color_space = l.cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    // 0 would mean "no limit" to libjpeg.
    d->mem->max_memory_to_use = static_cast<long>(std::clamp<uint64_t>(maxMemory, 1, LONG_MAX));
    if (!CallLibrary(d, [d] { jpeg_calc_output_dimensions(d); }))
        l.Raise(kLineBadHeader);
    if (SeveralScans() && CJpegCoefficients::Serves(*d))
        l.coefficients.Install(d);
    if (!CallLibrary(d, [d] { jpeg_start_decompress(d); }))
        l.Raise(kLineBadHeader);
    try {
        if (l.cmyk)
            l.line.resize(size_t(d->output_width) * 4);
    } catch (const std::bad_alloc&) {
        RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleJpeg, kContextScanlines, kLineRowMemory);
    }
    l.started = true;
}

uint32_t CJpegScanlines::OutputWidth() const noexcept
{
    return m_library->decompressor.output_width;
}

uint32_t CJpegScanlines::OutputHeight() const noexcept
{
    return m_library->decompressor.output_height;
}

void CJpegScanlines::ReadRow(uint8_t* rgba)
{
    Library& l = *m_library;
    if (!l.started)
        RaiseError(IDS_ERR_FAILED, kModuleJpeg, kContextScanlines, kLineNotStarted);
    const size_t width = l.decompressor.output_width;
    if (!l.stopped && !l.Read(l.cmyk ? l.line.data() : rgba))
        l.Fail();
    if (!l.stopped)
        l.ReleaseRead();
    if (l.stopped) {
        // The grey libjpeg itself gives the rows of a stream that ends early.
        std::fill(rgba, rgba + width * 4, kMissingGrey);
        for (size_t x = 0; x < width; ++x)
            rgba[4 * x + 3] = 255;
        return;
    }
    if (!l.cmyk)
        return;
    const bool adobe = l.decompressor.saw_Adobe_marker != 0;
    const uint8_t* in = l.line.data();
    for (size_t x = 0; x < width; ++x, in += 4, rgba += 4) {
        // The JPEG reader's conversion: Adobe writes the samples inverted.
        for (int c = 0; c < 3; ++c)
            rgba[c] = adobe ? static_cast<uint8_t>(in[c] * in[3] / 255)
                            : static_cast<uint8_t>((255 - in[c]) * (255 - in[3]) / 255);
        rgba[3] = 255;
    }
}

void CJpegScanlines::SkipRows(uint32_t count)
{
    Library& l = *m_library;
    if (!l.started)
        RaiseError(IDS_ERR_FAILED, kModuleJpeg, kContextScanlines, kLineNotStarted);
    if (l.stopped || count == 0)
        return;
    j_decompress_ptr d = &l.decompressor;
    if (!CallLibrary(d, [d, count] { jpeg_skip_scanlines(d, count); }))
        l.Fail();
}

bool CJpegScanlines::Incomplete() const noexcept
{
    return m_library->stopped || m_library->errors.dataEnded;
}
