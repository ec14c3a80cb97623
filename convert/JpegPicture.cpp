// JPEG input through the image library's scanline reader: decoded at a reduced size when the
// sink allows it (libjpeg's DCT scaling, far faster than decoding every pixel and as good a
// reduction) and handed over row by row, so that only the size it is decoded at counts: a photo
// whose full size is past the pixel limit is still imported when an eighth of it is within. A
// picture that its EXIF orientation turns is put together whole at the decoded size first. At
// 1/d libjpeg makes ceil(w / d) x ceil(h / d) pixels, the last row and column covering what is
// left of the picture; the fitting scales such a canvas by exactly 1/d. A JPEG whose data ends
// early (or whose scan is damaged) keeps the rows libjpeg makes of it, with a warning.
#include "convert/ConvertError.h"
#include "convert/ExifOrientation.h"
#include "convert/PictureDecoder.h"
#include "imaging/readers/JpegScanlines.h"
#include "imaging/sources/ByteSource.h"
#include "platform/StringTable.h"

#include <vector>

namespace {
// The largest supported reduction not above the one allowed that keeps both sides whole.
int ChooseReduction(int allowed, uint32_t width, uint32_t height)
{
    int d = 1;
    for (const int candidate : {2, 4, 8})
        if (candidate <= allowed && width / unsigned(candidate) >= 1 &&
            height / unsigned(candidate) >= 1)
            d = candidate;
    return d;
}

// What libjpeg allocates besides a progressive picture's coefficients: its rows and tables, a few
// megabytes for the widest picture at the sizes the import decodes at.
constexpr uint64_t kLibjpegRowBytes = 16ull << 20;

// A picture in several scans is held whole, as its coefficients, while it decodes (at an eighth,
// only those an eighth reads): refused in words that say so when they pass the canvas limit.
void CheckWholeImageLimit(const CJpegScanlines& jpeg, const ImportLimits& limits)
{
    const uint64_t bytes = jpeg.WholeImageBytes();
    if (bytes <= limits.maxCanvasBytes)
        return;
    const uint64_t pixels = uint64_t(jpeg.ImageWidth()) * jpeg.ImageHeight();
    // The pixels such a JPEG may have, at this one's colour sampling.
    const uint64_t most = uint64_t(double(limits.maxCanvasBytes) / double(bytes) * double(pixels));
    RaiseConvertError(
        FormatString("the JPEG is too large to import: it is progressive (stored in several "
                     "scans), so all of its %ux%u pixels are held while it decodes, %llu MiB, "
                     "and the limit is %llu MiB (about %llu million pixels for this JPEG); a "
                     "baseline JPEG imports at any size within the pixel limit",
                     jpeg.ImageWidth(), jpeg.ImageHeight(),
                     static_cast<unsigned long long>(bytes >> 20),
                     static_cast<unsigned long long>(limits.maxCanvasBytes >> 20),
                     static_cast<unsigned long long>(most / 1000000)),
        ImportProblem::TooLarge);
}

// Of a still handed over row by row, only once the rows have gone: the sink keeps it for the
// picture as a whole.
void WarnWhenIncomplete(const CJpegScanlines& jpeg, CFrameSink& sink)
{
    if (jpeg.Incomplete())
        sink.Warning("the JPEG data ends early or is damaged: what is missing shows grey");
}

class CJpegRows final : public CRowSource
{
public:
    explicit CJpegRows(CJpegScanlines* jpeg)
        : m_jpeg(jpeg)
        , m_row(size_t(jpeg->OutputWidth()) * 4)
    {}

    const uint8_t* NextRow() override
    {
        m_jpeg->ReadRow(m_row.data());
        return m_row.data();
    }
    void SkipRow() override { m_jpeg->SkipRows(1); }

private:
    CJpegScanlines* m_jpeg;
    std::vector<uint8_t> m_row;
};
} // namespace

void DecodeJpegPicture(const uint8_t* data, size_t size, const ImportLimits& limits,
                       CFrameSink& sink)
{
    if (size > kMaxPictureBytes)
        RaiseConvertError(kLargerThanSourceText, ImportProblem::TooLarge);
    CMemorySource source;
    source.Open(data, static_cast<uint32_t>(size));
    CJpegScanlines jpeg;
    jpeg.Open(&source);
    const uint32_t width = jpeg.ImageWidth();
    const uint32_t height = jpeg.ImageHeight();
    if (width == 0 || height == 0)
        CheckCanvasLimits(width, height, 1, limits); // says the picture has no pixels
    const int orientation = ReadExifOrientation(data, size);
    const bool swap = OrientationSwapsAxes(orientation);
    const PictureHeader header =
        StillHeader(FormatJpeg, static_cast<int32_t>(swap ? height : width),
                    static_cast<int32_t>(swap ? width : height));
    const int d = ChooseReduction(sink.Begin(header), width, height);
    uint32_t decodedWidth = 0;
    uint32_t decodedHeight = 0;
    jpeg.ReducedSize(unsigned(d), &decodedWidth, &decodedHeight);
    if (orientation > 1)
        CheckCanvasLimits(decodedWidth, decodedHeight, 1, limits);
    else
        CheckStillLimits(decodedWidth, decodedHeight, limits);
    CheckWholeImageLimit(jpeg, limits);
    // libjpeg's own buffers (all the coefficients of a progressive picture decoded larger than an
    // eighth) within one canvas, and its rows beside them.
    jpeg.Start(unsigned(d), limits.maxCanvasBytes + kLibjpegRowBytes);
    CJpegRows rows(&jpeg);
    const auto w = static_cast<int32_t>(jpeg.OutputWidth());
    const auto h = static_cast<int32_t>(jpeg.OutputHeight());
    if (orientation <= 1) {
        sink.Still(w, h, rows, limits);
        WarnWhenIncomplete(jpeg, sink);
        return;
    }
    const RgbaImage stored = ReadAllRows(rows, w, h);
    WarnWhenIncomplete(jpeg, sink);
    sink.Frame(ApplyOrientation(stored, orientation), 0);
}
