// Reading the import's source picture small: a sink that scales each frame as it arrives.
#include "app/SourcePicture.h"

#include "convert/ConvertError.h"
#include "convert/ImportLimits.h"
#include "convert/PictureDecoder.h"
#include "convert/VideoClip.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// The size of a width x height picture fitted inside maxW x maxH, proportions kept, never
// enlarged, at least 1 x 1.
void FitInside(int32_t width, int32_t height, int32_t maxW, int32_t maxH, int32_t* w, int32_t* h)
{
    const double scale =
        std::min({1.0, double(maxW) / double(width), double(maxH) / double(height)});
    *w = std::max<int32_t>(1, int32_t(double(width) * scale + 0.5));
    *h = std::max<int32_t>(1, int32_t(double(height) * scale + 0.5));
}

// Nearest neighbour: a thumbnail shows what is there, it need not be smooth.
PreviewImage Shrink(const RgbaImage& canvas, int32_t maxW, int32_t maxH, int32_t delay)
{
    PreviewImage out;
    out.delay = delay;
    FitInside(canvas.width, canvas.height, maxW, maxH, &out.width, &out.height);
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    for (int32_t y = 0; y < out.height; ++y) {
        const uint8_t* row = canvas.Row(int32_t(int64_t(y) * canvas.height / out.height));
        uint8_t* to = out.rgba.data() + size_t(y) * size_t(out.width) * 4;
        for (int32_t x = 0; x < out.width; ++x)
            std::memcpy(to + size_t(x) * 4, row + size_t(int64_t(x) * canvas.width / out.width) * 4,
                        4);
    }
    return out;
}

class CSourceSink final : public CFrameSink
{
public:
    CSourceSink(SourcePicture* picture, const std::function<bool()>& stop)
        : m_picture(picture)
        , m_stop(stop)
    {}

    int Begin(const PictureHeader& header) override
    {
        m_picture->width = header.width;
        m_picture->height = header.height;
        m_picture->frameCount = header.frameCount;
        // A JPEG decoded at an eighth of its size is still larger than the view.
        int reduction = 1;
        while (reduction < 8 && header.width / (reduction * 2) >= kSourceViewWidth &&
               header.height / (reduction * 2) >= kSourceViewHeight)
            reduction *= 2;
        return reduction;
    }

    void Frame(const RgbaImage& canvas, int32_t delay) override
    {
        if (m_stop && m_stop())
            RaiseConvertError("cancelled", ImportProblem::Cancelled);
        m_picture->delays.push_back(delay);
        if (m_picture->delays.size() == 1)
            m_picture->view = Shrink(canvas, kSourceViewWidth, kSourceViewHeight, delay);
        if (m_picture->thumbnails.size() < size_t(kMaxThumbnails))
            m_picture->thumbnails.push_back(
                Shrink(canvas, kThumbnailWidth, kThumbnailHeight, delay));
    }

    // A clip's decoder between frames it does not keep (seeking, a frame rate above the one
    // taken): a chance to stop.
    void Working() override
    {
        if (m_stop && m_stop())
            RaiseConvertError("cancelled", ImportProblem::Cancelled);
    }

    // A still's rows: only those the view shows are kept, never the whole picture.
    void Still(int32_t width, int32_t height, CRowSource& rows, const ImportLimits&) override
    {
        RgbaImage view;
        FitInside(width, height, kSourceViewWidth, kSourceViewHeight, &view.width, &view.height);
        view.pixels.resize(view.RowBytes() * size_t(view.height));
        int32_t next = 0; // the next output row
        for (int32_t y = 0; y < height && next < view.height; ++y) {
            if (int32_t(int64_t(next) * height / view.height) != y) {
                rows.SkipRow();
                continue;
            }
            const uint8_t* row = rows.NextRow();
            while (next < view.height && int32_t(int64_t(next) * height / view.height) == y) {
                uint8_t* to = view.Row(next++);
                for (int32_t x = 0; x < view.width; ++x)
                    std::memcpy(to + size_t(x) * 4,
                                row + size_t(int64_t(x) * width / view.width) * 4, 4);
            }
        }
        Frame(view, 0);
    }

    // An interlaced still's passes: each pixel the view shows is taken from the pass that holds
    // it, the same pixel the rows would give.
    void StillInPasses(int32_t width, int32_t height, CPassSource& rows,
                       const ImportLimits&) override
    {
        RgbaImage view;
        FitInside(width, height, kSourceViewWidth, kSourceViewHeight, &view.width, &view.height);
        view.pixels.resize(view.RowBytes() * size_t(view.height));
        PassRow row;
        while (rows.NextRow(&row)) {
            // The view rows that show picture row y: from the first at or past it, while they do.
            int32_t next = int32_t((int64_t(row.y) * view.height + height - 1) / height);
            for (; next < view.height && int32_t(int64_t(next) * height / view.height) == row.y;
                 ++next) {
                uint8_t* to = view.Row(next);
                for (int32_t x = 0; x < view.width; ++x) {
                    const int64_t from = int64_t(x) * width / view.width - row.x0;
                    if (from >= 0 && from % row.xStep == 0 && from / row.xStep < row.count)
                        std::memcpy(to + size_t(x) * 4, row.pixels + size_t(from / row.xStep) * 4,
                                    4);
                }
            }
        }
        Frame(view, 0);
    }

private:
    SourcePicture* m_picture;
    const std::function<bool()>& m_stop;
};

} // namespace

SourcePicture ReadSourcePicture(const std::vector<uint8_t>& bytes,
                                const std::function<bool()>& stop, const ClipRange& range)
{
    SourcePicture picture;
    CSourceSink sink(&picture, stop);
    try {
        if (DetectPictureFormat(bytes.data(), bytes.size()) == FormatVideo) {
            const ClipInfo info = ReadClipInfo(bytes.data(), bytes.size());
            picture.clip = true;
            picture.clipSeconds = info.ok ? info.seconds : 0.0;
        }
        DecodePicture(bytes.data(), bytes.size(), kImportLimits, sink, range);
        picture.ok = !picture.delays.empty();
        // An animation's header may count frames it could not decode.
        picture.frameCount = int32_t(picture.delays.size());
    } catch (CException* e) {
        const ExceptionPtr owner(e);
        picture.reason = DescribeFailure(e).reason;
    } catch (const std::bad_alloc&) {
        picture.reason = "out of memory";
    }
    if (!picture.ok) {
        picture.view = PreviewImage();
        picture.thumbnails.clear();
    }
    return picture;
}

CSourceReader::CSourceReader(const std::vector<uint8_t>& bytes,
                             std::function<void(SourcePicture)> done, const ClipRange& range)
{
    m_thread = std::thread([this, &bytes, range, done = std::move(done)] {
        SourcePicture picture = ReadSourcePicture(
            bytes, [this] { return m_stop.load(); }, range);
        if (!m_stop)
            done(std::move(picture));
    });
}

CSourceReader::~CSourceReader()
{
    m_stop = true;
    m_thread.join();
}
