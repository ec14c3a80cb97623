// `jovtool frames IMAGE -o DIR`: every frame decoded as the window decodes it (no size, no clip),
// written as one RGBA PNG per frame with its description in frames.json.
#include "cli/CliSupport.h"
#include "cli/Command.h"
#include "cli/ImageInfo.h"
#include "imaging/Limits.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "platform/Exception.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {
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
    return std::fclose(file) == 0 && written;
}

std::string FramePath(const std::string& dir, int32_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03d.png", static_cast<int>(index));
    return (std::filesystem::path(dir) / name).string();
}

int WriteFrames(const std::string& dir, const DecodedImage& image)
{
    for (int32_t i = 0; i < image.frames.Count(); ++i) {
        const CDibSurface& surface = image.frames[i]->surface;
        if (surface.IsEmpty())
            continue;
        const std::string path = FramePath(dir, i);
        // The RGBA copy is four bytes a pixel; keep it within what one surface may take.
        const uint64_t bytes = uint64_t(uint32_t(surface.Width())) * uint32_t(surface.Height()) * 4;
        if (bytes > GetDecodeLimits().maxSurfaceBytes)
            return FileError(path, "frame too large to write");
        std::string error;
        const std::vector<uint8_t> rgba = SurfaceToRgba(surface);
        if (!WritePng(path, surface.Width(), surface.Height(), 4, rgba.data(), &error))
            return FileError(path, error);
    }
    const std::string jsonPath = (std::filesystem::path(dir) / "frames.json").string();
    if (!WriteText(jsonPath, FramesJson(image)))
        return FileError(jsonPath, "cannot write");
    return kExitOk;
}

int RunFrames(const std::vector<std::string>& args)
{
    std::string image;
    std::string dir;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size())
                return UsageError("frames: -o needs a directory");
            dir = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return UsageError("frames: unknown option '" + args[i] + "'");
        } else if (image.empty()) {
            image = args[i];
        } else {
            return UsageError("frames: more than one image given");
        }
    }
    if (image.empty() || dir.empty())
        return UsageError("frames: usage is 'frames IMAGE -o DIR'");

    DecodedImage decoded;
    try {
        DescribeImage(image.c_str(), &decoded.info, &decoded.descriptions);
        CAutoImageReader reader;
        CFrame** frames = nullptr;
        reader.LoadFramesFromFile(image.c_str(), &decoded.set, &frames, nullptr, nullptr);
        decoded.frames.Reset(frames, decoded.set.frameCount);
    } catch (CException* e) {
        const ExceptionPtr owner(e);
        return FileError(image, DescribeException(e));
    }
    if (decoded.descriptions.size() != static_cast<size_t>(decoded.frames.Count()))
        return FileError(image, "the frame count changed between two reads");

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return FileError(dir, "cannot create the directory: " + ec.message());
    return WriteFrames(dir, decoded);
}

const CCommandRegistration kFrames({"frames", "frames IMAGE -o DIR",
                                    "decode every frame to DIR/frame-NNN.png and DIR/frames.json",
                                    &RunFrames});
} // namespace
