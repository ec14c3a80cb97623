// Clips encoded in memory: frames painted in RGBA, converted by libswscale, encoded by the named
// libavcodec encoder and written by a libavformat muxer into a growing buffer (the muxers seek
// back to finish their indexes, so the buffer seeks too).
#include "support/ClipBuilder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace cliptest {
namespace {

// BuildClip drives the rest: it picks the muxer, lets OpenVideo and OpenAudio add their streams,
// writes the header, then has WriteVideo and WriteSilence feed the encoders before the trailer
// ends the clip. They share one Build, whose Drain passes finished packets from an encoder to the
// muxer, and the muxer's bytes arrive here through WriteOutput and SeekOutput. Streams must exist
// before the header, and the encoders must be flushed before the trailer. Check and Made turn
// failures into std::runtime_error. NumberedFrame paints an index as bars and ReadFrameNumber
// reads it back.
struct Output
{
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

#if LIBAVFORMAT_VERSION_MAJOR >= 61
// libavformat 61 made the callback's data pointer const, so the signature has to follow the
// library for avio_alloc_context to accept it.
int WriteOutput(void* opaque, const uint8_t* data, int size)
#else
int WriteOutput(void* opaque, uint8_t* data, int size)
#endif
{
    auto* out = static_cast<Output*>(opaque);
    const size_t n = static_cast<size_t>(size);
    // With 100 bytes stored and position 90, writing 5 bytes overwrites in place, while writing 20
    // grows the vector to 110. A gap left by seeking past the end is filled with zeros.
    if (out->bytes.size() < out->position + n)
        out->bytes.resize(out->position + n);
    std::memcpy(out->bytes.data() + out->position, data, n);
    out->position += n;
    return size;
}

int64_t SeekOutput(void* opaque, int64_t offset, int whence)
{
    auto* out = static_cast<Output*>(opaque);
    // AVSEEK_SIZE asks how large the output is, so position must not move.
    if ((whence & AVSEEK_SIZE) != 0)
        return static_cast<int64_t>(out->bytes.size());
    // AVSEEK_FORCE may be or'ed into whence; left in, it would defeat the comparisons below and
    // the offset would count from 0.
    whence &= ~AVSEEK_FORCE;
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<int64_t>(out->position);
    else if (whence == SEEK_END)
        base = static_cast<int64_t>(out->bytes.size());
    if (base + offset < 0)
        return -1;
    out->position = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(out->position);
}

// Only negative results are errors: avformat_write_header, for one, may return a positive value on
// success.
void Check(int result, const char* what)
{
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        throw std::runtime_error(std::string("clip builder: ") + what + ": " + text);
    }
}

template <class T> T* Made(T* pointer, const char* what)
{
    if (pointer == nullptr)
        throw std::runtime_error(std::string("clip builder: ") + what);
    return pointer;
}

// Everything one build holds, freed in the right order whatever fails.
struct Build
{
    // io keeps a pointer to this member, so a Build must stay at its address once io exists.
    Output output;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    // Both streams belong to format and are freed with it, so the destructor does not name them.
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scale = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    ~Build()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scale);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_free_context(format);
        // The buffer is taken from io because libavformat may have replaced the one first
        // allocated, and avio_context_free does not free it.
        if (io != nullptr)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }

    // One sent frame may yield no packet or several, so this reads until the encoder wants more
    // input (EAGAIN) or, once flushed, has no more to give (EOF).
    void Drain(AVCodecContext* codec, AVStream* stream)
    {
        for (;;) {
            const int result = avcodec_receive_packet(codec, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return;
            Check(result, "encoding");
            // A frame lasts one tick of the rate, as phones and editors write it; some of
            // libavcodec's encoders leave that to the caller.
            if (packet->duration == 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO)
                packet->duration = 1;
            // The muxer may choose another time base when the header is written. With
            // milliseconds, pts 3 at 30 frames a second becomes 100. The default duration above is
            // in encoder ticks, so it has to be set before this.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            Check(av_interleaved_write_frame(format, packet), "writing a packet");
        }
    }
};

void OpenVideo(Build& b, const ClipSpec& spec)
{
    const AVCodec* codec = Made(avcodec_find_encoder_by_name(spec.codec.c_str()), "no encoder");
    b.video = Made(avcodec_alloc_context3(codec), "no codec context");
    b.video->width = spec.width;
    b.video->height = spec.height;
    // One tick is one frame, which lets WriteVideo use the frame index as pts.
    b.video->time_base = AVRational{1, spec.rate};
    b.video->framerate = AVRational{spec.rate, 1};
    b.video->pix_fmt = spec.alpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
    b.video->gop_size = spec.keyframeInterval;
    b.video->max_b_frames = spec.bFrames;
    b.video->thread_count = 1;
    if (spec.colourspace == "bt709") {
        b.video->colorspace = AVCOL_SPC_BT709;
        b.video->color_primaries = AVCOL_PRI_BT709;
        b.video->color_trc = AVCOL_TRC_BT709;
        b.video->color_range = AVCOL_RANGE_MPEG;
    }
    b.video->flags |= AV_CODEC_FLAG_QSCALE;
    // global_quality is in lambda units: quality 2 gives 2 * 118 = 236.
    b.video->global_quality = FF_QP2LAMBDA * spec.quality;
    if (spec.codec == "libx264") {
        av_opt_set(b.video->priv_data, "preset", "veryfast", 0);
        av_opt_set(b.video->priv_data, "crf", "18", 0);
    } else if (spec.codec.rfind("libvpx", 0) == 0) {
        av_opt_set(b.video->priv_data, "deadline", "realtime", 0);
        av_opt_set(b.video->priv_data, "cpu-used", "8", 0);
        av_opt_set(b.video->priv_data, "crf", "10", 0);
        // Without a target bit rate, libvpx-vp9 goes by the crf alone.
        b.video->bit_rate = 0;
    }
    // Muxers such as MP4 keep the codec's setup data in the file header, and the encoder must know
    // this before it is opened.
    if ((b.format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        b.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(b.video, codec, nullptr), "opening the encoder");
    b.videoStream = Made(avformat_new_stream(b.format, nullptr), "no stream");
    b.videoStream->time_base = b.video->time_base;
    // Copied only after avcodec_open2, which fills in the setup data that the muxer needs.
    Check(avcodec_parameters_from_context(b.videoStream->codecpar, b.video), "parameters");
    if (spec.rotation != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(Made(
            av_stream_new_side_data(b.videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)),
            "no side data"));
        // Set so that players (ffmpeg's own among them) turn the picture clockwise by rotation.
        av_display_rotation_set(matrix, double(spec.rotation));
    }
}

void OpenAudio(Build& b, const ClipSpec& spec)
{
    const AVCodec* codec =
        Made(avcodec_find_encoder_by_name(spec.audioCodec.c_str()), "no audio encoder");
    b.audio = Made(avcodec_alloc_context3(codec), "no codec context");
    b.audio->sample_rate = 8000;
    b.audio->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&b.audio->ch_layout, 1);
    // One tick is one sample, so WriteSilence can use the sample position as pts.
    b.audio->time_base = AVRational{1, 8000};
    if ((b.format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        b.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(b.audio, codec, nullptr), "opening the audio encoder");
    b.audioStream = Made(avformat_new_stream(b.format, nullptr), "no stream");
    b.audioStream->time_base = b.audio->time_base;
    Check(avcodec_parameters_from_context(b.audioStream->codecpar, b.audio), "parameters");
}

// The whole clip's length of silence, in frames the encoder takes.
void WriteSilence(Build& b, const ClipSpec& spec)
{
    const int total = 8000 * spec.frames / spec.rate;
    // A frame_size of 0 means the encoder takes any length, as PCM does; 800 samples are then a
    // tenth of a second.
    const int step = b.audio->frame_size > 0 ? b.audio->frame_size : 800;
    AVFrame* samples = Made(av_frame_alloc(), "no frame");
    for (int at = 0; at < total; at += step) {
        samples->nb_samples = std::min(step, total - at);
        // Encoders with a fixed frame size get a full last frame, so the sound can run slightly
        // long: 8000 samples in steps of 1024 become 8 frames, or 8192 samples.
        if (b.audio->frame_size > 0)
            samples->nb_samples = step;
        // av_frame_unref at the end of each round resets these fields, and av_frame_get_buffer
        // needs them to size the planes.
        samples->format = b.audio->sample_fmt;
        samples->sample_rate = 8000;
        av_channel_layout_copy(&samples->ch_layout, &b.audio->ch_layout);
        Check(av_frame_get_buffer(samples, 0), "audio buffer");
        // Planar formats have one plane per channel, and for audio linesize[0] holds the size of
        // each. Zero bytes are silence in signed and floating-point formats.
        for (int plane = 0; plane < AV_NUM_DATA_POINTERS && samples->data[plane]; ++plane)
            std::memset(samples->data[plane], 0, size_t(samples->linesize[0]));
        samples->pts = at;
        Check(avcodec_send_frame(b.audio, samples), "encoding audio");
        av_frame_unref(samples);
        b.Drain(b.audio, b.audioStream);
    }
    av_frame_free(&samples);
    Check(avcodec_send_frame(b.audio, nullptr), "flushing audio");
    b.Drain(b.audio, b.audioStream);
}

void WriteVideo(Build& b, const ClipSpec& spec)
{
    b.frame = Made(av_frame_alloc(), "no frame");
    b.frame->format = b.video->pix_fmt;
    b.frame->width = spec.width;
    b.frame->height = spec.height;
    b.frame->colorspace = b.video->colorspace;
    b.frame->color_range = b.video->color_range;
    Check(av_frame_get_buffer(b.frame, 0), "frame buffer");
    b.scale = Made(sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGBA, spec.width, spec.height,
                                  b.video->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr),
                   "no converter");
    // Full-range RGB goes in and limited-range BT.709 comes out, matching the tags set in
    // OpenVideo; 1 << 16 leaves contrast and saturation unchanged. Without this the pixels would
    // be converted with the default matrix and disagree with their tags.
    if (spec.colourspace == "bt709")
        sws_setColorspaceDetails(b.scale, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    for (int i = 0; i < spec.frames; ++i) {
        const ClipImage image =
            spec.paint ? spec.paint(i) : NumberedFrame(spec.width, spec.height, i % 256);
        // sws_scale reads spec.height rows of spec.width * 4 bytes, so a smaller image would be
        // read past its end.
        if (image.width != spec.width || image.height != spec.height)
            throw std::runtime_error("clip builder: a painted frame of the wrong size");
        // The encoder may still hold a reference to the previous picture; this gives the frame a
        // buffer of its own before it is painted over.
        Check(av_frame_make_writable(b.frame), "frame");
        const uint8_t* planes[1] = {image.pixels.data()};
        const int strides[1] = {spec.width * 4};
        sws_scale(b.scale, planes, strides, 0, spec.height, b.frame->data, b.frame->linesize);
        b.frame->pts = i;
        Check(avcodec_send_frame(b.video, b.frame), "encoding");
        b.Drain(b.video, b.videoStream);
    }
    // A null frame ends the input and releases the packets held back for reordering or lookahead.
    Check(avcodec_send_frame(b.video, nullptr), "flushing");
    b.Drain(b.video, b.videoStream);
}

} // namespace

std::vector<uint8_t> BuildClip(const ClipSpec& spec)
{
    // This setting is process-wide and stays in force after the clip is built.
    av_log_set_level(AV_LOG_QUIET);
    Build b;
    Check(avformat_alloc_output_context2(&b.format, nullptr, spec.container.c_str(), nullptr),
          "no muxer");
    constexpr int kBufferBytes = 64 * 1024;
    auto* buffer = static_cast<uint8_t*>(Made(av_malloc(kBufferBytes), "no memory"));
    b.io = avio_alloc_context(buffer, kBufferBytes, 1, &b.output, nullptr, WriteOutput, SeekOutput);
    // io does not own the buffer until it exists, so Build's destructor could not free it here.
    if (b.io == nullptr) {
        av_free(buffer);
        throw std::runtime_error("clip builder: no output");
    }
    b.format->pb = b.io;
    b.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (!spec.codec.empty())
        OpenVideo(b, spec);
    if (!spec.audioCodec.empty())
        OpenAudio(b, spec);
    b.packet = Made(av_packet_alloc(), "no packet");
    Check(avformat_write_header(b.format, nullptr), "writing the header");
    // The video is sent whole before the sound; av_interleaved_write_frame queues packets to order
    // them by time.
    if (b.video != nullptr)
        WriteVideo(b, spec);
    if (b.audio != nullptr)
        WriteSilence(b, spec);
    Check(av_write_trailer(b.format), "writing the trailer");
    // Bytes still in io's buffer must reach output before the vector is moved out.
    avio_flush(b.io);
    return std::move(b.output.bytes);
}

bool HasEncoder(const std::string& name)
{
    return avcodec_find_encoder_by_name(name.c_str()) != nullptr;
}

ClipImage NumberedFrame(int32_t width, int32_t height, int index, uint8_t alpha)
{
    ClipImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Maps x to one of eight bars, highest bit first. At width 64, index 5 lights bits 2
            // and 0, which are columns 40 to 47 and 56 to 63. The 64-bit product avoids overflow
            // on wide frames.
            const int bit = 7 - int(int64_t(x) * 8 / width);
            const uint8_t level = ((index >> bit) & 1) != 0 ? 255 : 0;
            uint8_t* p = image.pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            p[0] = p[1] = p[2] = level;
            p[3] = alpha;
        }
    return image;
}

int ReadFrameNumber(const uint8_t* rgba, int32_t width, int32_t height)
{
    int number = 0;
    const int32_t y = height / 2;
    for (int bit = 0; bit < 8; ++bit) {
        // The middle of the bar, away from the edges that lossy coding blurs.
        const int32_t x = int32_t((int64_t(2 * bit + 1) * width) / 16);
        const uint8_t green = rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 1];
        // Levels from 51 to 204 are too far from black or white to trust, and one such bar rejects
        // the whole frame.
        if (green > 50 && green < 205)
            return -1;
        // Bars are read from the left, so each step shifts the earlier, higher bits up by one.
        number = number * 2 + (green >= 205 ? 1 : 0);
    }
    return number;
}

} // namespace cliptest
