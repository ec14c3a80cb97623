// The drawn inputs: a flat-colour cartoon with transparency (frames that restore the previous
// picture or clear to transparent), a smooth gradient animation (each frame a ramp of its own 256
// colours), a logo PNG with soft alpha, a very wide landscape and
// a 12-megapixel photo enlarged from a corpus photo with grain added.
#include "Inputs.h"

#include "Picture.h"
#include "Quality.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace importbench {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A repeatable pseudo-random value in [0, 1) for integer coordinates.
double Hash(int32_t x, int32_t y, uint32_t seed)
{
    // Negative coordinates convert to large unsigned values and the products wrap modulo 2^32,
    // both well defined, so a given x, y and seed give the same value on every run.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The low 24 bits divided by 2^24 give at most 0xFFFFFF / 0x1000000, so the result never
    // reaches 1.
    return double((h ^ (h >> 16)) & 0xFFFFFF) / double(0x1000000);
}

// Smooth value noise of a few octaves, about 0..1.
double Noise(double x, double y, uint32_t seed)
{
    double sum = 0, amplitude = 0.5;
    for (int octave = 0; octave < 5; ++octave) {
        const int32_t ix = int32_t(std::floor(x)), iy = int32_t(std::floor(y));
        const double fx = x - ix, fy = y - iy;
        // The weights 3f² - 2f³ have zero slope at 0 and 1, so neighbouring lattice cells join
        // without a visible crease.
        const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const double top = Hash(ix, iy, seed) * (1 - sx) + Hash(ix + 1, iy, seed) * sx;
        const double bottom = Hash(ix, iy + 1, seed) * (1 - sx) + Hash(ix + 1, iy + 1, seed) * sx;
        sum += amplitude * (top * (1 - sy) + bottom * sy);
        // Each octave is a little over twice as fine and half as strong as the one before, and the
        // changed seed gives it lattice values of its own.
        x *= 2.03;
        y *= 2.03;
        amplitude /= 2;
        seed += 17;
    }
    // Dividing by the sum of the weights brings the result back to 0..1. After five octaves
    // amplitude is 1/64, so the divisor is 1 - 2/64 = 31/32, which equals 1/2 + 1/4 + 1/8 + 1/16 +
    // 1/32.
    return sum / (1 - 2 * amplitude);
}

// Clamps before scaling, so colour sums that overshoot 0..1 saturate instead of wrapping in the
// cast. Halves round up: 0.5 gives 127.5 and so 128.
uint8_t ToByte(double v)
{
    return uint8_t(std::lround(std::min(std::max(v, 0.0), 1.0) * 255));
}

// Stores straight, not premultiplied, RGBA from values in 0..1. There is no bounds check: x and y
// must lie inside the frame.
void SetPixel(Frame& frame, int32_t x, int32_t y, double r, double g, double b, double a)
{
    uint8_t* px = &frame.rgba[(size_t(y) * frame.width + x) * 4];
    px[0] = ToByte(r);
    px[1] = ToByte(g);
    px[2] = ToByte(b);
    px[3] = ToByte(a);
}

// All bytes start at zero, alpha included, so a caller must write alpha for every pixel that is to
// be visible.
Frame BlankFrame(int32_t width, int32_t height)
{
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.rgba.assign(size_t(width) * height * 4, 0);
    return frame;
}

// The cartoon's palette: index 0 is the transparent one.
enum CartoonColour : uint8_t
{
    kClear,
    kInk,
    kGrass,
    kDarkGrass,
    kSun,
    kWall,
    kRoof,
    kBall,
    kShine,
    kBird,
};
// Entries are 0xRRGGBB in the order of CartoonColour, whose values index this table, so the two
// must change together. The magenta at index 0 is the transparent entry.
const std::vector<uint32_t> kCartoonPalette = {0xFF00FF, 0x1A1A1A, 0x4CAF50, 0x2E7D32, 0xFFD54F,
                                               0xD7B98E, 0xC62828, 0xE53935, 0xFFFFFF, 0x37474F};

constexpr int32_t kCartoonWidth = 360;
constexpr int32_t kCartoonHeight = 270;

// Draws the full-canvas first picture. Pixels that match no shape keep kClear, so the sky stays
// transparent. Disposal 1 leaves the picture in place for the smaller frames that follow.
IndexedFrame CartoonScenery()
{
    IndexedFrame frame;
    frame.width = kCartoonWidth;
    frame.height = kCartoonHeight;
    frame.palette = kCartoonPalette;
    frame.transparentIndex = kClear;
    frame.disposal = 1;
    frame.delayCs = 8;
    frame.indices.assign(size_t(frame.width) * frame.height, kClear);
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x) {
            uint8_t& index = frame.indices[size_t(y) * frame.width + x];
            const double sun = std::hypot(x - 300.0, y - 50.0);
            // The ground line waves within 6 rows of 215. It is tested before the house, so the
            // wall ends exactly on it. The roof widens from one pixel at (85, 95) to 53 either
            // side at row 139, a little past the wall's columns 40 to 129.
            const int32_t ground = 215 + int32_t(6 * std::sin(x / 23.0));
            if (sun < 28)
                index = sun > 25 ? kInk : kSun;
            else if (y >= ground)
                index = (y == ground || (x / 9 + y / 7) % 5 == 0) ? kDarkGrass : kGrass;
            else if (x >= 40 && x < 130 && y >= 140 && y < ground)
                index = (x == 40 || x == 129 || y == 140) ? kInk : kWall;
            else if (y >= 95 && y < 140 && std::abs(x - 85) <= (y - 95) * 55 / 45)
                index = kRoof;
        }
    return frame;
}

// Draws only the square around the ball. Disposal 3 brings back the picture beneath it when the
// next frame comes, so the scenery need not be drawn again.
IndexedFrame CartoonBall(int step)
{
    constexpr int32_t kRadius = 24;
    const double t = step / 15.0;
    const int32_t cx = 150 + int32_t(std::lround(170 * t)) - 20;
    // The absolute sine makes two bounces as t goes from 0 to 1, with cy between 40 and 190. Step
    // 1 gives cx = 150 + 11 - 20 = 141 and cy = 190 - 61 = 129. At cy = 190 the lowest row is 214,
    // just above the mean ground line, and the square stays on the canvas throughout.
    const int32_t cy = 190 - int32_t(std::lround(150 * std::fabs(std::sin(kPi * 2 * t))));
    IndexedFrame frame;
    frame.left = cx - kRadius;
    frame.top = cy - kRadius;
    // The odd size, 49, gives the ball a true centre pixel at index 24.
    frame.width = frame.height = 2 * kRadius + 1;
    frame.palette = kCartoonPalette;
    frame.transparentIndex = kClear;
    frame.disposal = 3;
    frame.delayCs = 8;
    frame.indices.assign(size_t(frame.width) * frame.height, kClear);
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x) {
            const double d = std::hypot(x - kRadius, y - kRadius);
            // The highlight is centred 9 pixels up and left of the middle. It reaches about 18.7
            // pixels from the centre, so the ink rim, which starts beyond 21, does not cut it.
            const double shine = std::hypot(x - kRadius + 9, y - kRadius + 9);
            uint8_t& index = frame.indices[size_t(y) * frame.width + x];
            if (d <= kRadius)
                index = d > kRadius - 3 ? kInk : shine < 6 ? kShine : kBall;
        }
    return frame;
}

// A bird in the empty sky, cleared to transparent when the next frame comes.
IndexedFrame CartoonBird(int step)
{
    IndexedFrame frame;
    // WriteCartoon asks for steps 4, 8 and 12, which put the left edge at 76, 132 and 188. There,
    // in rows 30 to 49, the bird meets neither roof nor sun, so disposal 2 erases no scenery.
    frame.left = 20 + step * 14;
    frame.top = 30;
    frame.width = 40;
    frame.height = 20;
    frame.palette = kCartoonPalette;
    frame.transparentIndex = kClear;
    frame.disposal = 2;
    frame.delayCs = 8;
    frame.indices.assign(size_t(frame.width) * frame.height, kClear);
    const int flap = step % 2 ? 6 : -6;
    for (int32_t x = 0; x < frame.width; ++x) {
        // The wings slope linearly from row 10 in the middle: with flap at -6, x = 0 gives row 4
        // and x = 20 gives row 10, a V drawn three pixels thick.
        const int32_t y = 10 + (flap * std::abs(x - 20)) / 20;
        for (int32_t dy = 0; dy < 3; ++dy)
            frame.indices[size_t(std::clamp(y + dy, 0, 19)) * frame.width + x] = kBird;
    }
    return frame;
}

void WriteCartoon(const std::string& path)
{
    // The scenery must come first, because the ball and bird frames cover only small rectangles
    // and build on it.
    std::vector<IndexedFrame> frames = {CartoonScenery()};
    for (int step = 1; step < 16; ++step)
        frames.push_back(step % 4 == 0 ? CartoonBird(step) : CartoonBall(step));
    WriteGif(path, kCartoonWidth, kCartoonHeight, frames);
}

// A colour ramp that cycles through the hues, shifted a little each frame.
uint32_t RampColour(double s, int step)
{
    // One ramp spans 0.9 of the hue circle, so its two ends differ. A step moves it by a twelfth,
    // so the 12 frames of WriteGradient go once round.
    const double phase = s * 0.9 + step / 12.0;
    // The wave stays within 0.05..0.95, so ToByte never clips a channel and the ramp has no flat
    // stretches at the extremes.
    const double r = 0.5 + 0.45 * std::cos(2 * kPi * phase);
    const double g = 0.5 + 0.45 * std::cos(2 * kPi * (phase + 1.0 / 3));
    const double b = 0.5 + 0.45 * std::cos(2 * kPi * (phase + 2.0 / 3));
    return uint32_t(ToByte(r)) << 16 | uint32_t(ToByte(g)) << 8 | ToByte(b);
}

// Each frame is a linear ramp of its own 256 colours along a turning direction, so the source has
// no dithering of its own, while the frames together hold far more colours than one palette.
void WriteGradient(const std::string& path)
{
    constexpr int32_t kWidth = 320, kHeight = 300;
    // No pixel lies farther than this from the centre, so the projection below stays within plus
    // or minus halfDiagonal, s within 0..1 and the index within 0..255 without a clamp. In frame
    // 0, x = 0 gives s = 0.5 - 0.5 * 160 / 219.3 = 0.135, index 34.
    const double halfDiagonal = std::hypot(kWidth, kHeight) / 2;
    std::vector<IndexedFrame> frames;
    for (int step = 0; step < 12; ++step) {
        IndexedFrame frame;
        frame.width = kWidth;
        frame.height = kHeight;
        frame.delayCs = 10;
        frame.disposal = 1;
        for (int i = 0; i < 256; ++i)
            frame.palette.push_back(RampColour(i / 255.0, step));
        // The direction turns by 7.5 degrees a frame, from 0 to 82.5.
        const double angle = kPi * step / 24;
        frame.indices.resize(size_t(kWidth) * kHeight);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const double along =
                    (x - kWidth / 2.0) * std::cos(angle) + (y - kHeight / 2.0) * std::sin(angle);
                const double s = 0.5 + 0.5 * along / halfDiagonal;
                frame.indices[size_t(y) * kWidth + x] = uint8_t(std::lround(s * 255));
            }
        frames.push_back(frame);
    }
    WriteGif(path, kWidth, kHeight, frames);
}

// How much of a pixel a shape covers, from its signed distance (inside negative).
double Coverage(double distance)
{
    // The edge is one pixel wide: a distance of -0.5 or less gives 1, 0 gives 0.5, and 0.5 or more
    // gives 0.
    return std::min(std::max(0.5 - distance, 0.0), 1.0);
}

void WriteLogo(const std::string& path)
{
    constexpr int32_t kSize = 480;
    Frame logo = BlankFrame(kSize, kSize);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x) {
            const double d = std::hypot(x - 230.0, y - 230.0) - 180;
            const double shadowD = std::hypot(x - 250.0, y - 255.0) - 180;
            // Full strength, 0.35, under the whole shifted circle, then an exponential fade: 14
            // pixels outside it about 0.13 is left.
            const double shadow = 0.35 * std::exp(-std::max(shadowD, 0.0) / 14.0);
            const double disc = Coverage(d);
            // A band 10 pixels wide around radius 158, since d + 22 is zero 22 pixels inside the
            // disc's edge.
            const double ring = Coverage(std::fabs(d + 22) - 5);
            // The sum of the axis distances grows by √2 per pixel across a slanted edge, so the
            // division turns it into the pixel distance Coverage expects.
            const double diamond =
                Coverage((std::fabs(x - 230.0) + std::fabs(y - 230.0) - 95) / 1.4142);
            const double shade = 0.35 + 0.6 * (y / double(kSize));
            double r = 0.1, g = 0.35 * shade + 0.2, b = shade;
            r = r * (1 - ring) + ring;
            g = g * (1 - ring) + ring;
            b = b * (1 - ring) + ring;
            r = r * (1 - diamond) + 1.0 * diamond;
            g = g * (1 - diamond) + 0.55 * diamond;
            b = b * (1 - diamond) + 0.1 * diamond;
            // The disc over its shadow, straight alpha.
            const double a = disc + shadow * (1 - disc);
            // The shadow is black and adds only alpha, so the colour is weighted by disc and
            // divided by a to make it straight. With disc 0.5 and shadow 0.35, a is 0.675 and the
            // colour is scaled by 0.74. The test also guards the division.
            if (a > 0)
                SetPixel(logo, x, y, r * disc / a, g * disc / a, b * disc / a, a);
        }
    WritePng(path, logo);
}

void WritePanorama(const std::string& path)
{
    constexpr int32_t kWidth = 2400, kHeight = 400;
    Frame panorama = BlankFrame(kWidth, kHeight);
    for (int32_t x = 0; x < kWidth; ++x) {
        // The ridge stays between rows 40 and 300, so the divisor kHeight - ridge below is at
        // least 100 and the lake, from row 331, always lies under it.
        const double ridge = 170 + 60 * std::sin(x / 210.0) + 35 * std::sin(x / 67.0 + 1) +
                             70 * (Noise(x / 90.0, 0.5, 3) - 0.5);
        for (int32_t y = 0; y < kHeight; ++y) {
            const double sky = y / 260.0;
            double r = 0.25 + 0.6 * sky, g = 0.45 + 0.45 * sky, b = 0.85 + 0.1 * sky;
            if (y > ridge) {
                const double texture = Noise(x / 6.0, y / 6.0, 11);
                const double depth = (y - ridge) / (kHeight - ridge);
                // Snow is limited to the 18 rows under the ridge, and the texture threshold breaks
                // it into patches.
                const bool snow = y < ridge + 18 && texture > 0.45;
                r = snow ? 0.95 : 0.25 + 0.3 * texture - 0.1 * depth;
                g = snow ? 0.96 : 0.3 + 0.35 * texture + 0.1 * depth;
                b = snow ? 1.0 : 0.2 + 0.15 * texture;
            }
            if (y > 330) { // a lake with ripples in the foreground
                // The noise shifts the phase by up to 4 radians, which bends the otherwise
                // straight horizontal ripples.
                const double ripple = 0.5 + 0.5 * std::sin(y * 1.7 + 4 * Noise(x / 25.0, y, 5));
                r = 0.15 + 0.1 * ripple;
                g = 0.3 + 0.15 * ripple;
                b = 0.5 + 0.2 * ripple;
            }
            SetPixel(panorama, x, y, r, g, b, 1.0);
        }
    }
    WriteJpeg(path, panorama, 90);
}

// A phone-sized photo: a corpus photo enlarged to 4000 x 3000 with a little sensor grain.
void WriteLargePhoto(const std::string& path, const std::string& photoPath)
{
    constexpr int32_t kWidth = 4000, kHeight = 3000;
    // Needs a picture with at least one frame; only the first is used.
    const Frame photo = ReadPicture(photoPath).frames.front();
    std::vector<float> source(photo.rgba.begin(), photo.rgba.end());
    // Four float channels at 4000 x 3000 take 192 MB while this function runs.
    const std::vector<float> large =
        ResampleLanczos3(source, photo.width, photo.height, 4,
                         FillWindow(photo.width, photo.height, kWidth, kHeight), kWidth, kHeight);
    Frame frame = BlankFrame(kWidth, kHeight);
    for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) {
        // The grain is at most 4 levels either way and the same for all three channels, so it
        // changes brightness, not hue. ToByte then clamps it together with any Lanczos overshoot.
        const double grain = (Hash(int32_t(i % kWidth), int32_t(i / kWidth), 7) - 0.5) * 8;
        for (int c = 0; c < 3; ++c)
            frame.rgba[i * 4 + c] = ToByte((large[i * 4 + c] + grain) / 255.0);
        frame.rgba[i * 4 + 3] = 255;
    }
    WriteJpeg(path, frame, 90);
}

// True for anything stat can reach, directories included.
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

} // namespace

std::vector<BenchInput> PrepareInputs(const std::string& corpusDir, const std::string& workDir)
{
    // Creates only the last directory of the path; if it is already there, nothing changes.
    mkdir(workDir.c_str(), 0755);
    const std::string photo = corpusDir + "/exif-samples/jpg/gps/DSCN0010.jpg";
    std::vector<BenchInput> inputs = {
        {"photo.jpg", "photo 640x480 (corpus)", photo},
        {"portrait.jpg", "photo 450x600 (corpus)",
         corpusDir + "/exif-samples/jpg/orientation/portrait_1.jpg"},
        {"photo-12mp.jpg", "photo 4000x3000 (drawn)", workDir + "/photo-12mp.jpg"},
        {"cartoon.gif", "flat cartoon, transparency, 16 frames", workDir + "/cartoon.gif"},
        {"gradient.gif", "smooth gradient, 12 frames", workDir + "/gradient.gif"},
        {"logo.png", "PNG with soft alpha 480x480", workDir + "/logo.png"},
        {"panorama.jpg", "very wide 2400x400", workDir + "/panorama.jpg"},
        {"waves.gif", "wide animation 268x86 (corpus)", corpusDir + "/libnsgif/data/waves.gif"},
        {"moon_impact.gif", "animation 116x100 (corpus)",
         corpusDir + "/image-rs-gif/gif-crate/samples/moon_impact.gif"},
        {"fire.gif", "tiny animation 30x60 (corpus)", corpusDir + "/giflib-pic/pic/fire.gif"},
    };
    WriteCartoon(workDir + "/cartoon.gif");
    WriteGradient(workDir + "/gradient.gif");
    WriteLogo(workDir + "/logo.png");
    WritePanorama(workDir + "/panorama.jpg");
    // Without the corpus photo nothing is drawn here, though a photo-12mp.jpg left in workDir by
    // an earlier run is still picked up below.
    if (Exists(photo))
        WriteLargePhoto(workDir + "/photo-12mp.jpg", photo);
    // This check must follow the writers, since it looks for their files on disk. The inputs that
    // remain keep the order of the list.
    std::vector<BenchInput> present;
    for (const BenchInput& input : inputs) {
        if (Exists(input.path))
            present.push_back(input);
        else
            std::printf("skipped %s: %s is not there\n", input.name.c_str(), input.path.c_str());
    }
    return present;
}

} // namespace importbench
