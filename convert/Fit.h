// Fitting a picture to the platform's size: where the picture lands (fill, fit or stretch, after
// an optional crop of the source) and the resampling that puts it there.
//
// Resampling works in linear light on premultiplied alpha, so that a reduction neither darkens
// fine detail nor bleeds the colour of transparent pixels into their neighbours, with a
// separable Lanczos-3 filter whose support widens by the reduction factor (each output pixel
// then averages the whole area it covers). The filter is our own: Debian's candidates either
// resample in the stored gamma (pixman, stb_image_resize 1.x by default), want the whole
// picture converted to float first, or bring a general imaging stack for one function; ours
// converts a source row to linear light once and keeps only the rows a frame needs.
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

// The plan for a width x height picture, its region (the crop, or the whole picture; it must lie
// inside the picture) and an output size. Fill covers the output with the middle of the region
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

// Resamples canvases of one size by one plan. The source rectangle is given in the picture's
// pixels; a canvas of another size (a JPEG decoded at a reduced size) is scaled to it.
//
// A large reduction first averages whole blocks of source pixels (in linear light, an exact
// area average), leaving the Lanczos filter a reduction of three to six: the result is as good
// and the work follows the picture's size rather than its size times the reduction.
//
// The rows one resampling works through are kept from call to call, so an animation's frames
// allocate them once: a resampler serves one thread at a time. A copy has the same weights and
// rows of its own, for another thread.
class CResampler
{
public:
    CResampler(const FitPlan& plan, int32_t pictureWidth, int32_t pictureHeight,
               int32_t canvasWidth, int32_t canvasHeight, const Background& background);

    RgbaImage Resample(const RgbaImage& canvas);
    // The same pixels, the output's rows shared out in bands among up to threads threads (the
    // calling one among them). Each band filters across the source rows it reads, so a few rows
    // at the bands' edges are filtered twice.
    RgbaImage Resample(const RgbaImage& canvas, unsigned threads) const;
    // The canvas pixels one resampling reads: its work, to weigh against starting threads.
    uint64_t SourcePixels() const;
    // Whether this resampler was made for a canvas of this size.
    bool ForCanvas(const RgbaImage& canvas) const
    {
        return canvas.width == m_canvasWidth && canvas.height == m_canvasHeight;
    }

private:
    // Rows of linear, premultiplied RGBA floats: the horizontally filtered rows the vertical
    // pass reads (a ring of as many as one output row reads, source row r in place r % size),
    // one source row's sums and its averaged columns, one output row. Every element is written
    // before it is read.
    struct Scratch
    {
        std::vector<float> across;
        std::vector<const float*> rows; // the filtered rows one output row reads, in order
        std::vector<float> sums;
        std::vector<float> linear;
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
    // The averaged source row `row` (of shrunk rows), linear and premultiplied, over the shrunk
    // columns the horizontal filter reads.
    void ShrunkRow(const RgbaImage& canvas, int32_t row, float* sums, float* out) const;
    void FilterAcross(const float* linear, float* out) const;
    void FilterDown(size_t j, const float* const* rows, float* sum) const;
    void EncodeRow(const float* sum, uint8_t* out) const;
    // The output as it is where no source lands: background or transparent.
    RgbaImage BlankOutput() const;
    bool Fits(const RgbaImage& canvas) const; // of its size, with a destination to fill
    // Output rows [from, to) of dest (counted from its top).
    void ResampleRows(const RgbaImage& canvas, size_t from, size_t to, Scratch* scratch,
                      RgbaImage* out) const;

    FitPlan m_plan;
    int32_t m_canvasWidth;
    int32_t m_canvasHeight;
    int32_t m_shrinkX = 1; // source pixels averaged into one before filtering
    int32_t m_shrinkY = 1;
    Background m_background;
    Axis m_x;
    Axis m_y;
    Scratch m_scratch;
};
