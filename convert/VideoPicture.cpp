// Video clips through FFmpeg's libraries: libavformat reads the container from memory (found by
// its probe), libavcodec decodes the video stream on its own threads, and libswscale only turns
// each kept frame's pixels into RGBA, at the clip's size or the reduced one the import takes
// (ClipConverter.h, beside the decoding); fitting stays the import's.
//
// Decisions about clips: the range is taken from the keyframe before its start; each output
// frame is the source frame shown at its moment, so a rate below the clip's drops frames evenly
// and one above it is lowered to the clip's; a frame that no moment shows and that no other frame
// refers to is not decoded at all; a clip that ends early or has damaged packets gives what
// decodes with a warning; the size and the frame count are checked before decoding. Audio and
// every other stream are ignored. The libraries print nothing: their log is silenced. They
// are loaded when the first file is probed (VideoLibraries.h).
#include "convert/ClipConverter.h"
#include "convert/ConvertError.h"
#include "convert/ExifOrientation.h"
#include "convert/PictureDecoder.h"
#include "convert/VideoClip.h"
#include "convert/VideoLibraries.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr int kIoBufferBytes = 64 * 1024;
// What the probe looks at first and at most, as libavformat's own probing of a stream.
constexpr size_t kFirstProbeBytes = 2048;
constexpr size_t kProbeBytes = kPictureDetectBytes;
// The stream information is read from at most this much of the clip and this long of it.
constexpr int64_t kAnalyzeBytes = 4 << 20;
constexpr int64_t kAnalyzeMicroseconds = 5 * AV_TIME_BASE;
// A decoded frame counts as shown at a moment up to half a millisecond after its timestamp: the
// moments are computed in floating point, the timestamps in the clip's time base.
constexpr int64_t kTimeSlack = 500;
// The decoding an import does, in pixels decoded, at most this many times the limit of the
// canvases it keeps: a clip seeks to the keyframe before its start, but a few bytes of packets
// may decode to large frames, and a hostile clip's timestamps need never reach the range.
constexpr uint64_t kDecodeBudgetFactor = 4;

// The libraries, loaded: everything below runs only once the probe has found them (the probe
// says nothing is a clip when they are missing).
const VideoLibraries& Av()
{
    return *LoadVideoLibraries();
}

std::string AvText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Av().av_strerror(error, text, sizeof text);
    return text;
}

// The bytes of the clip as libavformat's input, with the seeking its demuxers need (an MP4's
// index may follow its data).
struct MemoryInput
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

int ReadMemory(void* opaque, uint8_t* buffer, int wanted)
{
    auto* input = static_cast<MemoryInput*>(opaque);
    const size_t left = input->size - input->position;
    if (left == 0)
        return AVERROR_EOF;
    const size_t n = std::min(left, size_t(std::max(wanted, 0)));
    std::memcpy(buffer, input->data + input->position, n);
    input->position += n;
    return static_cast<int>(n);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence)
{
    auto* input = static_cast<MemoryInput*>(opaque);
    if ((whence & AVSEEK_SIZE) != 0)
        return static_cast<int64_t>(input->size);
    whence &= ~AVSEEK_FORCE;
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<int64_t>(input->position);
    else if (whence == SEEK_END)
        base = static_cast<int64_t>(input->size);
    else if (whence != SEEK_SET)
        return AVERROR(EINVAL);
    if (offset < -base || offset > static_cast<int64_t>(input->size) - base)
        return AVERROR(EINVAL);
    input->position = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(input->position);
}

struct IoDelete
{
    void operator()(AVIOContext* io) const noexcept
    {
        Av().av_freep(&io->buffer);
        Av().avio_context_free(&io);
    }
};
struct FormatDelete
{
    void operator()(AVFormatContext* format) const noexcept { Av().avformat_close_input(&format); }
};
struct CodecDelete
{
    void operator()(AVCodecContext* codec) const noexcept { Av().avcodec_free_context(&codec); }
};
struct FrameDelete
{
    void operator()(AVFrame* frame) const noexcept { Av().av_frame_free(&frame); }
};
struct PacketDelete
{
    void operator()(AVPacket* packet) const noexcept { Av().av_packet_free(&packet); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDelete>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDelete>;

[[noreturn]] void RaiseOutOfMemory()
{
    RaiseConvertError("out of memory", ImportProblem::OutOfMemory);
}

FramePtr NewFrame()
{
    FramePtr frame(Av().av_frame_alloc());
    if (!frame)
        RaiseOutOfMemory();
    return frame;
}

// libavformat reads many still pictures too, each as a sequence of one (TIFF, PSD, ICO, SVG...
// through its "_pipe" and single-image demuxers). Those are pictures in formats the import does
// not take, not clips: they are refused as any other file it does not know, rather than made into
// a one-frame clip whose timing is made up.
bool ReadsOnlyPictures(const AVInputFormat& format)
{
    static constexpr const char* kPictureDemuxers[] = {"image2", "ico", "alias_pix", "brender_pix"};
    const std::string name = format.name;
    const std::string pipe = "_pipe";
    if (name.size() > pipe.size() &&
        name.compare(name.size() - pipe.size(), pipe.size(), pipe) == 0)
        return true;
    for (const char* picture : kPictureDemuxers)
        if (name == picture)
            return true;
    return false;
}

const AVInputFormat* ProbeContainer(const uint8_t* data, size_t size) noexcept
{
    if (data == nullptr || size == 0 || LoadVideoLibraries() == nullptr)
        return nullptr;
    const size_t most = std::min(size, kProbeBytes);
    // The probe reads past the end of its buffer by up to AVPROBE_PADDING_SIZE zero bytes. The
    // whole of it is reserved at once, so that no copy below allocates.
    std::vector<uint8_t> copy;
    try {
        copy.reserve(most + AVPROBE_PADDING_SIZE);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // As libavformat probes a stream: a few kilobytes first, twice as many while no demuxer is
    // sure. Some probes (MP3's) scan all they are given, so a first look at a megabyte would cost
    // every file tens of milliseconds.
    for (size_t n = std::min(most, kFirstProbeBytes);; n = std::min(most, n * 2)) {
        copy.assign(data, data + n);
        copy.resize(n + AVPROBE_PADDING_SIZE, 0);
        AVProbeData probe{};
        probe.filename = "";
        probe.buf = copy.data();
        probe.buf_size = static_cast<int>(n);
        int score = 0;
        const AVInputFormat* format = Av().av_probe_input_format3(&probe, 1, &score);
        // The threshold libavformat's own probing of a stream keeps to. The probe may give a
        // score with no demuxer that opens a stream.
        if (score > AVPROBE_SCORE_RETRY)
            return format == nullptr || ReadsOnlyPictures(*format) ? nullptr : format;
        if (n == most)
            return nullptr;
    }
}

// The turn that shows a stream upright, as an EXIF orientation (1 to 8): its display matrix in
// quarter turns, with a mirror where the matrix has one. Other angles are shown as stored.
int StreamOrientation(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* data = Av().av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (data == nullptr || size < 9 * sizeof(int32_t))
        return 1;
    int32_t matrix[9];
    std::memcpy(matrix, data, sizeof matrix);
    const bool mirrored = int64_t(matrix[0]) * matrix[4] - int64_t(matrix[1]) * matrix[3] < 0;
    if (mirrored)
        Av().av_display_matrix_flip(matrix, 1, 0);
    // The matrix turns counterclockwise; an orientation names the clockwise turn.
    const double clockwise = -Av().av_display_rotation_get(matrix);
    if (!std::isfinite(clockwise))
        return 1;
    const long quarters = ((std::lround(clockwise / 90.0) % 4) + 4) % 4;
    static constexpr int kTurned[4] = {1, 6, 3, 8};
    static constexpr int kMirrored[4] = {2, 7, 4, 5};
    return mirrored ? kMirrored[quarters] : kTurned[quarters];
}

// The document type of a Matroska file's EBML header, which opens the file: "webm" or "matroska".
// Muxers write its length in the one-byte form; empty when it is not found so.
std::string MatroskaDocType(const uint8_t* data, size_t size)
{
    constexpr size_t kHeaderBytes = 64;
    constexpr uint8_t kDocTypeId[2] = {0x42, 0x82};
    constexpr uint8_t kOneByteLength = 0x80; // the marker bit of a one-byte length
    constexpr uint8_t kLengthBits = 0x7F;
    const size_t end = std::min(size, kHeaderBytes);
    for (size_t i = 4; i + 3 <= end; ++i) {
        if (data[i] != kDocTypeId[0] || data[i + 1] != kDocTypeId[1] ||
            (data[i + 2] & kOneByteLength) == 0)
            continue;
        const size_t length = data[i + 2] & kLengthBits;
        if (length > end - (i + 3))
            return {};
        return std::string(reinterpret_cast<const char*>(data + i + 3), length);
    }
    return {};
}

// Matroska marks a VP8 or VP9 stream whose alpha travels beside it; only libvpx's decoders
// read that plane, so they are taken for such a stream where the system has them.
bool StreamHasAlphaPlane(const AVStream* stream)
{
    const AVDictionaryEntry* entry = Av().av_dict_get(stream->metadata, "alpha_mode", nullptr, 0);
    return entry != nullptr && std::strcmp(entry->value, "1") == 0;
}

const AVCodec* ChooseDecoder(const AVStream* stream)
{
    const AVCodecID id = stream->codecpar->codec_id;
    if (StreamHasAlphaPlane(stream)) {
        const char* name = id == AV_CODEC_ID_VP9   ? "libvpx-vp9"
                           : id == AV_CODEC_ID_VP8 ? "libvpx"
                                                   : nullptr;
        if (name != nullptr)
            if (const AVCodec* codec = Av().avcodec_find_decoder_by_name(name))
                return codec;
    }
    return Av().avcodec_find_decoder(id);
}

// A clip opened over its bytes: the demuxer and the video stream an import reads.
class COpenClip
{
public:
    COpenClip(const uint8_t* data, size_t size, const ImportLimits& limits)
    {
        const AVInputFormat* container = ProbeContainer(data, size);
        if (container == nullptr)
            RaiseConvertError("not a video clip this system's libavformat reads",
                              ImportProblem::NotAPicture);
        m_input.data = data;
        m_input.size = size;
        auto* buffer = static_cast<uint8_t*>(Av().av_malloc(kIoBufferBytes));
        if (buffer == nullptr)
            RaiseOutOfMemory();
        m_io.reset(Av().avio_alloc_context(buffer, kIoBufferBytes, 0, &m_input, ReadMemory, nullptr,
                                           SeekMemory));
        if (!m_io) {
            Av().av_free(buffer);
            RaiseOutOfMemory();
        }
        AVFormatContext* format = Av().avformat_alloc_context();
        if (format == nullptr)
            RaiseOutOfMemory();
        format->pb = m_io.get();
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->probesize = kAnalyzeBytes;
        format->max_analyze_duration = kAnalyzeMicroseconds;
        // On failure the context is freed by the call itself.
        if (const int error = Av().avformat_open_input(&format, nullptr, container, nullptr);
            error < 0)
            RaiseConvertError("the video clip does not open: " + AvText(error));
        m_format.reset(format);
        // Reading the stream information decodes the first frames on one thread (tens of
        // milliseconds for a 1080p clip); a container with a header already says what the import
        // needs.
        if (NeedsStreamInfo())
            ReadStreamInfo(limits);
        ChooseStream();
    }

    AVFormatContext* Format() const { return m_format.get(); }
    AVStream* Stream() const { return m_stream; }
    const AVCodec* Decoder() const { return m_decoder; }
    int Orientation() const { return m_orientation; }
    int32_t StoredWidth() const { return m_stream->codecpar->width; }
    int32_t StoredHeight() const { return m_stream->codecpar->height; }
    int32_t ShownWidth() const
    {
        return OrientationSwapsAxes(m_orientation) ? StoredHeight() : StoredWidth();
    }
    int32_t ShownHeight() const
    {
        return OrientationSwapsAxes(m_orientation) ? StoredWidth() : StoredHeight();
    }

    // Frames a second as the container or the stream says; 0 when neither does.
    double FrameRate() const
    {
        const AVRational rate = Av().av_guess_frame_rate(m_format.get(), m_stream, nullptr);
        const double value = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
        return value > 0 && value <= 1000 ? value : 0.0;
    }

    // The clip's length in seconds; 0 when the container does not say.
    double Seconds() const
    {
        double seconds = 0;
        if (m_stream->duration != AV_NOPTS_VALUE && m_stream->duration > 0)
            seconds = double(m_stream->duration) * av_q2d(m_stream->time_base);
        else if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
            seconds = double(m_format->duration) / AV_TIME_BASE;
        return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    }

    // The timestamp the clip's times count from, in the stream's time base.
    int64_t StartTimestamp() const
    {
        return m_stream->start_time != AV_NOPTS_VALUE ? m_stream->start_time : 0;
    }

    // The container by the name of libavformat's muxer for such files: "mp4", "mov", "3gp",
    // "webm", "matroska", "avi", "mpegts"... Its demuxers read families ("mov,mp4,m4a,3gp,3g2,mj2",
    // "matroska,webm"), which an MP4's brand and a Matroska file's document type tell apart.
    std::string ContainerName() const
    {
        const std::string family = m_format->iformat->name;
        if (family.rfind("mov,", 0) == 0) {
            const AVDictionaryEntry* brand =
                Av().av_dict_get(m_format->metadata, "major_brand", nullptr, 0);
            // A QuickTime file older than brands has none.
            const std::string name = brand != nullptr ? brand->value : "qt  ";
            if (name == "qt  ")
                return "mov";
            if (name.rfind("3g2", 0) == 0)
                return "3g2";
            if (name.rfind("3g", 0) == 0)
                return "3gp";
            return "mp4";
        }
        if (family == "matroska,webm")
            return MatroskaDocType(m_input.data, m_input.size) == "webm" ? "webm" : "matroska";
        return family.substr(0, family.find(','));
    }

    bool Alpha() const
    {
        const AVPixFmtDescriptor* pixels =
            Av().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(m_stream->codecpar->format));
        return StreamHasAlphaPlane(m_stream) ||
               (pixels != nullptr && (pixels->flags & AV_PIX_FMT_FLAG_ALPHA) != 0);
    }

private:
    // The decoders that read the stream information are held to the canvas limit as the
    // import's own is: a few bytes may declare frames of gigabytes.
    void ReadStreamInfo(const ImportLimits& limits)
    {
        const unsigned streams = m_format->nb_streams;
        std::vector<AVDictionary*> options(streams, nullptr);
        std::vector<std::pair<int, int>> declared(streams);
        const std::string pixels = std::to_string(limits.maxCanvasBytes / 4);
        for (unsigned i = 0; i < streams; ++i) {
            Av().av_dict_set(&options[i], "max_pixels", pixels.c_str(), 0);
            Av().av_dict_set(&options[i], "threads", "1", 0);
            const AVCodecParameters* codec = m_format->streams[i]->codecpar;
            declared[i] = {codec->width, codec->height};
        }
        const int error = Av().avformat_find_stream_info(m_format.get(), options.data());
        for (AVDictionary*& o : options)
            Av().av_dict_free(&o);
        if (error < 0)
            RaiseConvertError("the video clip does not decode: " + AvText(error));
        // A frame refused for its size leaves the stream without one; the size the container
        // declared then says why the clip is refused.
        for (unsigned i = 0; i < streams && i < m_format->nb_streams; ++i) {
            AVCodecParameters* codec = m_format->streams[i]->codecpar;
            if (codec->width <= 0 || codec->height <= 0) {
                codec->width = declared[i].first;
                codec->height = declared[i].second;
            }
        }
    }

    // Whether the container leaves a video stream's codec, size or rate to be found by decoding
    // (an elementary stream, MPEG-TS, a header that does not say).
    bool NeedsStreamInfo() const
    {
        if ((m_format->ctx_flags & AVFMTCTX_NOHEADER) != 0 || m_format->nb_streams == 0)
            return true;
        for (unsigned i = 0; i < m_format->nb_streams; ++i) {
            const AVStream* stream = m_format->streams[i];
            const AVCodecParameters* codec = stream->codecpar;
            if (codec->codec_type != AVMEDIA_TYPE_VIDEO)
                continue;
            const bool rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0;
            if (codec->codec_id == AV_CODEC_ID_NONE || codec->width <= 0 || codec->height <= 0 ||
                !rate)
                return true;
        }
        return false;
    }

    // The first video stream that is not a cover picture and that this system decodes.
    void ChooseStream()
    {
        bool video = false;
        for (unsigned i = 0; i < m_format->nb_streams; ++i) {
            AVStream* stream = m_format->streams[i];
            if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
                (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0)
                continue;
            video = true;
            if (const AVCodec* decoder = ChooseDecoder(stream)) {
                m_stream = stream;
                m_decoder = decoder;
                m_orientation = StreamOrientation(stream);
                return;
            }
        }
        if (!video)
            RaiseConvertError("the file holds no video stream", ImportProblem::NotAPicture);
        RaiseConvertError("the clip's video is in a codec this system's libavcodec does not "
                          "decode");
    }

    MemoryInput m_input;
    std::unique_ptr<AVIOContext, IoDelete> m_io;
    std::unique_ptr<AVFormatContext, FormatDelete> m_format;
    AVStream* m_stream = nullptr;
    const AVCodec* m_decoder = nullptr;
    int m_orientation = 1;
};

// The frames an import keeps of a clip: their moments and their delays.
struct ClipPlan
{
    int64_t startMicroseconds = 0;
    double fps = kDefaultClipFps;
    double seconds = 0; // the range's length
    int32_t frames = 0;

    int64_t Moment(int32_t i) const
    {
        return startMicroseconds + std::llround(double(i) * AV_TIME_BASE / fps);
    }
    // Where frame i ends, in hundredths from the range's start: rounded from the exact moment,
    // so that the delays' rounding does not add up; the last ends with the range.
    int64_t End(int32_t i) const
    {
        if (i + 1 >= frames)
            return std::max<int64_t>(1, std::llround(seconds * 100));
        return std::llround(double(i + 1) * 100 / fps);
    }
    int32_t Delay(int32_t i) const
    {
        return static_cast<int32_t>(End(i) - (i > 0 ? End(i - 1) : 0));
    }
};

void CheckRange(const ClipRange& clip)
{
    if (clip.fps < 1 || clip.fps > kMaxClipFps)
        RaiseConvertError(
            FormatString("the frame rate must be 1 to %d a second, not %d", kMaxClipFps, clip.fps),
            ImportProblem::BadOption);
    if (!std::isfinite(clip.start) || clip.start < 0)
        RaiseConvertError("the start must be a time from the clip's beginning",
                          ImportProblem::BadOption);
    if (!std::isfinite(clip.duration) || clip.duration < 0)
        RaiseConvertError("the duration must be a length of time", ImportProblem::BadOption);
    if (clip.duration > kMaxClipSeconds)
        RaiseConvertError(FormatString("the duration %s is longer than the %.0f s a clip's import "
                                       "takes at most",
                                       FormatClipTime(clip.duration).c_str(), kMaxClipSeconds),
                          ImportProblem::BadOption);
}

ClipPlan PlanClip(const COpenClip& clip, const ClipRange& range)
{
    CheckRange(range);
    const double length = clip.Seconds();
    if (length > 0 && range.start >= length)
        RaiseConvertError(FormatString("the start %s lies past the end of the %s clip",
                                       FormatClipTime(range.start).c_str(),
                                       FormatClipTime(length).c_str()),
                          ImportProblem::BadOption);
    ClipPlan plan;
    plan.startMicroseconds = std::llround(range.start * AV_TIME_BASE);
    plan.seconds = range.duration > 0 ? range.duration : kDefaultClipSeconds;
    if (length > 0)
        plan.seconds = std::min(plan.seconds, length - range.start);
    const double rate = clip.FrameRate();
    plan.fps = rate > 0 ? std::min<double>(range.fps, rate) : range.fps;
    // Moments up to a hundredth before the range's end: the last frame then has a delay of at
    // least one hundredth.
    plan.frames =
        static_cast<int32_t>(std::max(1.0, std::ceil((plan.seconds - 0.01) * plan.fps - 1e-9)));
    return plan;
}

// log2 of a reduction a sink accepts (1, 2, 4 or 8); 0 for any other number.
int ReductionShift(int reduction)
{
    switch (reduction) {
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return 0;
    }
}

// Decodes a clip's stream from the keyframe before the range and hands the sink the frame shown
// at each of the plan's moments, at the clip's size as shown or, where the sink accepts it and
// the frames' pixel format allows, at 1 / reduction of it (ceil(width / reduction) x
// ceil(height / reduction), the last column and row averaging what is left).
class CClipDecoder
{
public:
    CClipDecoder(const COpenClip& clip, const ClipPlan& plan, const ImportLimits& limits,
                 unsigned threads, int reduction, CFrameSink& sink)
        : m_clip(clip)
        , m_plan(plan)
        , m_sink(sink)
        , m_shift(ReductionShift(reduction))
        , m_held(NewFrame())
        , m_decoded(NewFrame())
    {
        AVStream* stream = clip.Stream();
        m_codec.reset(Av().avcodec_alloc_context3(clip.Decoder()));
        if (!m_codec)
            RaiseOutOfMemory();
        if (Av().avcodec_parameters_to_context(m_codec.get(), stream->codecpar) < 0)
            RaiseOutOfMemory();
        m_codec->pkt_timebase = stream->time_base;
        m_codec->thread_count = static_cast<int>(std::min(threads, 16u));
        m_codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        m_codec->max_pixels = static_cast<int64_t>(limits.maxCanvasBytes / 4);
        if (const int error = Av().avcodec_open2(m_codec.get(), clip.Decoder(), nullptr); error < 0)
            RaiseConvertError("the clip's video does not decode: " + AvText(error));
        m_budget = limits.maxStreamBytes * kDecodeBudgetFactor;
        const double rate = clip.FrameRate() > 0 ? clip.FrameRate() : plan.fps;
        m_frameStep = std::max<int64_t>(1, std::llround(AV_TIME_BASE / rate));
        m_converter = std::make_unique<CClipConverter>(clip.StoredWidth(), clip.StoredHeight(),
                                                       clip.Orientation(), m_shift,
                                                       threads != 1 && plan.frames > 1);
    }

    void Run()
    {
        SeekToStart();
        const PacketPtr packet(Av().av_packet_alloc());
        if (!packet)
            RaiseOutOfMemory();
        bool damagedRead = false;
        for (uint32_t count = 0; m_next < m_plan.frames && !m_overBudget; ++count) {
            if (count % 8 == 0)
                m_sink.Working();
            const int error = Av().av_read_frame(m_clip.Format(), packet.get());
            if (error < 0) {
                damagedRead = error != AVERROR_EOF;
                break;
            }
            if (packet->stream_index == m_clip.Stream()->index) {
                // Read by the decoder as each packet is handed to it, on its threads too.
                m_codec->skip_frame = Shown(*packet) ? AVDISCARD_DEFAULT : AVDISCARD_NONREF;
                Send(packet.get());
            }
            Av().av_packet_unref(packet.get());
        }
        if (m_next < m_plan.frames && !m_overBudget)
            Send(nullptr);
        Finish(damagedRead);
    }

private:
    // Whether the packet's frame may be shown at one of the plan's moments: from its timestamp
    // until the next frame's, by its duration. A packet that does not say both may be.
    bool Shown(const AVPacket& packet) const
    {
        if (packet.pts == AV_NOPTS_VALUE || packet.duration <= 0)
            return true;
        const AVRational base = m_clip.Stream()->time_base;
        const int64_t from =
            Av().av_rescale_q(packet.pts - m_clip.StartTimestamp(), base, AV_TIME_BASE_Q);
        const int64_t until = from + Av().av_rescale_q(packet.duration, base, AV_TIME_BASE_Q);
        // The first moment at or after the frame's start, from an estimate a moment before it.
        int64_t i = int64_t(std::floor(double(from - kTimeSlack - m_plan.startMicroseconds) *
                                       m_plan.fps / AV_TIME_BASE)) -
                    1;
        i = std::clamp<int64_t>(i, 0, m_plan.frames);
        while (i < m_plan.frames && m_plan.Moment(int32_t(i)) + kTimeSlack < from)
            ++i;
        return i < m_plan.frames && m_plan.Moment(int32_t(i)) + kTimeSlack < until;
    }

    void SeekToStart()
    {
        if (m_plan.startMicroseconds <= 0)
            return;
        const AVStream* stream = m_clip.Stream();
        const int64_t target =
            m_clip.StartTimestamp() +
            Av().av_rescale_q(m_plan.startMicroseconds, AV_TIME_BASE_Q, stream->time_base);
        // BACKWARD lands on the keyframe at or before the target. A clip that cannot seek is
        // decoded from its beginning, which is slower but the same frames.
        if (Av().av_seek_frame(m_clip.Format(), stream->index, target, AVSEEK_FLAG_BACKWARD) < 0)
            Av().av_seek_frame(m_clip.Format(), stream->index, m_clip.StartTimestamp(),
                               AVSEEK_FLAG_BACKWARD);
    }

    // One packet to the decoder (null: the end of the stream), then every frame it has ready.
    void Send(const AVPacket* packet)
    {
        int error = Av().avcodec_send_packet(m_codec.get(), packet);
        if (error == AVERROR(EAGAIN)) {
            Receive();
            error = Av().avcodec_send_packet(m_codec.get(), packet);
        }
        if (error < 0 && error != AVERROR_EOF)
            ++m_damaged;
        Receive();
    }

    void Receive()
    {
        while (m_next < m_plan.frames && !m_overBudget) {
            const int error = Av().avcodec_receive_frame(m_codec.get(), m_decoded.get());
            if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
                return;
            if (error < 0) {
                ++m_damaged;
                return;
            }
            OnFrame();
            Av().av_frame_unref(m_decoded.get());
        }
    }

    // A decoded frame replaces the held one; the held one first goes out for every moment
    // that passed before the new one shows.
    void OnFrame()
    {
        m_pixelsDecoded += uint64_t(m_decoded->width) * uint64_t(m_decoded->height);
        if (m_pixelsDecoded > m_budget)
            m_overBudget = true;
        const int64_t timestamp = m_decoded->best_effort_timestamp;
        int64_t moment = m_heldMoment + m_frameStep;
        if (timestamp != AV_NOPTS_VALUE)
            moment = Av().av_rescale_q(timestamp - m_clip.StartTimestamp(),
                                       m_clip.Stream()->time_base, AV_TIME_BASE_Q);
        if (m_holding)
            while (m_next < m_plan.frames && moment > m_plan.Moment(m_next) + kTimeSlack)
                Emit();
        Av().av_frame_unref(m_held.get());
        Av().av_frame_move_ref(m_held.get(), m_decoded.get());
        m_holding = true;
        m_heldMoment = moment;
    }

    // The stream has ended: the held frame shows until its own end. Moments past that are
    // missing from the clip.
    void Finish(bool damagedRead)
    {
        if (m_holding)
            while (m_next < m_plan.frames &&
                   m_plan.Moment(m_next) + kTimeSlack < m_heldMoment + m_frameStep)
                Emit();
        Deliver(true);
        const bool damaged = damagedRead || m_damaged > 0;
        if (m_next == 0) {
            if (m_overBudget)
                RaiseConvertError("the clip needs too much decoding to reach the range",
                                  ImportProblem::TooLarge);
            if (!m_holding)
                RaiseConvertError("no frame of the clip's video decodes");
            RaiseConvertError(FormatString(
                "the clip's video ends at %s, before the start %s",
                FormatClipTime(double(m_heldMoment) / AV_TIME_BASE).c_str(),
                FormatClipTime(double(m_plan.startMicroseconds) / AV_TIME_BASE).c_str()));
        }
        if (m_next < m_plan.frames)
            m_sink.Warning(FormatString("the clip's video ends early, at %s: %d of %d frames "
                                        "(it may be damaged or cut short)",
                                        FormatClipTime(double(m_heldMoment) / AV_TIME_BASE).c_str(),
                                        m_next, m_plan.frames));
        else if (damaged)
            m_sink.Warning("part of the clip's video is damaged and was left out");
    }

    // The held frame for the plan's next moment, converted beside the decoding; the canvases
    // converted so far go to the sink.
    void Emit()
    {
        m_converter->Add(*m_held, m_plan.Delay(m_next));
        ++m_next;
        Deliver(false);
    }

    // The converted canvases in order to the sink (which may take their pixels); with wait,
    // every one still converting too.
    void Deliver(bool wait)
    {
        int32_t delay = 0;
        while (m_converter->Next(&m_canvas, &delay, wait))
            m_sink.TakeFrame(&m_canvas, delay);
    }

    const COpenClip& m_clip;
    const ClipPlan& m_plan;
    CFrameSink& m_sink;
    int m_shift = 0; // log2 of the reduction the frames are taken at
    std::unique_ptr<AVCodecContext, CodecDelete> m_codec;
    std::unique_ptr<CClipConverter> m_converter;
    FramePtr m_held;    // the latest frame decoded, not yet replaced
    FramePtr m_decoded; // the frame being received
    bool m_holding = false;
    int64_t m_heldMoment = 0; // microseconds from the clip's beginning
    int64_t m_frameStep = 0;  // one frame of the clip's rate, in microseconds
    int32_t m_next = 0;       // the plan's next moment
    int m_damaged = 0;        // packets or frames the decoder refused
    uint64_t m_pixelsDecoded = 0;
    uint64_t m_budget = 0;
    bool m_overBudget = false;
    RgbaImage m_canvas; // as shown, the last one handed to the sink
};

// Refuses a clip whose frames pass the canvas limit, before anything of their size is decoded.
// A container that does not declare the size leaves it to the stream information, whose
// decoders refuse frames past the limit: then no size is known.
void CheckClipSize(const COpenClip& clip, const ImportLimits& limits)
{
    if (clip.StoredWidth() <= 0 || clip.StoredHeight() <= 0)
        RaiseConvertError(
            FormatString("the clip's video does not decode, or its frames are larger "
                         "than the %llu MiB a frame the import takes",
                         static_cast<unsigned long long>(limits.maxCanvasBytes >> 20)));
    CheckCanvasLimits(clip.ShownWidth(), clip.ShownHeight(), 1, limits);
}

// Keeps the one frame it is given.
class CFirstFrameSink final : public CFrameSink
{
public:
    int Begin(const PictureHeader&) override { return 1; }
    void Frame(const RgbaImage& canvas, int32_t) override
    {
        if (!m_taken)
            m_image = canvas;
        m_taken = true;
    }
    RgbaImage Take() { return std::move(m_image); }

private:
    RgbaImage m_image;
    bool m_taken = false;
};

template <class Result, class Work> Result Describing(Work&& work)
{
    Result result;
    try {
        work(&result);
        result.ok = true;
    } catch (CException* e) {
        const ExceptionPtr owner(e);
        FailureText text = DescribeFailure(e);
        result.problem = text.problem;
        result.reason = std::move(text.reason);
    } catch (const std::bad_alloc&) {
        result.problem = ImportProblem::OutOfMemory;
        result.reason = "out of memory";
    }
    return result;
}
} // namespace

bool IsVideoClip(const uint8_t* data, size_t size) noexcept
{
    return ProbeContainer(data, size) != nullptr;
}

void DecodeVideoPicture(const uint8_t* data, size_t size, const ImportLimits& limits,
                        const ClipRange& clip, unsigned threads, CFrameSink& sink)
{
    const COpenClip opened(data, size, limits);
    const ClipPlan plan = PlanClip(opened, clip);
    CheckClipSize(opened, limits);
    PictureHeader header;
    header.format = FormatVideo;
    header.width = opened.ShownWidth();
    header.height = opened.ShownHeight();
    header.frameCount = plan.frames;
    header.loopCount = 0; // a clip made into a GIF plays over and over, as clips are watched
    header.container = opened.ContainerName();
    const int reduction = sink.Begin(header);
    CClipDecoder decoder(opened, plan, limits, threads, reduction, sink);
    decoder.Run();
}

ClipInfo ReadClipInfo(const uint8_t* data, size_t size, const ImportLimits& limits)
{
    return Describing<ClipInfo>([&](ClipInfo* info) {
        const COpenClip opened(data, size, limits);
        CheckClipSize(opened, limits);
        info->width = opened.ShownWidth();
        info->height = opened.ShownHeight();
        info->seconds = opened.Seconds();
        info->frameRate = opened.FrameRate();
        info->alpha = opened.Alpha();
        info->container = opened.ContainerName();
        info->codec = Av().avcodec_get_name(opened.Stream()->codecpar->codec_id);
    });
}

ClipFrame ReadClipFrame(const uint8_t* data, size_t size, double seconds,
                        const ImportLimits& limits, unsigned threads)
{
    return Describing<ClipFrame>([&](ClipFrame* out) {
        const COpenClip opened(data, size, limits);
        ClipRange range;
        range.start = std::max(0.0, seconds);
        range.duration = 0.01;
        range.fps = kMaxClipFps;
        // Past the end, the last frame: its moment is one frame before the end.
        const double length = opened.Seconds();
        const double rate = opened.FrameRate() > 0 ? opened.FrameRate() : kMaxClipFps;
        if (length > 0)
            range.start = std::max(0.0, std::min(range.start, length - 1.0 / rate));
        const ClipPlan plan = PlanClip(opened, range);
        CheckClipSize(opened, limits);
        CFirstFrameSink sink;
        CClipDecoder decoder(opened, plan, limits, threads, 1, sink);
        decoder.Run();
        out->image = sink.Take();
    });
}
