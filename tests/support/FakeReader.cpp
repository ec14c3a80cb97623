// The scripted reader.
#include "FakeReader.h"

#include "imaging/ZepException.h"

#include <cstring>

// Starts with a plain 16 x 16 image description, so a test only has to add its frames.
CFakeReader::CFakeReader()
{
    InitImageInfo(&image);
    image.format = FormatGif;
    image.width = 16;
    image.height = 16;
    image.background = 0x00FFFFFF;
    image.bitsPerPixel = 8;
}

void CFakeReader::Open(CByteSource*, ImageInfo* info)
{
    // Opening an open reader closes it first, and that adds to closes.
    Close();
    ++opens;
    // Set before the scripted failure, so a Close after a failed Open is still counted.
    open = true;
    if (failure == FakeFailure::Open)
        RaiseError(IDS_ERR_BAD_DATA, kFakeModule, kFakeContext, 1);
    if (info != nullptr) {
        // The caller's palette is put back after the whole record is overwritten by the script's
        // image.
        const PaletteRecord palette = info->palette;
        *info = image;
        info->palette = palette;
        info->frameCount = frameCountOverride != kFollowFrames
                               ? frameCountOverride
                               : static_cast<int32_t>(frames.size());
    }
}

void CFakeReader::GetFrameInfo(CByteSource*, FrameInfo* frame, int index)
{
    if (!open)
        RaiseError(IDS_ERR_NOT_OPEN, kFakeModule, kFakeContext, 2);
    // Tested before the range check, so the failure also fires for a failIndex beyond the frames.
    if (failure == FakeFailure::GetFrameInfo && index == failIndex)
        RaiseError(IDS_ERR_BAD_DATA, kFakeModule, kFakeContext, 3);
    // An index out of range leaves the caller's record untouched.
    if (index < 0 || static_cast<size_t>(index) >= frames.size())
        return;
    const FakeFrame& f = frames[static_cast<size_t>(index)];
    frame->rect = f.rect;
    frame->delay = f.delay;
    frame->disposal = f.disposal;
    frame->interlaced = f.interlaced;
    frame->userInput = f.userInput;
    frame->transparent = f.transparent;
    frame->bytesPerPixel = f.bytesPerPixel;
    frame->wantMask = f.wantMask;
}

void CFakeReader::DecodeFrame(CByteSource*, FrameInfo* frame, int index, int quick)
{
    if (!open)
        RaiseError(IDS_ERR_NOT_OPEN, kFakeModule, kFakeContext, 4);
    // Recorded before anything can fail or change the record. It is a shallow copy, so its bits
    // and palette pointers still refer to the caller's buffers.
    decodes.push_back(FakeDecodeCall{index, quick, *frame});
    if (failure == FakeFailure::DecodeFrame && index == failIndex)
        RaiseError(IDS_ERR_BAD_DATA, kFakeModule, kFakeContext, 5);
    if (index < 0 || static_cast<size_t>(index) >= frames.size())
        return;
    const FakeFrame& f = frames[static_cast<size_t>(index)];
    // rowPad counts pixels. Only surfaceWidth pixels are filled in each row, so the pad keeps its
    // former bytes.
    const size_t stride = static_cast<size_t>(frame->surfaceWidth + frame->rowPad) *
                          static_cast<size_t>(f.bytesPerPixel);
    for (int32_t y = 0; y < frame->surfaceHeight; ++y)
        std::memset(frame->bits + stride * static_cast<size_t>(y), f.fill,
                    static_cast<size_t>(frame->surfaceWidth) *
                        static_cast<size_t>(f.bytesPerPixel));
    if (frame->palette != nullptr) {
        frame->palette->count = 2;
        frame->palette->entries[1] = PaletteEntry{10, 20, 30, 0};
    }
    if (f.withdrawMask)
        frame->wantMask = 0;
    // Done after drawing, so the fill used the size handed in. A width of 0 counts as set.
    if (f.resizeTo.cx >= 0) {
        frame->surfaceWidth = f.resizeTo.cx;
        frame->surfaceHeight = f.resizeTo.cy;
    }
}

void CFakeReader::Close()
{
    // Closing a reader that is not open changes no count.
    if (open)
        ++closes;
    open = false;
}
