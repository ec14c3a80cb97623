// libjpeg's callbacks for the JPEG reader: errors, messages, progress and the in-memory source.
#include "imaging/readers/JpegLibrary.h"

#include "imaging/sources/ByteSource.h"

#include <jerror.h>

namespace {

// Our own message code for a stream stopped by the progress monitor; libjpeg's table ends below it.
constexpr int kScanLimitCode = JMSG_LASTMSGCODE;

// The source manager: libjpeg's record first, then the source it reads from.
struct SourceManager
{
    jpeg_source_mgr manager;
    CByteSource* source;
};

void OnLibraryError(j_common_ptr common)
{
    auto* errors = reinterpret_cast<JpegErrorManager*>(common->err);
    errors->code = errors->manager.msg_code;
    std::longjmp(errors->jump, 1);
}

// The library never prints.
void OnLibraryMessage(j_common_ptr)
{}

void OnProgress(j_common_ptr common)
{
    if (!common->is_decompressor)
        return;
    const auto* decompressor = reinterpret_cast<j_decompress_ptr>(common);
    if (decompressor->input_scan_number > kJpegMaxScans) {
        common->err->msg_code = kScanLimitCode;
        common->err->error_exit(common);
    }
}

// The whole rest of the source is handed over at once: libjpeg reads the memory in place.
void InitSource(j_decompress_ptr decompressor)
{
    auto* own = reinterpret_cast<SourceManager*>(decompressor->src);
    own->manager.next_input_byte = own->source->GetPointer();
    own->manager.bytes_in_buffer = own->source->Remaining();
}

// Called only once every byte is used up: the stream ended early. Like libjpeg's own sources we
// hand over an end-of-image marker and warn; the decoder then finishes the picture from what it
// has (a marker reached too soon is libjpeg's usual "premature end" warning).
boolean FillInputBuffer(j_decompress_ptr decompressor)
{
    static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    reinterpret_cast<JpegErrorManager*>(decompressor->err)->dataEnded = true;
    WARNMS(decompressor, JWRN_JPEG_EOF);
    decompressor->src->next_input_byte = kEndOfImage;
    decompressor->src->bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

void SkipInputData(j_decompress_ptr decompressor, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* manager = decompressor->src;
    while (static_cast<unsigned long>(count) > manager->bytes_in_buffer) {
        count -= static_cast<long>(manager->bytes_in_buffer);
        FillInputBuffer(decompressor);
    }
    manager->next_input_byte += count;
    manager->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr)
{}

} // namespace

void InstallJpegErrors(j_decompress_ptr decompressor, JpegErrorManager* errors)
{
    decompressor->err = jpeg_std_error(&errors->manager);
    errors->manager.error_exit = OnLibraryError;
    errors->manager.output_message = OnLibraryMessage;
    errors->dataEnded = false;
}

void InstallScanLimit(j_decompress_ptr decompressor, jpeg_progress_mgr* progress)
{
    progress->progress_monitor = OnProgress;
    decompressor->progress = progress;
}

void InstallJpegSource(j_decompress_ptr decompressor, CByteSource* source)
{
    if (decompressor->src == nullptr)
        decompressor->src = static_cast<jpeg_source_mgr*>(decompressor->mem->alloc_small(
            reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT, sizeof(SourceManager)));
    auto* own = reinterpret_cast<SourceManager*>(decompressor->src);
    own->manager.init_source = InitSource;
    own->manager.fill_input_buffer = FillInputBuffer;
    own->manager.skip_input_data = SkipInputData;
    own->manager.resync_to_restart = jpeg_resync_to_restart;
    own->manager.term_source = TermSource;
    own->manager.next_input_byte = nullptr;
    own->manager.bytes_in_buffer = 0;
    own->source = source;
}
