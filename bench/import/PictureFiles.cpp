// Reading and writing the benchmark's pictures with the libraries made for each format (giflib,
// libpng, libjpeg), independent of the tool's own readers so that the measure does not share
// their faults.
#include "Picture.h"
#include "support/ReferencePng.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <png.h>
#include <stdexcept>
#include <utility>

#include <jpeglib.h>

namespace importbench {
namespace {

// Turns a failure into the std::runtime_error that Picture.h promises, with the path first so the
// message names the file. Being noreturn, it can be the last statement of ReadPicture, which then
// needs no return value after it.
[[noreturn]] void Fail(const std::string& path, const std::string& reason)
{
    throw std::runtime_error(path + ": " + reason);
}

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenFile(const std::string& path, const char* mode)
{
    FilePtr file(std::fopen(path.c_str(), mode));
    if (!file)
        Fail(path, "cannot open");
    return file;
}

// A frame's disposal tells what becomes of its rectangle before the next frame is drawn.
constexpr int kDisposeBackground = 2;
// Only these two modes change the canvas after a frame has been recorded; with the others the next
// frame draws over what is there.
constexpr int kDisposePrevious = 3;

// The GifFileType owns the decoded images and colour tables, so pointers taken from it in ReadGif
// are valid only until this runs.
struct GifCloser
{
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

// Clears to transparent black only the part of the rectangle that lies on the canvas. With a
// canvas 10 wide, Left 8 and Width 5, x1 is min(10, 13) = 10 and columns 8 and 9 are cleared; a
// rectangle wholly outside gives x0 >= x1 or y0 >= y1 and clears nothing.
void ClearRect(Frame& canvas, const GifImageDesc& desc)
{
    const int32_t x0 = std::max(0, desc.Left);
    const int32_t y0 = std::max(0, desc.Top);
    const int32_t x1 = std::min(canvas.width, desc.Left + desc.Width);
    const int32_t y1 = std::min(canvas.height, desc.Top + desc.Height);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            std::memset(&canvas.rgba[(size_t(y) * canvas.width + x) * 4], 0, 4);
}

// Draws a frame's opaque pixels onto the canvas, clipped to the screen; an index beyond the
// colour table is left undrawn.
void DrawGifImage(Frame& canvas, const SavedImage& image, const ColorMapObject* map,
                  int transparent)
{
    const GifImageDesc& desc = image.ImageDesc;
    for (int32_t y = 0; y < desc.Height; ++y) {
        const int32_t cy = desc.Top + y;
        if (cy < 0 || cy >= canvas.height)
            continue;
        for (int32_t x = 0; x < desc.Width; ++x) {
            const int32_t cx = desc.Left + x;
            // The raster is packed by the frame's own width, whereas the canvas offset below uses
            // the canvas width; the two differ whenever a frame covers part of the screen.
            const int index = image.RasterBits[size_t(y) * desc.Width + x];
            if (cx < 0 || cx >= canvas.width || index == transparent || !map ||
                index >= map->ColorCount)
                continue;
            uint8_t* px = &canvas.rgba[(size_t(cy) * canvas.width + cx) * 4];
            px[0] = map->Colors[index].Red;
            px[1] = map->Colors[index].Green;
            px[2] = map->Colors[index].Blue;
            // GIF pixels are either drawn or not, so a drawn one is fully opaque and a skipped one
            // keeps what earlier frames left.
            px[3] = 255;
        }
    }
}

// Every frame composited onto a screen that starts transparent, as browsers show a GIF.
Picture ReadGif(const std::string& path)
{
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path.c_str(), &error));
    if (!gif)
        Fail(path, std::string("giflib: ") + GifErrorString(error));
    // DGifSlurp decodes the whole file into SavedImages, which the loop below then walks in order.
    if (DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1)
        Fail(path, std::string("giflib: ") + GifErrorString(gif->Error));
    Picture picture;
    picture.width = gif->SWidth;
    picture.height = gif->SHeight;
    Frame canvas;
    canvas.width = picture.width;
    canvas.height = picture.height;
    canvas.rgba.assign(size_t(canvas.width) * canvas.height * 4, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock gcb{};
        // Zero is a valid palette index, so the zeroed block must be given "no transparent colour"
        // first; otherwise a frame without a control block could lose its index 0 pixels.
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif.get(), i, &gcb);
        // Taken before drawing, because "restore previous" brings back the canvas as it was before
        // this frame.
        const Frame before = canvas;
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        DrawGifImage(canvas, image, map, gcb.TransparentColor);
        canvas.delayCs = gcb.DelayTime;
        // The frame is recorded before its disposal is applied: disposal shapes what the next
        // frame starts from, not what this one shows.
        picture.frames.push_back(canvas);
        if (gcb.DisposalMode == kDisposeBackground)
            ClearRect(canvas, image.ImageDesc);
        else if (gcb.DisposalMode == kDisposePrevious)
            canvas = before;
    }
    return picture;
}

Picture ReadPng(const std::string& path)
{
    RgbaPicture png;
    if (!LoadReferencePng(path, &png))
        Fail(path, "libpng cannot read it");
    Frame frame;
    frame.width = png.width;
    frame.height = png.height;
    frame.rgba = std::move(png.rgba);
    return Picture{frame.width, frame.height, {frame}};
}

// OnJpegError casts the jpeg_error_mgr pointer back to this struct, which works only while manager
// is the first member.
struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return. Jumping back to the setjmp in the reader or
// writer leaves the library's C frames, and the exception is thrown from there instead of through
// them.
void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// The benchmark's photos are upright (EXIF orientation 1 or none), so none is applied here.
Picture ReadJpeg(const std::string& path)
{
    FilePtr file = OpenFile(path, "rb");
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    Frame frame;
    // setjmp returns 0 when first called and 1 after OnJpegError, so this block runs only on an
    // error. It must be set before the first libjpeg call that can fail.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        Fail(path, "libjpeg cannot decode it");
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header picks a default output colour space, so the choice must come after it and
    // before decompression starts. Four bytes per pixel match Frame's layout.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    frame.width = int32_t(info.output_width);
    frame.height = int32_t(info.output_height);
    frame.rgba.resize(size_t(frame.width) * frame.height * 4);
    while (info.output_scanline < info.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the row pointer is worked out afresh on
        // each pass and the loop ends by itself.
        JSAMPROW row = &frame.rgba[size_t(info.output_scanline) * frame.width * 4];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return Picture{frame.width, frame.height, {frame}};
}

} // namespace

// Picks the reader from the first bytes, so the file's extension has no effect. Anything under 8
// bytes is rejected before the signatures are compared.
Picture ReadPicture(const std::string& path)
{
    unsigned char magic[8] = {};
    {
        // The inner scope closes this handle before a reader opens the same path again.
        FilePtr file = OpenFile(path, "rb");
        if (std::fread(magic, 1, sizeof magic, file.get()) != sizeof magic)
            Fail(path, "too short to be a picture");
    }
    if (std::memcmp(magic, "GIF8", 4) == 0)
        return ReadGif(path);
    if (std::memcmp(magic, "\x89PNG", 4) == 0)
        return ReadPng(path);
    if (magic[0] == 0xFF && magic[1] == 0xD8)
        return ReadJpeg(path);
    Fail(path, "not a GIF, PNG or JPEG");
}

namespace {

// Closes the encoder when an exception leaves WriteGif early; on success WriteGif closes it
// itself.
struct EncoderCloser
{
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};

void CheckGif(int result, const std::string& path, const GifFileType* gif)
{
    if (result != GIF_OK)
        Fail(path, std::string("giflib: ") + GifErrorString(gif->Error));
}

// Must come after the screen descriptor and before the first frame. The block length 11 leaves out
// the string's terminating zero, and the last two bytes of loop are a little-endian repeat count
// in which 0 means without end.
void PutLoopForever(GifFileType* gif, const std::string& path)
{
    static const char kApplication[] = "NETSCAPE2.0";
    const unsigned char loop[3] = {1, 0, 0};
    CheckGif(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), path, gif);
    CheckGif(EGifPutExtensionBlock(gif, 11, kApplication), path, gif);
    CheckGif(EGifPutExtensionBlock(gif, sizeof loop, loop), path, gif);
    CheckGif(EGifPutExtensionTrailer(gif), path, gif);
}

// Writes the control block, then the image descriptor with its colour table, then the rows; the
// control block applies to the image that follows it. frame.indices must hold width * height
// entries.
void PutFrame(GifFileType* gif, const IndexedFrame& frame, const std::string& path)
{
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = frame.disposal;
    gcb.DelayTime = frame.delayCs;
    // An index of -1 equals giflib's NO_TRANSPARENT_COLOR, so the default IndexedFrame is written
    // without transparency.
    gcb.TransparentColor = frame.transparentIndex;
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    CheckGif(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension), path, gif);

    // A GIF colour table has a power-of-two length, so the palette is rounded up and padded with
    // black: 5 colours give a table of 8, and an empty palette gives 2.
    int tableSize = 2;
    while (tableSize < int(frame.palette.size()))
        tableSize *= 2;
    std::vector<GifColorType> colours(size_t(tableSize), GifColorType{0, 0, 0});
    for (size_t i = 0; i < frame.palette.size(); ++i)
        colours[i] =
            GifColorType{GifByteType(frame.palette[i] >> 16), GifByteType(frame.palette[i] >> 8),
                         GifByteType(frame.palette[i])};
    ColorMapObject* map = GifMakeMapObject(tableSize, colours.data());
    const int result =
        EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, false, map);
    // EGifPutImageDesc keeps its own copy of the map. Its result is held back so that the map is
    // freed before CheckGif may throw.
    GifFreeMapObject(map);
    CheckGif(result, path, gif);
    // EGifPutLine takes a non-const row and may alter it, so each line is copied out of the const
    // frame first.
    std::vector<GifPixelType> row(size_t(frame.width));
    for (int32_t y = 0; y < frame.height; ++y) {
        std::copy_n(&frame.indices[size_t(y) * frame.width], frame.width, row.begin());
        CheckGif(EGifPutLine(gif, row.data(), frame.width), path, gif);
    }
}

} // namespace

void WriteGif(const std::string& path, int32_t width, int32_t height,
              const std::vector<IndexedFrame>& frames)
{
    int error = 0;
    std::unique_ptr<GifFileType, EncoderCloser> gif(EGifOpenFileName(path.c_str(), false, &error));
    if (!gif)
        Fail(path, std::string("giflib: ") + GifErrorString(error));
    // The version goes out with the screen descriptor, so it must be set before that call. No
    // global table is given there, since each frame brings its own.
    EGifSetGifVersion(gif.get(), true);
    CheckGif(EGifPutScreenDesc(gif.get(), width, height, 8, 0, nullptr), path, gif.get());
    PutLoopForever(gif.get(), path);
    for (const IndexedFrame& frame : frames)
        PutFrame(gif.get(), frame, path);
    // EGifCloseFile frees the handle, so ownership is released first or the deleter would close it
    // a second time. Closing explicitly also lets a failure at the end of the file be reported.
    GifFileType* done = gif.release();
    if (EGifCloseFile(done, &error) != GIF_OK)
        Fail(path, std::string("giflib: ") + GifErrorString(error));
}

void WritePng(const std::string& path, const Frame& frame)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(frame.width);
    image.height = png_uint_32(frame.height);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng that the rows are tightly packed, as Frame keeps them.
    if (!png_image_write_to_file(&image, path.c_str(), 0, frame.rgba.data(), 0, nullptr))
        Fail(path, std::string("libpng: ") + image.message);
}

// Uses the same setjmp arrangement as ReadJpeg, so a libjpeg error arrives at the caller as an
// exception.
void WriteJpeg(const std::string& path, const Frame& frame, int quality)
{
    FilePtr file = OpenFile(path, "wb");
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        Fail(path, "libjpeg cannot encode it");
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = JDIMENSION(frame.width);
    info.image_height = JDIMENSION(frame.height);
    info.input_components = 4;
    // The X makes libjpeg skip the fourth byte, so RGBA rows can be passed without repacking. The
    // colour space must be set before jpeg_set_defaults, which derives the file's own colour space
    // from it.
    info.in_color_space = JCS_EXT_RGBX;
    jpeg_set_defaults(&info);
    // Comes after jpeg_set_defaults, which would otherwise overwrite the tables with its own
    // quality. TRUE keeps the table entries within the baseline limit.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(&frame.rgba[size_t(info.next_scanline) * frame.width * 4]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out what is still buffered, so it must run before the file is closed on return.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
}

} // namespace importbench
