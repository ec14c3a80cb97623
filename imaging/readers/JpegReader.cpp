// The JPEG reader over libjpeg's decompressor: describing the image and decoding it into a
// surface (straight, reduced by libjpeg's DCT scaling, or cropped and resampled by nearest
// neighbour). The library glue (errors, source manager, the call guard) is in JpegLibrary.cpp.
//
// Decisions about malformed streams: anything libjpeg refuses before the image is described fails
// Open with IDS_ERR_BAD_DATA. Warnings take libjpeg's standard course: they are counted and the
// decode goes on. Data that runs out ends as libjpeg's own sources end it, with an end-of-image
// marker and a warning, so a stream cut in its scan gives every row libjpeg can make of it, as
// djpeg does. A fatal error once decoding has started leaves a partial picture (rows never
// produced keep the surface's initial content). The picture-size limit and the scan limit bound
// the work a short hostile stream can ask for.
#include "imaging/readers/JpegReader.h"

#include "imaging/Limits.h"
#include "imaging/ZepException.h"
#include "imaging/sources/ByteSource.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <jerror.h>
#include <new>
#include <vector>

namespace {

// Context numbers of the raise sites.
constexpr uint32_t kContextLibrary = 42;
constexpr uint32_t kContextState = 176;
constexpr uint32_t kContextDecode = 202;
// Diagnostic line numbers of the raise sites.
constexpr uint32_t kLineLibraryOutOfMemory = 51;
constexpr uint32_t kLineLibraryBadData = 53;
constexpr uint32_t kLineInfoNotOpen = 183;
constexpr uint32_t kLineDecodeNotOpen = 202;
constexpr uint32_t kLineWrongSurfaceDepth = 211;
constexpr uint32_t kLinePictureTooLarge = 236;
constexpr uint32_t kLineScanlineTooLong = 240;
constexpr uint32_t kLineScanlineMemory = 246;

constexpr int kDensityDotsPerInch = 1;
constexpr int kDensityDotsPerCentimetre = 2;

// How a decoded sample becomes a surface pixel.
enum class PixelLayout
{
    Gray,      // one component into a 1-byte surface
    Bgr,       // libjpeg already delivers blue, green, red
    Reversed,  // the first three components reversed (red, green, blue -> blue, green, red)
    CmykAdobe, // inverted CMYK as Adobe writes it
    Cmyk,      // plain CMYK
    FirstOnly, // fewer than three components but no gray ramp: the first one as a gray level
};

PixelLayout LayoutFor(const jpeg_decompress_struct& decompressor, int32_t bytesPerPixel)
{
    const int components = decompressor.output_components;
    if (bytesPerPixel == 1)
        return PixelLayout::Gray;
    if (decompressor.out_color_space == JCS_EXT_BGR)
        return PixelLayout::Bgr;
    if (decompressor.out_color_space == JCS_CMYK && components == 4)
        return decompressor.saw_Adobe_marker ? PixelLayout::CmykAdobe : PixelLayout::Cmyk;
    return components >= 3 ? PixelLayout::Reversed : PixelLayout::FirstOnly;
}

void ConvertPixels(PixelLayout layout, int components, const uint8_t* line, uint8_t* out,
                   const uint32_t* columns, size_t count)
{
    const size_t k = static_cast<size_t>(components);
    for (size_t x = 0; x < count; ++x) {
        const uint8_t* in = line + k * columns[x];
        switch (layout) {
        case PixelLayout::Gray:
            out[x] = in[0];
            continue;
        case PixelLayout::Bgr:
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            break;
        case PixelLayout::Reversed:
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            break;
        case PixelLayout::CmykAdobe:
            out[0] = static_cast<uint8_t>(in[2] * in[3] / 255);
            out[1] = static_cast<uint8_t>(in[1] * in[3] / 255);
            out[2] = static_cast<uint8_t>(in[0] * in[3] / 255);
            break;
        case PixelLayout::Cmyk:
            out[0] = static_cast<uint8_t>((255 - in[2]) * (255 - in[3]) / 255);
            out[1] = static_cast<uint8_t>((255 - in[1]) * (255 - in[3]) / 255);
            out[2] = static_cast<uint8_t>((255 - in[0]) * (255 - in[3]) / 255);
            break;
        case PixelLayout::FirstOnly:
            out[0] = out[1] = out[2] = in[0];
            break;
        }
        out += 3;
    }
}

} // namespace

// One decode's scratch: a scanline as libjpeg delivers it and, for each surface column, the
// scanline column it shows.
struct CJpegReader::Scanlines
{
    PixelLayout layout;
    int components;
    std::vector<uint8_t> line;
    std::vector<uint32_t> columns;
};

CJpegReader::CJpegReader()
{
    std::memset(&m_decompressor, 0, sizeof m_decompressor);
    std::memset(&m_errorManager, 0, sizeof m_errorManager);
    std::memset(&m_progress, 0, sizeof m_progress);
}

template <class Work> void CJpegReader::RunLibrary(Work work)
{
    if (!CallLibrary(&m_decompressor, work))
        RaiseLibraryError();
}

void CJpegReader::RaiseLibraryError() const
{
    const int code = m_errorManager.code;
    // Running out of the memory budget shows as "no backing store": libjpeg would have
    // swapped the coefficient buffer to disk.
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE)
        RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleJpeg, kContextLibrary, kLineLibraryOutOfMemory);
    RaiseError(IDS_ERR_BAD_DATA, kModuleJpeg, kContextLibrary, kLineLibraryBadData);
}

void CJpegReader::Open(CByteSource* source, ImageInfo* info)
{
    Close();
    m_incomplete = false;
    j_decompress_ptr d = &m_decompressor;
    InstallJpegErrors(d, &m_errorManager);
    m_created = true;
    RunLibrary([d] { jpeg_create_decompress(d); });
    InstallScanLimit(d, &m_progress);
    RunLibrary([d, source] {
        InstallJpegSource(d, source);
        jpeg_read_header(d, TRUE);
    });
    if (info != nullptr)
        FillImageInfo(info);
}

void CJpegReader::FillImageInfo(ImageInfo* info) const
{
    const bool gray = m_decompressor.out_color_space == JCS_GRAYSCALE;
    info->format = FormatJpeg;
    info->width = static_cast<int32_t>(m_decompressor.image_width);
    info->height = static_cast<int32_t>(m_decompressor.image_height);
    info->background = 0xFFFFFFFFu;
    info->bitsPerPixel = gray ? 8 : 24;
    info->grayscale = gray ? 1 : 0;
    info->frameCount = 1;
    info->reserved = 1;
    info->palette.count = 0;
    const int32_t densityX = m_decompressor.X_density;
    const int32_t densityY = m_decompressor.Y_density;
    if (m_decompressor.density_unit == kDensityDotsPerInch) {
        info->resolutionX = densityX;
        info->resolutionY = densityY;
    } else if (m_decompressor.density_unit == kDensityDotsPerCentimetre) {
        // Dots per centimetre to dots per inch, rounded to the nearest, halves up.
        info->resolutionX = (densityX * 254 + 50) / 100;
        info->resolutionY = (densityY * 254 + 50) / 100;
    }
}

void CJpegReader::GetFrameInfo(CByteSource*, FrameInfo* frame, int)
{
    if (!m_created)
        RaiseError(IDS_ERR_FAILED, kModuleJpeg, kContextState, kLineInfoNotOpen);
    frame->interlaced = 0;
    frame->userInput = 0;
    frame->delay = 0;
    frame->disposal = 0;
    SetRect(&frame->rect, 0, 0, static_cast<int32_t>(m_decompressor.image_width),
            static_cast<int32_t>(m_decompressor.image_height));
    frame->wantMask = 0;
    frame->bytesPerPixel = m_decompressor.out_color_space == JCS_GRAYSCALE ? 1 : 3;
}

void CJpegReader::DecodeFrame(CByteSource*, FrameInfo* frame, int, int quick)
{
    if (!m_created)
        RaiseError(IDS_ERR_FAILED, kModuleJpeg, kContextState, kLineDecodeNotOpen);
    RECT crop;
    if (!IntersectRect(&crop, &frame->rect, &frame->region))
        return;
    if (frame->surfaceWidth <= 0 || frame->surfaceHeight <= 0 || frame->bits == nullptr)
        return;
    OffsetRect(&crop, -frame->rect.left, -frame->rect.top);
    const Crop imageCrop{crop.left, crop.top, RectWidth(crop), RectHeight(crop)};
    try {
        DecodeCrop(frame, imageCrop, quick);
    } catch (CException* e) {
        ExceptionPtr owner(e);
        const auto* zep = dynamic_cast<const CZEPException*>(e);
        // A damaged stream keeps what was decoded; everything else, lack of memory included,
        // is the caller's to handle.
        if (zep != nullptr && zep->GetCode() == IDS_ERR_BAD_DATA) {
            m_incomplete = true;
            return;
        }
        throw owner.release();
    }
}

void CJpegReader::DecodeCrop(FrameInfo* frame, Crop crop, int quick)
{
    const bool gray = m_decompressor.out_color_space == JCS_GRAYSCALE;
    const int32_t bytesPerPixel = gray ? 1 : 3;
    if (frame->bytesPerPixel != bytesPerPixel)
        RaiseError(IDS_ERR_BAD_ARGUMENT, kModuleJpeg, kContextDecode, kLineWrongSurfaceDepth);
    if (gray && frame->palette != nullptr) {
        frame->palette->version = kPaletteVersion;
        frame->palette->count = 256;
        for (int i = 0; i < 256; ++i)
            frame->palette->entries[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                                          static_cast<uint8_t>(i), 0};
    }
    int64_t imageWidth = m_decompressor.image_width;
    int64_t imageHeight = m_decompressor.image_height;
    StartDecode(*frame, quick, &crop, &imageWidth, &imageHeight);

    Scanlines lines;
    lines.components = m_decompressor.output_components;
    lines.layout = LayoutFor(m_decompressor, bytesPerPixel);
    const uint64_t lineBytes =
        static_cast<uint64_t>(lines.components) * m_decompressor.output_width;
    if (lineBytes > GetDecodeLimits().maxSurfaceBytes)
        RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleJpeg, kContextDecode, kLineScanlineTooLong);
    const int64_t dstW = frame->surfaceWidth;
    try {
        lines.line.resize(static_cast<size_t>(lineBytes));
        lines.columns.resize(static_cast<size_t>(dstW));
    } catch (const std::bad_alloc&) {
        RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleJpeg, kContextDecode, kLineScanlineMemory);
    }
    for (int64_t x = 0; x < dstW; ++x)
        lines.columns[static_cast<size_t>(x)] =
            static_cast<uint32_t>(crop.x + x * crop.width / dstW);
    const bool direct = crop.height == frame->surfaceHeight &&
                        frame->surfaceHeight == imageHeight && crop.width == dstW &&
                        dstW == imageWidth;
    PlaceScanlines(frame, crop, direct, &lines);
}

void CJpegReader::StartDecode(const FrameInfo& frame, int quick, Crop* crop, int64_t* imageWidth,
                              int64_t* imageHeight)
{
    if (quick != 0) {
        m_decompressor.dct_method = JDCT_ISLOW;
        m_decompressor.do_fancy_upsampling = FALSE;
        m_decompressor.do_block_smoothing = FALSE;
    }
    if (static_cast<uint64_t>(*imageWidth) * static_cast<uint64_t>(*imageHeight) >
        GetDecodeLimits().maxImagePixels)
        RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleJpeg, kContextLibrary, kLinePictureTooLarge);
    ChooseReduction(frame, crop, imageWidth, imageHeight);
    // Colour output comes as blue, green, red straight from libjpeg: the same samples as its
    // red, green, blue, without a second pass over every row.
    if (m_decompressor.out_color_space == JCS_RGB)
        m_decompressor.out_color_space = JCS_EXT_BGR;
    SetMemoryBudget(frame);
    j_decompress_ptr d = &m_decompressor;
    RunLibrary([d] { jpeg_start_decompress(d); });
}

void CJpegReader::ChooseReduction(const FrameInfo& frame, Crop* crop, int64_t* imageWidth,
                                  int64_t* imageHeight)
{
    const int64_t dstW = frame.surfaceWidth;
    const int64_t dstH = frame.surfaceHeight;
    // Reduced decoding only when the crop is the whole image: libjpeg scales the whole picture,
    // and a crop of a reduced picture would have to be mapped back through its rounding.
    const bool whole = crop->width == *imageWidth && crop->height == *imageHeight;
    if (!whole || crop->height <= dstH || crop->width <= dstW)
        return;
    int64_t d = std::min(crop->width / dstW, crop->height / dstH);
    // A surface of exactly the size libjpeg makes at 1/2, 1/4 or 1/8 (it rounds up, so the last
    // row and column cover what is left of the picture) takes that reduction.
    for (const int64_t exact : {2, 4, 8})
        if (exact > d && (crop->width + exact - 1) / exact == dstW &&
            (crop->height + exact - 1) / exact == dstH)
            d = exact;
    m_decompressor.scale_num = 1;
    m_decompressor.scale_denom = static_cast<unsigned>(d);
    if (d <= 1)
        return;
    j_decompress_ptr decompressor = &m_decompressor;
    RunLibrary([decompressor] { jpeg_calc_output_dimensions(decompressor); });
    // libjpeg picks the smallest scale it supports that is not below 1/d, so the reduced
    // picture is never smaller than the surface.
    *imageWidth = m_decompressor.output_width;
    *imageHeight = m_decompressor.output_height;
    crop->width = *imageWidth;
    crop->height = *imageHeight;
}

void CJpegReader::SetMemoryBudget(const FrameInfo& frame)
{
    // JPEG has one frame, so what is left of the decode budget is the limit less this surface.
    const uint64_t surfaceBytes =
        (static_cast<uint64_t>(frame.surfaceWidth) + static_cast<uint64_t>(frame.rowPad)) *
        static_cast<uint64_t>(frame.surfaceHeight) * static_cast<uint64_t>(frame.bytesPerPixel);
    const uint64_t limit = GetDecodeLimits().maxDecodeBytes;
    uint64_t remaining = limit > surfaceBytes ? limit - surfaceBytes : 1;
    // 0 would mean "no limit" to libjpeg.
    remaining = std::max<uint64_t>(1, std::min<uint64_t>(remaining, LONG_MAX));
    m_decompressor.mem->max_memory_to_use = static_cast<long>(remaining);
}

// Surface row y shows scanline crop.y + y * crop.height / surfaceHeight. Scanlines above the
// crop and between the rows wanted are read past; those after the last one wanted are never
// read.
void CJpegReader::PlaceScanlines(FrameInfo* frame, const Crop& crop, bool direct, Scanlines* lines)
{
    const int64_t dstW = frame->surfaceWidth;
    const int64_t dstH = frame->surfaceHeight;
    const int32_t bytesPerPixel = frame->bytesPerPixel;
    const size_t stride = static_cast<size_t>(dstW + frame->rowPad) * bytesPerPixel;
    const size_t rowBytes = static_cast<size_t>(dstW) * bytesPerPixel;
    const bool inPlace =
        direct && (lines->layout == PixelLayout::Gray || lines->layout == PixelLayout::Bgr);
    uint8_t* const line = lines->line.data();

    SkipScanlines(static_cast<JDIMENSION>(crop.y), line);
    int64_t previous = -1;
    for (int64_t y = 0; y < dstH; ++y) {
        uint8_t* out = frame->bits + stride * static_cast<size_t>(y);
        const int64_t wanted = crop.y + y * crop.height / dstH;
        if (wanted == previous) {
            // One scanline serves several surface rows: decode it once, copy its row.
            std::memcpy(out, out - stride, rowBytes);
            continue;
        }
        SkipScanlines(static_cast<JDIMENSION>(wanted - m_decompressor.output_scanline), line);
        if (inPlace) {
            ReadScanline(out);
        } else {
            ReadScanline(line);
            ConvertPixels(lines->layout, lines->components, line, out, lines->columns.data(),
                          static_cast<size_t>(dstW));
        }
        previous = wanted;
    }
}

void CJpegReader::ReadScanline(uint8_t* row)
{
    j_decompress_ptr d = &m_decompressor;
    RunLibrary([d, row] {
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(d, rows, 1);
    });
}

void CJpegReader::SkipScanlines(JDIMENSION count, uint8_t* row)
{
    for (JDIMENSION i = 0; i < count; ++i)
        ReadScanline(row);
}

void CJpegReader::Close()
{
    if (m_created)
        jpeg_destroy_decompress(&m_decompressor);
    m_created = false;
    std::memset(&m_decompressor, 0, sizeof m_decompressor);
}
