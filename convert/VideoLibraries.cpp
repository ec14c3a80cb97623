// Loading FFmpeg's libraries by the sonames of the headers the program was built with, so that
// the functions match the declarations they are called through.
#include "convert/VideoLibraries.h"

#include <dlfcn.h>
#include <mutex>

namespace {
template <class Slot> bool Bind(void* library, const char* name, Slot* slot)
{
    *slot = reinterpret_cast<Slot>(dlsym(library, name));
    return *slot != nullptr;
}

void* Open(const char* soname)
{
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

bool Load(VideoLibraries* av)
{
    // By the soname of each header's major version ("libavcodec.so.59"); never closed, since
    // the table lives as long as the process.
    void* avutil = Open("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR));
    void* avcodec = Open("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR));
    void* avformat = Open("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR));
    void* swscale = Open("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR));
    if (avutil == nullptr || avcodec == nullptr || avformat == nullptr || swscale == nullptr)
        return false;
    bool ok = true;
    ok = Bind(avutil, "av_dict_free", &av->av_dict_free) && ok;
    ok = Bind(avutil, "av_dict_get", &av->av_dict_get) && ok;
    ok = Bind(avutil, "av_dict_set", &av->av_dict_set) && ok;
    ok = Bind(avutil, "av_display_matrix_flip", &av->av_display_matrix_flip) && ok;
    ok = Bind(avutil, "av_display_rotation_get", &av->av_display_rotation_get) && ok;
    ok = Bind(avutil, "av_frame_alloc", &av->av_frame_alloc) && ok;
    ok = Bind(avutil, "av_frame_free", &av->av_frame_free) && ok;
    ok = Bind(avutil, "av_frame_move_ref", &av->av_frame_move_ref) && ok;
    ok = Bind(avutil, "av_frame_ref", &av->av_frame_ref) && ok;
    ok = Bind(avutil, "av_frame_unref", &av->av_frame_unref) && ok;
    ok = Bind(avutil, "av_free", &av->av_free) && ok;
    ok = Bind(avutil, "av_freep", &av->av_freep) && ok;
    ok = Bind(avutil, "av_log_set_level", &av->av_log_set_level) && ok;
    ok = Bind(avutil, "av_malloc", &av->av_malloc) && ok;
    ok = Bind(avutil, "av_max_alloc", &av->av_max_alloc) && ok;
    ok = Bind(avutil, "av_pix_fmt_desc_get", &av->av_pix_fmt_desc_get) && ok;
    ok = Bind(avutil, "av_rescale_q", &av->av_rescale_q) && ok;
    ok = Bind(avutil, "av_strerror", &av->av_strerror) && ok;
    ok = Bind(avcodec, "av_packet_alloc", &av->av_packet_alloc) && ok;
    ok = Bind(avcodec, "av_packet_free", &av->av_packet_free) && ok;
    ok = Bind(avcodec, "av_packet_unref", &av->av_packet_unref) && ok;
    ok = Bind(avcodec, "avcodec_alloc_context3", &av->avcodec_alloc_context3) && ok;
    ok = Bind(avcodec, "avcodec_find_decoder", &av->avcodec_find_decoder) && ok;
    ok = Bind(avcodec, "avcodec_find_decoder_by_name", &av->avcodec_find_decoder_by_name) && ok;
    ok = Bind(avcodec, "avcodec_free_context", &av->avcodec_free_context) && ok;
    ok = Bind(avcodec, "avcodec_get_name", &av->avcodec_get_name) && ok;
    ok = Bind(avcodec, "avcodec_open2", &av->avcodec_open2) && ok;
    ok = Bind(avcodec, "avcodec_parameters_to_context", &av->avcodec_parameters_to_context) && ok;
    ok = Bind(avcodec, "avcodec_receive_frame", &av->avcodec_receive_frame) && ok;
    ok = Bind(avcodec, "avcodec_send_packet", &av->avcodec_send_packet) && ok;
    ok = Bind(avformat, "av_guess_frame_rate", &av->av_guess_frame_rate) && ok;
    ok = Bind(avformat, "av_probe_input_format3", &av->av_probe_input_format3) && ok;
    ok = Bind(avformat, "av_read_frame", &av->av_read_frame) && ok;
    ok = Bind(avformat, "av_seek_frame", &av->av_seek_frame) && ok;
    ok = Bind(avformat, "av_stream_get_side_data", &av->av_stream_get_side_data) && ok;
    ok = Bind(avformat, "avformat_alloc_context", &av->avformat_alloc_context) && ok;
    ok = Bind(avformat, "avformat_close_input", &av->avformat_close_input) && ok;
    ok = Bind(avformat, "avformat_find_stream_info", &av->avformat_find_stream_info) && ok;
    ok = Bind(avformat, "avformat_open_input", &av->avformat_open_input) && ok;
    ok = Bind(avformat, "avio_alloc_context", &av->avio_alloc_context) && ok;
    ok = Bind(avformat, "avio_context_free", &av->avio_context_free) && ok;
    ok = Bind(swscale, "sws_freeContext", &av->sws_freeContext) && ok;
    ok = Bind(swscale, "sws_getCachedContext", &av->sws_getCachedContext) && ok;
    ok = Bind(swscale, "sws_getCoefficients", &av->sws_getCoefficients) && ok;
    ok = Bind(swscale, "sws_scale", &av->sws_scale) && ok;
    ok = Bind(swscale, "sws_setColorspaceDetails", &av->sws_setColorspaceDetails) && ok;
    return ok;
}
} // namespace

// The largest single block the video libraries may take: twice the canvas limit.
constexpr size_t kMaxVideoAllocation = size_t(256) << 20;

const VideoLibraries* LoadVideoLibraries() noexcept
{
    static VideoLibraries libraries;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        loaded = Load(&libraries);
        if (loaded) {
            libraries.av_log_set_level(AV_LOG_QUIET);
            // A container's sizes are the file's word: without a cap, a box that declares a
            // gigabyte is allocated before anything is read. No block that a clip within the
            // import's limits needs comes near this (a frame is held to the canvas limit).
            libraries.av_max_alloc(kMaxVideoAllocation);
        }
    });
    return loaded ? &libraries : nullptr;
}
