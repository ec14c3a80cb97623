// Fitting a picture to the platform's size: where the picture lands (fill, fit or stretch, after
// an optional crop of the source) and the resampling that puts it there.
//
// Resampling works on premultiplied alpha, so that the colour of transparent pixels does not
// bleed into their neighbours, in working values between the stored ones and linear light (a
// blend of the two: a reduction darkens fine detail less than in the stored values, and an
// enlarged edge keeps its place better than in linear light), with a
// separable Lanczos-3 filter whose support widens by the reduction factor (each output pixel
// then averages the whole area it covers). The filter is our own: Debian's candidates either
// resample in the stored gamma (pixman, stb_image_resize 1.x by default), want the whole
// picture converted to float first, or bring a general imaging stack for one function; ours
// converts a source row to working values once and keeps only the rows a frame needs.
#pragma once

#include "convert/Canvas.h"
#include "platform/Rect.h"

#include <cstdint>
#include <vector>

enum class FitMode
{
    Fill,    // scale to cover the platform's size, crop the overflow evenly on both sides
    Fit,     // scale to lie inside it, the rest background
    Stretch, // scale each axis on its own
};

struct CropRect
{
    int64_t x = 0;
    int64_t y = 0;
    int64_t w = 0;
    int64_t h = 0;
};

inline bool operator==(const CropRect& a, const CropRect& b) noexcept
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
inline bool operator!=(const CropRect& a, const CropRect& b) noexcept
{
    return !(a == b);
}

// Where the source goes: the source rectangle (in the picture's pixels, fractional) maps onto
// dest (in output pixels); the output outside dest is background.
struct FitPlan
{
    int32_t outWidth = 0;
    int32_t outHeight = 0;
    double srcX = 0;
    double srcY = 0;
    double srcW = 0;
    double srcH = 0;
    RECT dest{0, 0, 0, 0};
};

// The plan for a region of a width x height picture (the crop, or the whole picture; the caller
// has checked that it lies inside the picture, so the plan reads only the region) and an output
// size. Fill covers the output with the middle of the region
// (its overflow cut evenly, to the fraction of a pixel); fit scales the region to whole pixels
// and centres it on whole pixels.
FitPlan PlanFit(int32_t width, int32_t height, const CropRect& region, int32_t outWidth,
                int32_t outHeight, FitMode mode);

// The output colour outside the picture and beneath its transparent parts.
struct Background
{
    bool transparent = true;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// The resampler's working values: how far they lie from the stored values toward linear light.
enum class WorkingLight
{
    Balanced,   // near half way: most pictures, whose colour reduction costs more than the blend
    NearStored, // a tenth of the way: pictures whose colours the reduction keeps nearly exactly
};

// The working light for a picture, judged from its first canvas: NearStored for a grey picture
// (every opaque pixel grey, so its fitted frames hold at most 256 colours) and for a drawing of
// flat colours (at least two in three pairs of neighbouring opaque pixels alike); Balanced for
// the rest. Reads a sample of the rows of a large canvas.
WorkingLight ChooseWorkingLight(const RgbaImage& canvas);
// The same judged from height rows of width RGBA pixels, packed.
WorkingLight ChooseWorkingLight(const uint8_t* pixels, int32_t width, int32_t height);

// Resamples canvases of one size by one plan. The source rectangle is given in the picture's
// pixels; a canvas of another size (a JPEG decoded at a reduced size) is scaled to it.
//
// A large reduction first averages whole blocks of source pixels (in working values, an exact
// area average), leaving the Lanczos filter a reduction of three to six: the result is as good
// and the work follows the picture's size rather than its size times the reduction.
//
// The rows one resampling works through are kept from call to call, so an animation's frames
// allocate them once: a resampler serves one thread at a time. A copy has the same weights and
// rows of its own, for another thread.
class CResampler
{
    friend class CRowFitter;
    friend class CBlockFitter;

public:
    CResampler(const FitPlan& plan, int32_t pictureWidth, int32_t pictureHeight,
               int32_t canvasWidth, int32_t canvasHeight, const Background& background,
               WorkingLight light = WorkingLight::Balanced);

    RgbaImage Resample(const RgbaImage& canvas);
    // The same pixels, the output's rows shared out in bands among up to threads threads (the
    // calling one among them). Each band filters across the source rows it reads, so a few rows
    // at the bands' edges are filtered twice.
    RgbaImage Resample(const RgbaImage& canvas, unsigned threads) const;
    // The canvas pixels one resampling reads: its work, to weigh against starting threads.
    uint64_t SourcePixels() const;
    // Whether this resampler was made for a canvas of this size.
    bool ForCanvas(const RgbaImage& canvas) const { return ForCanvas(canvas.width, canvas.height); }
    bool ForCanvas(int32_t width, int32_t height) const
    {
        return width == m_canvasWidth && height == m_canvasHeight;
    }
    // The output pixels that read some canvas pixel of changed (in canvas pixels): where a
    // canvas that differs from another only inside changed is fitted differently. Empty when
    // none reads it.
    RECT OutputReading(const RECT& changed) const;
    // Whether canvas row y is read at all (rows above and below the source rectangle are not).
    bool ReadsRow(int32_t y) const;
    // The pixels Resample gives inside region (in output pixels), worked out there alone; the
    // rest of the output blank.
    RgbaImage Resample(const RgbaImage& canvas, const RECT& region);
    // The same pixels inside region written into *out, an output of this resampler kept from
    // call to call (made blank first when it is not of the output's size); the rest left as it
    // is, so that fitting parts of many frames allocates and clears nothing.
    void ResampleInto(const RgbaImage& canvas, const RECT& region, RgbaImage* out);
    // The canvas pixels that the output pixels inside region read (empty when none there reads
    // the canvas).
    RECT CanvasReading(const RECT& region) const;
    // ResampleInto from a part of a canvas of this resampler's size: part holds the canvas's
    // pixels from column firstColumn and row firstRow on, at least those CanvasReading gives for
    // region. Nothing is written when it does not.
    void ResampleInto(const RgbaImage& part, int32_t firstColumn, int32_t firstRow,
                      const RECT& region, RgbaImage* out);

private:
    // Rows of premultiplied RGBA floats in working values: the horizontally filtered rows the
    // vertical pass reads (a ring of as many as one output row reads, source row r in place r %
    // size), one source row's sums and its averaged columns, one output row. Every element is
    // written before it is read.
    struct Scratch
    {
        int32_t ring = 1;
        std::vector<float> across;
        std::vector<const float*> rows; // the filtered rows one output row reads, in order
        std::vector<float> sums;
        std::vector<float> working;
        std::vector<float> sum;
    };

    // For each output pixel of one axis: the first source pixel and its weights.
    struct Axis
    {
        std::vector<int32_t> first;
        std::vector<int32_t> count;
        std::vector<float> weights; // count[i] weights from offset[i]
        std::vector<size_t> offset;
    };
    static Axis BuildAxis(double start, double length, int32_t outLength, int32_t sourceLength);
    // A run of the destination's columns, [from, to) counted from its left: the ones worked out.
    // Every step below works on the columns of the run alone, and on the shrunk columns they
    // read, each in the same order as for the whole row, so a pixel is the same either way.
    struct Columns
    {
        size_t from = 0;
        size_t to = 0;
    };
    Columns AllColumns() const { return Columns{0, m_x.first.size()}; }
    // The averaged source row `row` (of shrunk rows), in working values and premultiplied, over the
    // shrunk columns the horizontal filter reads for the run.
    // canvas holds the pixels from column firstColumn and row firstRow on.
    void ShrunkRow(const RgbaImage& canvas, int32_t firstColumn, int32_t firstRow, int32_t row,
                   Columns run, float* sums, float* out) const;
    // Adds one canvas row's pixels, in working values and premultiplied, to the sums of the shrunk
    // columns read (starting them afresh when first); averages sums of shrunk row `row` into out.
    // row holds the canvas row's pixels from column firstColumn on.
    void AddToColumns(const uint8_t* row, int32_t firstColumn, bool first, Columns run,
                      float* sums) const;
    void AverageColumns(int32_t row, Columns run, const float* sums, float* out) const;
    bool Averages() const; // whether blocks of more than one pixel are averaged
    size_t ShrunkColumns() const;
    void FilterAcross(const float* working, Columns run, float* out) const;
    void FilterDown(size_t j, const float* const* rows, Columns run, float* sum) const;
    void EncodeRow(const float* sum, Columns run, uint8_t* out) const;
    // The output as it is where no source lands: background or transparent.
    RgbaImage BlankOutput() const;
    bool Fits(const RgbaImage& canvas) const; // of its size, with a destination to fill
    // Sizes scratch for output rows [from, to) of dest; returns the ring's length in rows.
    int32_t PrepareScratch(size_t from, size_t to, Scratch* scratch) const;
    float* RingRow(Scratch* scratch, int32_t row) const; // shrunk row's place in the ring
    // Output row j of dest from the filtered rows in the ring.
    void OutputRow(size_t j, Columns run, Scratch* scratch, RgbaImage* out) const;
    // Filters shrunk row `row` (averaged, in working values) across into the ring, then makes every
    // output row from *nextOutput on whose run of filtered rows is then complete. The rows come in
    // order, from the first one the filter reads.
    void TakeShrunkRow(int32_t row, const float* working, Scratch* scratch, size_t* nextOutput,
                       RgbaImage* out) const;
    // Output rows [from, to) of dest (counted from its top), the run's columns of them.
    void ResampleRows(const RgbaImage& canvas, int32_t firstColumn, int32_t firstRow, size_t from,
                      size_t to, Columns run, Scratch* scratch, RgbaImage* out) const;

    FitPlan m_plan;
    int32_t m_canvasWidth;
    int32_t m_canvasHeight;
    int32_t m_shrinkX = 1; // source pixels averaged into one before filtering
    int32_t m_shrinkY = 1;
    Background m_background;
    WorkingLight m_light;
    Axis m_x;
    Axis m_y;
    Scratch m_scratch;
};

// Fits one canvas handed over a row at a time, top to bottom, keeping only the rows the filter
// still reads (a ring of filtered rows and one block's sums): a still picture of any size is
// fitted in the memory of a few of its rows instead of the whole canvas. The pixels are those
// CResampler::Resample gives for the whole canvas. Holds a reference to the resampler, which
// must outlive it; output rows whose source rows never came stay as the blank output.
class CRowFitter
{
public:
    explicit CRowFitter(const CResampler& resampler);

    // The next canvas row (canvasWidth RGBA pixels), from row 0 on; each row once.
    void AddRow(const uint8_t* row);
    // Passes over the next canvas row, one that Reads says is not read.
    void SkipRow() { ++m_nextRow; }
    // Whether canvas row y is read at all: rows above and below the source rectangle are not,
    // and a decoder may skip making them.
    bool Reads(int32_t y) const;
    // The fitted output, once the rows have been added.
    RgbaImage Finish();

private:
    const CResampler& m_resampler;
    CResampler::Scratch m_scratch;
    RgbaImage m_out;
    bool m_fits = false;
    int32_t m_nextRow = 0;
    size_t m_nextOutput = 0;
};

// Fits one canvas whose pixels come in any order, a run of a row at a time (an interlaced
// picture's passes). Each pixel the filter reads is added into the sum of the averaged block it
// falls in; the sums of every block the filter reads are kept until the last pixel has come, and
// Finish filters them as CRowFitter filters its rows. The blocks are few whatever the canvas's
// size (a reduction past six averages blocks, so that at most about six of them stand for an
// output pixel along each axis): a few megabytes at the platforms' sizes. The pixels are those
// CResampler::Resample gives for the whole canvas but for rounding, the sums being added in
// another order. Holds a reference to the resampler, which must outlive it; output rows whose
// source rows never came stay as the blank output.
class CBlockFitter
{
public:
    explicit CBlockFitter(const CResampler& resampler);

    // Whether canvas row y is read at all.
    bool Reads(int32_t y) const { return m_resampler.ReadsRow(y); }
    // count pixels (RGBA) of canvas row y, at columns x0, x0 + step, x0 + 2 step...; each pixel
    // once in all.
    void AddPixels(int32_t y, int32_t x0, int32_t step, int32_t count, const uint8_t* pixels);
    // The fitted output, once the pixels have been added.
    RgbaImage Finish();

private:
    const CResampler& m_resampler;
    bool m_fits = false;
    int32_t m_firstRow = 0;    // the first shrunk row read
    int32_t m_rows = 0;        // shrunk rows read
    size_t m_columns = 0;      // shrunk columns read
    std::vector<float> m_sums; // m_rows x m_columns blocks' premultiplied sums in working values
};
