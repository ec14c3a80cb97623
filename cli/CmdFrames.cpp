// `jovtool frames IMAGE -o DIR`: every frame decoded as the window decodes it (no size, no clip),
// written as one RGBA PNG per frame with its description in frames.json. A template file gives
// its GIF.
#include "cli/CliSupport.h"
#include "cli/Command.h"
#include "cli/ImageInfo.h"
#include "cli/PictureInput.h"
#include "cli/Report.h"
#include "cli/StandardStreams.h"
#include "imaging/Limits.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"
#include "platform/Exception.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {
// Decodes a picture into memory in full, then writes one PNG per non-empty frame and a JSON
// description of them all. RunFrames fills a DecodedImage in two passes over the same input, one
// for the descriptions and one for the pixels, and checks that both found the same number of
// frames. WriteFrames and FramesJson then rely on that match, since they use one index for both
// lists. The folder is created only once decoding has succeeded.
struct DecodedImage
{
    ImageInfo info;
    std::vector<FrameInfo> descriptions;
    CFrameSet set;
    CFrameArray frames;
};

std::string FramesJson(const DecodedImage& image)
{
    std::string json = "{\"width\": " + std::to_string(image.set.width) +
                       ", \"height\": " + std::to_string(image.set.height) + ", \"frames\": [";
    for (int32_t i = 0; i < image.frames.Count(); ++i) {
        const CFrame& f = *image.frames[i];
        // The transparent index comes from the description pass and the other values from the
        // decoded frame; the equal counts checked in RunFrames keep this index in range.
        const int32_t transparent = image.descriptions[static_cast<size_t>(i)].transparent;
        json += (i == 0 ? "" : ", ");
        json += "{\"index\": " + std::to_string(i) + ", \"rect\": [" + std::to_string(f.rect.left) +
                ", " + std::to_string(f.rect.top) + ", " + std::to_string(f.rect.right) + ", " +
                std::to_string(f.rect.bottom) + "], \"delay\": " + std::to_string(f.delay) +
                ", \"disposal\": " + std::to_string(f.disposal) +
                ", \"transparent\": " + std::to_string(transparent) +
                ", \"interlaced\": " + std::to_string(f.interlaced != 0 ? 1 : 0) + "}";
    }
    return json + "]}\n";
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered text may fail to reach the disk only at that point.
    return std::fclose(file) == 0 && written;
}

std::string FramePath(const std::string& dir, int32_t index)
{
    char name[32];
    // Three digits are a minimum, not a limit: 7 gives frame-007.png and 1000 gives
    // frame-1000.png. Even the longest 32-bit number fits the 32-byte buffer.
    std::snprintf(name, sizeof name, "frame-%03d.png", static_cast<int>(index));
    return (std::filesystem::path(dir) / name).string();
}

int WriteFrames(const std::string& dir, const DecodedImage& image)
{
    for (int32_t i = 0; i < image.frames.Count(); ++i) {
        const CDibSurface& surface = image.frames[i]->surface;
        // A skipped frame still uses up its number, so file names keep matching the "index" values
        // in frames.json, where the frame is listed all the same.
        if (surface.IsEmpty())
            continue;
        const std::string path = FramePath(dir, i);
        // The RGBA copy is four bytes a pixel; keep it within what one surface may take.
        const uint64_t bytes = uint64_t(uint32_t(surface.Width())) * uint32_t(surface.Height()) * 4;
        if (bytes > GetDecodeLimits().maxSurfaceBytes)
            return Fail(
                Failure{path, "out_of_memory", "frame too large to write", "", kExitFailure});
        std::string error;
        if (!WriteSurfacePng(path, surface, &error))
            return Fail(WriteFailure(path, error));
    }
    // The description goes last, after every PNG has been written; a failure above returns without
    // touching frames.json, though the PNGs already written stay in the folder.
    const std::string jsonPath = (std::filesystem::path(dir) / "frames.json").string();
    if (!WriteText(jsonPath, FramesJson(image)))
        return Fail(WriteFailure(jsonPath, "cannot be written"));
    return kExitOk;
}

int RunFrames(const CCommandLine& line)
{
    const std::string& image = line.Operand(0);
    const std::string dir = line.Value("-o");
    if (IsStandardOutput(dir))
        return Fail(UsageFailure("frames writes several files; -o names a folder, not '-'"));
    PictureInput input;
    Failure failure;
    if (!OpenPictureInput(image, &input, &failure))
        return Fail(failure);
    DecodedImage decoded;
    try {
        // Each pass opens a source of its own, so the second does not depend on where the first
        // stopped reading.
        DescribeImage(OpenPictureSource(input).get(), &decoded.info, &decoded.descriptions);
        const std::unique_ptr<CByteSource> source = OpenPictureSource(input);
        CAutoImageReader reader;
        decoded.frames = LoadFramesFromSource(reader, source.get(), &decoded.set);
    } catch (CException* e) {
        // The exception is thrown as a pointer, so owner holds it while the failure is built from
        // it.
        const ExceptionPtr owner(e);
        return Fail(ExceptionFailure(image, e));
    }
    // An input that changes between the passes could give, say, 5 descriptions and 6 frames, and
    // FramesJson would then index past the end of the descriptions.
    if (decoded.descriptions.size() != static_cast<size_t>(decoded.frames.Count()))
        return Fail(Failure{image, "changed", "the frame count changed between two reads", "",
                            kExitFailure});

    std::error_code ec;
    // Missing parent folders are created as well, and a folder that already exists is not an
    // error. Passing ec makes a file system failure come back as a value instead of an exception,
    // which nothing here would catch.
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return Fail(WriteFailure(dir, "the folder cannot be created: " + ec.message()));
    return WriteFrames(dir, decoded);
}

const CCommandRegistration kFrames(
    {"frames",
     {"frames IMAGE -o DIR"},
     "decode every frame to DIR/frame-NNN.png and DIR/frames.json",
     "Decodes every frame of a picture (GIF, BMP, JPEG), or of a template file's GIF, as the "
     "window decodes it, each frame at its own size, and writes DIR/frame-000.png, "
     "frame-001.png, ... (8-bit RGBA of the frame's own rectangle; alpha 0 exactly at the frame's "
     "transparent index; a frame with nothing to show gets no file) and DIR/frames.json, which "
     "describes the picture and every frame.",
     {"IMAGE"},
     {{"-o", "DIR", "the folder to write into; created when missing", true}},
     &RunFrames});
} // namespace
