#include "io/video_file_writer.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace bt {

namespace {

// Bytes FFmpeg gathers before it hands them to the descriptor.
constexpr int kIoBufferSize = 1 << 16;

// The muxers seek back to fill in sizes, so writes go to an explicit position.
struct Output {
    int fd = -1;
    int64_t position = 0;
    int64_t end = 0; // one past the furthest byte written
    bool failed = false;
};

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int writeBytes(void* opaque, const uint8_t* data, int size)
#else
int writeBytes(void* opaque, uint8_t* data, int size)
#endif
{
    Output& output = *static_cast<Output*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t written = ::pwrite(output.fd, data + done, static_cast<std::size_t>(size - done), output.position);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            output.failed = true;
            return written < 0 ? AVERROR(errno) : AVERROR(EIO);
        }
        done += static_cast<int>(written);
        output.position += written;
    }
    output.end = std::max(output.end, output.position);
    return size;
}

int64_t seekTo(void* opaque, int64_t offset, int whence)
{
    Output& output = *static_cast<Output*>(opaque);
    if (whence & AVSEEK_SIZE)
        return output.end;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        output.position = offset;
        break;
    case SEEK_CUR:
        output.position += offset;
        break;
    case SEEK_END:
        output.position = output.end + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    return output.position;
}

const AVCodec* encoderFor(VideoFormat format)
{
    switch (format) {
    case VideoFormat::H264Mp4:
        return avcodec_find_encoder_by_name("libx264");
    case VideoFormat::Mpeg4Mp4:
        return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    case VideoFormat::MjpegAvi:
        return avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    }
    return nullptr;
}

} // namespace

const char* fourccOf(VideoFormat format)
{
    switch (format) {
    case VideoFormat::H264Mp4:
        return "avc1";
    case VideoFormat::Mpeg4Mp4:
        return "mp4v";
    case VideoFormat::MjpegAvi:
        return "MJPG";
    }
    return "";
}

const char* extensionOf(VideoFormat format)
{
    return format == VideoFormat::MjpegAvi ? ".avi" : ".mp4";
}

struct VideoFileWriter::State {
    Output output;
    AVFormatContext* container = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    cv::Mat planes; // a BGR frame being encoded, converted to I420
    cv::Size size;
    int64_t nextPts = 0;
    bool failed = false;

    ~State()
    {
        av_packet_free(&packet);
        av_frame_free(&picture);
        avcodec_free_context(&codec);
        if (container) {
            if (container->pb)
                av_freep(&container->pb->buffer);
            avio_context_free(&container->pb);
            avformat_free_context(container);
        }
    }

    // Hands `frame` (nullptr: the end) to the encoder and writes what comes out.
    bool encode(const AVFrame* frame)
    {
        if (failed || avcodec_send_frame(codec, frame) < 0)
            return !(failed = true);
        for (;;) {
            const int received = avcodec_receive_packet(codec, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                break;
            if (received < 0)
                return !(failed = true);
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int written = av_interleaved_write_frame(container, packet);
            av_packet_unref(packet);
            if (written < 0)
                return !(failed = true);
        }
        failed = output.failed;
        return !failed;
    }
};

VideoFileWriter::VideoFileWriter() = default;
VideoFileWriter::~VideoFileWriter() = default;

bool VideoFileWriter::open(VideoFormat format, int fd, double framesPerSecond, const cv::Size& frameSize,
                           int threads, RateControl rateControl)
{
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.output.fd = fd;
    // Video formats take even sizes: the last odd column and row are left out.
    s.size = cv::Size(frameSize.width & ~1, frameSize.height & ~1);
    const AVCodec* encoder = encoderFor(format);
    if (!encoder || s.size.width <= 0 || s.size.height <= 0 ||
        avformat_alloc_output_context2(&s.container, nullptr, format == VideoFormat::MjpegAvi ? "avi" : "mp4",
                                       nullptr) < 0)
        return false;
    s.codec = avcodec_alloc_context3(encoder);
    if (!s.codec)
        return false;
    const AVRational rate = av_d2q(framesPerSecond, 100000);
    s.codec->width = s.size.width;
    s.codec->height = s.size.height;
    // BGR frames are converted by OpenCV, whose 4:2:0 planes are BT.601 limited range.
    // Planes decoded from a clip pass as they came, as a round trip through BGR would
    // leave them: the capture back-end takes them for BT.601 too.
    s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    s.codec->color_range = AVCOL_RANGE_MPEG;
    s.codec->colorspace = AVCOL_SPC_SMPTE170M;
    s.codec->time_base = av_inv_q(rate);
    s.codec->framerate = rate;
    s.codec->thread_count = threads;
    if (s.container->oformat->flags & AVFMT_GLOBALHEADER)
        s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (format == VideoFormat::H264Mp4) {
        // Speed over size. Each frame x264 holds costs about 12 MB at 1080p, and every
        // frame thread holds frames of its own: a short look-ahead and two B-frames at most.
        av_dict_set(&options, "preset", "veryfast", 0);
        // A constant quantiser needs none of the per-frame analysis (a half-size copy of
        // the frame for the look-ahead, weighted prediction, scene cuts, B-frame choice),
        // which x264 does on the calling thread alone. 25 gave about the quality and the
        // size of the rate control's default on the labelled clips; the quicker motion
        // search cost them 0.1 to 0.2 dB and 2% in size.
        av_dict_set(&options, "x264-params",
                    rateControl == RateControl::Constant
                        ? "qp=25:bframes=0:rc-lookahead=0:sync-lookahead=0:scenecut=0:mbtree=0:weightp=0:"
                          "me=dia:subme=1"
                        : "rc-lookahead=3:sync-lookahead=0:bframes=2",
                    0);
    } else {
        s.codec->flags |= AV_CODEC_FLAG_QSCALE;
        s.codec->global_quality = FF_QP2LAMBDA * 3;
        // Motion JPEG is full-range by its standard; the frames come limited-range.
        s.codec->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    }
    const int opened = avcodec_open2(s.codec, encoder, &options);
    av_dict_free(&options);
    if (opened < 0)
        return false;

    s.stream = avformat_new_stream(s.container, nullptr);
    if (!s.stream || avcodec_parameters_from_context(s.stream->codecpar, s.codec) < 0)
        return false;
    s.stream->time_base = s.codec->time_base;
    s.stream->avg_frame_rate = rate;

    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer)
        return false;
    s.container->pb = avio_alloc_context(buffer, kIoBufferSize, 1, &s.output, nullptr, writeBytes, seekTo);
    if (!s.container->pb) {
        av_free(buffer);
        return false;
    }
    s.container->pb->seekable = AVIO_SEEKABLE_NORMAL;
    s.container->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_write_header(s.container, nullptr) < 0 || s.output.failed)
        return false;

    s.picture = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.picture || !s.packet)
        return false;
    // The planes point into one contiguous I420 image, given with each frame.
    s.picture->format = s.codec->pix_fmt;
    s.picture->width = s.size.width;
    s.picture->height = s.size.height;
    s.picture->linesize[0] = s.size.width;
    s.picture->linesize[1] = s.size.width / 2;
    s.picture->linesize[2] = s.size.width / 2;
    return true;
}

bool VideoFileWriter::write(const cv::Mat& frame)
{
    if (!state_ || state_->failed)
        return false;
    State& s = *state_;
    const bool bgr = frame.type() == CV_8UC3 && frame.cols >= s.size.width && frame.rows >= s.size.height;
    const bool i420 = frame.type() == CV_8UC1 && frame.isContinuous() && frame.cols == s.size.width &&
                      frame.rows == s.size.height * 3 / 2;
    if (!bgr && !i420)
        return !(s.failed = true);
    if (bgr) {
        // OpenCV's conversion runs on its worker threads, several times faster than one.
        cv::cvtColor(frame(cv::Rect(cv::Point(), s.size)), s.planes, cv::COLOR_BGR2YUV_I420);
    }
    // The encoder copies a picture it does not own before the call returns.
    uint8_t* const data = bgr ? s.planes.data : const_cast<uint8_t*>(frame.data);
    const int area = s.size.width * s.size.height;
    s.picture->data[0] = data;
    s.picture->data[1] = data + area;
    s.picture->data[2] = data + area + area / 4;
    s.picture->pts = s.nextPts++;
    return s.encode(s.picture);
}

bool VideoFileWriter::finish()
{
    if (!state_ || state_->failed)
        return false;
    State& s = *state_;
    if (!s.encode(nullptr) || av_write_trailer(s.container) < 0)
        return false;
    avio_flush(s.container->pb);
    // Every byte the muxer wrote must be in the file, and the file no longer than that.
    struct stat file {};
    return !s.output.failed && s.container->pb->error == 0 && ::fstat(s.output.fd, &file) == 0 &&
           file.st_size == s.output.end && s.output.end > 0;
}

} // namespace bt
