// Shared jovtool helpers.
#include "cli/CliSupport.h"

#include "cli/StandardStreams.h"
#include "imaging/render/DibSurface.h"
#include "platform/File.h"
#include "platform/SafeFile.h"
#include "platform/Streams.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <vector>

namespace {
void AppendPngData(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void FlushNothing(png_structp)
{}

// libpng reports errors by longjmp; nothing with a destructor lives between setjmp and the calls.
bool EncodePngRows(std::vector<uint8_t>* bytes, int width, int height, int channels,
                   png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, bytes, AppendPngData, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The descriptor of ours an output names ("-", /dev/stdout, /dev/fd/N), or -1. Written
// through as it is, it keeps what the shell made of it (a pipe, a file appended to).
int OwnOutputDescriptor(const std::string& path)
{
    return IsStandardOutput(path) ? STDOUT_FILENO : OwnDescriptorOfPath(path);
}

// Writes straight into what stands at path: standard output, a pipe, a device.
std::string WriteStream(const std::string& path, const std::vector<uint8_t>& bytes)
{
    CFileHandle out;
    const int own = OwnOutputDescriptor(path);
    if (own >= 0) {
        if (own == STDOUT_FILENO)
            std::fflush(stdout);
        out = CFileHandle(own);
    } else {
        // Without blocking, so a FIFO that nobody reads fails at once (ENXIO) instead of hanging.
        const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return std::string("cannot be written: ") + std::strerror(errno);
        out = CFileHandle(fd);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    int error = out.WriteFully(bytes.data(), bytes.size());
    if (own >= 0)
        out.Release();
    else if (const int closed = out.Close(); error == 0)
        error = closed;
    return error == 0 ? std::string() : std::string("cannot be written: ") + std::strerror(error);
}
} // namespace

bool WritesStream(const std::string& path)
{
    return OwnOutputDescriptor(path) >= 0 || GetPathKind(path.c_str()) == PathKind::Other;
}

std::string EncodePng(int width, int height, int channels, const uint8_t* pixels,
                      std::vector<uint8_t>* bytes)
{
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4))
        return "nothing to write";
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(pixels + y * stride);
    bytes->clear();
    if (!EncodePngRows(bytes, width, height, channels, rows.data()))
        return "the PNG cannot be encoded";
    return std::string();
}

bool WritePng(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
              std::string* error)
{
    std::vector<uint8_t> bytes;
    *error = EncodePng(width, height, channels, pixels, &bytes);
    if (error->empty())
        *error = WriteWholeFile(path, bytes);
    return error->empty();
}

bool WriteSurfacePng(const std::string& path, const CDibSurface& surface, std::string* error)
{
    const std::vector<uint8_t> rgba = SurfaceToRgba(surface);
    return WritePng(path, surface.Width(), surface.Height(), 4, rgba.data(), error);
}

std::string WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (WritesStream(path))
        return WriteStream(path, bytes);
    CSafeFile file;
    int error = file.Create(path.c_str());
    if (error == 0)
        error = file.Write(bytes.data(), bytes.size());
    // A GIF or PNG made from a picture that is still there: replaced whole, never waited for on
    // the disk.
    if (error == 0)
        error = file.Commit(CommitSync::Unsynced);
    return error == 0 ? std::string() : std::string("cannot be written: ") + std::strerror(error);
}
