// The glue between libjpeg's C interface and the JPEG reader: the error manager whose error_exit
// jumps back instead of returning, the in-memory source manager over a byte source, the progress
// monitor that bounds the number of scans, and the one guard every library call runs inside.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

class CByteSource;

// A stream stops as damaged after this many scans: a progressive file of thousands of tiny scans
// would otherwise keep the decoder busy for as long as it likes.
constexpr int kJpegMaxScans = 500;

// The error manager libjpeg sees: its own record first, then where error_exit jumps to and the
// message code it stored.
struct JpegErrorManager
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    int code;
    bool dataEnded; // the source ran out and handed libjpeg an end-of-image marker of its own
};

// libjpeg's standard error manager with error_exit jumping back to CallLibrary and no message
// ever printed; warnings are counted as libjpeg counts them. Before the object is created. The
// source of InstallJpegSource sets dataEnded when the stream ends early.
void InstallJpegErrors(j_decompress_ptr decompressor, JpegErrorManager* errors);

// The progress monitor that stops a stream after kJpegMaxScans scans. After the object is
// created, which clears it.
void InstallScanLimit(j_decompress_ptr decompressor, jpeg_progress_mgr* progress);

// Gives the decompressor a source manager over source (allocated from libjpeg's permanent pool
// the first time) that hands over everything from the source's position on without copying.
// Must run inside CallLibrary: the allocation can fail.
void InstallJpegSource(j_decompress_ptr decompressor, CByteSource* source);

// Runs call, which makes libjpeg calls on decompressor, with the point error_exit jumps back to
// set here. False when the library failed (the error manager's code says why). call must be a
// lambda capturing only pointers and numbers: the jump skips its frame, so nothing in it may need a
// destructor, and no C++ exception may pass through libjpeg.
template <class Call> bool CallLibrary(j_decompress_ptr decompressor, Call call)
{
    if (setjmp(reinterpret_cast<JpegErrorManager*>(decompressor->err)->jump) != 0)
        return false;
    call();
    return true;
}
