#include "io/stream_decoder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace bt {

namespace {

// Pixels of room past the end of each converted line.
constexpr int kLineSlack = 32;

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ScalerFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

using Input = std::unique_ptr<AVFormatContext, InputCloser>;

// The container's header alone: probing the streams further would decode frames (tens of
// milliseconds at 1080p), and the decoder learns the rest from the first frame.
Input openInput(const std::string& path)
{
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    return Input(opened);
}

// The first video stream, as the capture back-end reads it; -1 for none.
int firstVideoStream(const AVFormatContext& input)
{
    for (unsigned i = 0; i < input.nb_streams; ++i)
        if (input.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            return static_cast<int>(i);
    return -1;
}

// Whether the stream asks for its picture to be turned, as the capture back-end then does.
bool rotated(const AVStream& stream)
{
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return false;
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    return std::isfinite(angle) && std::abs(angle) > 0.5;
}

// Whether a region of a picture in `format` can be converted on its own: planes of whole
// bytes a pixel, no palette, not in hardware.
bool regionsCut(AVPixelFormat format)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    return descriptor &&
           (descriptor->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL)) == 0;
}

} // namespace

struct StreamDecoder::State {
    Input input;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    std::unique_ptr<AVPacket, PacketFreer> packet;
    std::unique_ptr<AVFrame, FrameFreer> frame;
    std::unique_ptr<SwsContext, ScalerFreer> scaler;
    int stream = -1;
    std::vector<int64_t> times; // every frame's presentation time, ascending: frame k is times[k]
    std::vector<int> keyframes; // indices of the frames a decoder can start from, ascending
    int current = -1;           // index of the frame in `frame`; -1 for none
    int seekFrames = 0;         // what a seek costs beyond the frames from its keyframe:
                                // the threads fill again before the first frame comes out
    bool draining = false;      // the demuxer is done and the decoder is being emptied
    std::size_t decoded = 0;

    // The index of the frame whose time is `time`; -1 when no frame has it.
    int indexOf(int64_t time) const
    {
        const auto at = std::lower_bound(times.begin(), times.end(), time);
        return at != times.end() && *at == time ? static_cast<int>(at - times.begin()) : -1;
    }

    // The last keyframe at or before frame `index`; 0 when there is none.
    int keyframeBefore(int index) const
    {
        const auto after = std::upper_bound(keyframes.begin(), keyframes.end(), index);
        return after == keyframes.begin() ? 0 : *(after - 1);
    }

    // Decodes the next frame into `frame`; false at the end or on an error.
    bool decodeNext()
    {
        for (;;) {
            const int received = avcodec_receive_frame(codec.get(), frame.get());
            if (received == 0) {
                ++decoded;
                return true;
            }
            if (received != AVERROR(EAGAIN) || draining)
                return false;
            if (av_read_frame(input.get(), packet.get()) < 0) {
                draining = true;
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            const bool ours = packet->stream_index == stream;
            const int sent = ours ? avcodec_send_packet(codec.get(), packet.get()) : 0;
            av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                return false;
        }
    }

    // Decodes the next frame and takes its index from its time. Going straight on, a
    // frame the decoder skipped would shift every later index from what a plain read
    // counts: that, like a time not indexed, ends the reading.
    bool advance(bool straightOn)
    {
        if (!decodeNext())
            return false;
        const int index = indexOf(frame->best_effort_timestamp);
        if (index < 0 || (straightOn && index != current + 1))
            return false;
        current = index;
        return true;
    }

    bool seekTo(int keyframe)
    {
        if (av_seek_frame(input.get(), stream, times[static_cast<std::size_t>(keyframe)], AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(codec.get());
        draining = false;
        current = -1;
        return true;
    }

    // Converts `region` of the frame in `frame` into `crop`.
    bool convert(const cv::Rect& region, cv::Mat& crop)
    {
        const AVPixelFormat format = static_cast<AVPixelFormat>(frame->format);
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
        if (!descriptor)
            return false;
        // Chroma planes cover pixels in blocks: the region cut starts on a block's corner.
        const int blockX = 1 << descriptor->log2_chroma_w;
        const int blockY = 1 << descriptor->log2_chroma_h;
        const int x0 = region.x / blockX * blockX;
        const int y0 = region.y / blockY * blockY;
        const cv::Rect cut = cv::Rect(x0, y0, region.br().x - x0, region.br().y - y0) &
                             cv::Rect(0, 0, frame->width, frame->height);
        if (cut.empty())
            return false;
        // Planes 1 and 2 hold chroma, subsampled in YUV formats (by nothing in RGB ones);
        // plane 0 holds luma or packed pixels, plane 3 alpha, at full size.
        const uint8_t* source[4] = {nullptr, nullptr, nullptr, nullptr};
        for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
            int step = 0;
            for (int c = 0; c < descriptor->nb_components; ++c)
                if (descriptor->comp[c].plane == plane)
                    step = std::max(step, descriptor->comp[c].step);
            const bool chroma = plane == 1 || plane == 2;
            const int x = chroma ? cut.x >> descriptor->log2_chroma_w : cut.x;
            const int y = chroma ? cut.y >> descriptor->log2_chroma_h : cut.y;
            source[plane] = frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane] +
                            static_cast<std::ptrdiff_t>(x) * step;
        }
        scaler.reset(sws_getCachedContext(scaler.release(), cut.width, cut.height, format, cut.width, cut.height,
                                          AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!scaler)
            return false;
        // The scaler's vector code writes a little past the end of a line: the lines it
        // is given are longer, and one more follows.
        cv::Mat converted(cut.height + 1, cut.width + kLineSlack, CV_8UC3);
        uint8_t* target[4] = {converted.data, nullptr, nullptr, nullptr};
        const int targetStride[4] = {static_cast<int>(converted.step[0]), 0, 0, 0};
        if (sws_scale(scaler.get(), source, frame->linesize, 0, cut.height, target, targetStride) != cut.height)
            return false;
        // A copy of its own: filters on a part of a larger image read the pixels beyond it,
        // and the slack past each line and the extra line were never written.
        crop = converted(cv::Rect(region.x - cut.x, region.y - cut.y, std::min(region.width, cut.width),
                                  std::min(region.height, cut.height)) &
                         cv::Rect(0, 0, cut.width, cut.height))
                   .clone();
        return true;
    }
};

StreamDecoder::StreamDecoder() = default;
StreamDecoder::~StreamDecoder() = default;

std::optional<StreamIndex> indexStream(const std::string& path)
{
    const Input scan = openInput(path);
    if (!scan)
        return std::nullopt;
    const int stream = firstVideoStream(*scan);
    if (stream < 0)
        return std::nullopt;
    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!packet)
        return std::nullopt;
    StreamIndex index;
    std::vector<int64_t> keyTimes;
    while (av_read_frame(scan.get(), packet.get()) >= 0) {
        const bool ours = packet->stream_index == stream;
        const int64_t time = packet->pts;
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        av_packet_unref(packet.get());
        if (!ours)
            continue;
        if (time == AV_NOPTS_VALUE)
            return std::nullopt;
        index.times.push_back(time);
        if (key)
            keyTimes.push_back(time);
    }
    std::sort(index.times.begin(), index.times.end());
    if (index.times.empty() || std::adjacent_find(index.times.begin(), index.times.end()) != index.times.end())
        return std::nullopt;
    for (const int64_t time : keyTimes)
        index.keyframes.push_back(static_cast<int>(
            std::lower_bound(index.times.begin(), index.times.end(), time) - index.times.begin()));
    std::sort(index.keyframes.begin(), index.keyframes.end());
    return index;
}

bool StreamDecoder::open(const std::string& path, int threads, const StreamIndex* knownIndex)
{
    state_.reset();
    auto state = std::make_unique<State>();
    // The index first, from the packets alone: every frame's time and which are keyframes.
    std::optional<StreamIndex> index = knownIndex ? std::optional<StreamIndex>(*knownIndex) : indexStream(path);
    if (!index)
        return false;
    state->times = std::move(index->times);
    state->keyframes = std::move(index->keyframes);

    state->input = openInput(path);
    if (!state->input)
        return false;
    state->stream = firstVideoStream(*state->input);
    if (state->stream < 0)
        return false;
    const AVStream& stream = *state->input->streams[state->stream];
    if (rotated(stream))
        return false;
    const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!decoder)
        return false;
    state->codec.reset(avcodec_alloc_context3(decoder));
    if (!state->codec || avcodec_parameters_to_context(state->codec.get(), stream.codecpar) < 0)
        return false;
    state->codec->thread_count = std::max(1, threads);
    state->seekFrames = state->codec->thread_count;
    if (avcodec_open2(state->codec.get(), decoder, nullptr) < 0)
        return false;
    state->packet.reset(av_packet_alloc());
    state->frame.reset(av_frame_alloc());
    if (!state->packet || !state->frame)
        return false;
    // A decoder may drop frames before the first it can show (leading frames of an open
    // group of pictures): a plain read counts from the first frame that comes out.
    if (!state->decodeNext())
        return false;
    const int first = state->indexOf(state->frame->best_effort_timestamp);
    if (first < 0)
        return false;
    state->times.erase(state->times.begin(), state->times.begin() + first);
    for (int& keyframe : state->keyframes)
        keyframe -= first;
    state->keyframes.erase(std::remove_if(state->keyframes.begin(), state->keyframes.end(),
                                          [](int keyframe) { return keyframe < 0; }),
                           state->keyframes.end());
    state->current = 0;
    if (!regionsCut(static_cast<AVPixelFormat>(state->frame->format)))
        return false;
    state_ = std::move(state);
    return true;
}

cv::Size StreamDecoder::frameSize() const
{
    return state_ ? cv::Size(state_->frame->width, state_->frame->height) : cv::Size();
}

bool StreamDecoder::read(int index, const cv::Rect& region, cv::Mat& crop)
{
    return positionAt(index) && state_->convert(region, crop);
}

bool StreamDecoder::readPlanes(int index, cv::Mat& y, cv::Mat& u, cv::Mat& v)
{
    if (!positionAt(index))
        return false;
    const AVFrame& frame = *state_->frame;
    // Full-range (JPEG) 4:2:0 has its own format, or says so in its range.
    if (frame.format != AV_PIX_FMT_YUV420P || frame.color_range == AVCOL_RANGE_JPEG)
        return false;
    const int width = frame.width & ~1;
    const int height = frame.height & ~1;
    if (width <= 0 || height <= 0)
        return false;
    y = cv::Mat(height, width, CV_8UC1, frame.data[0], static_cast<std::size_t>(frame.linesize[0]));
    u = cv::Mat(height / 2, width / 2, CV_8UC1, frame.data[1], static_cast<std::size_t>(frame.linesize[1]));
    v = cv::Mat(height / 2, width / 2, CV_8UC1, frame.data[2], static_cast<std::size_t>(frame.linesize[2]));
    return true;
}

bool StreamDecoder::positionAt(int index)
{
    State* state = state_.get();
    if (!state || index < 0 || index >= static_cast<int>(state->times.size()))
        return false;
    if (index == state->current)
        return true;
    const int keyframe = state->keyframeBefore(index);
    const long through = index > state->current ? index - state->current : LONG_MAX;
    const long sought = static_cast<long>(index - keyframe) + state->seekFrames;
    bool straightOn = true;
    if (sought < through) {
        if (!state->seekTo(keyframe))
            return false;
        straightOn = false;
    }
    while (state->current < index)
        if (!state->advance(straightOn && state->current >= 0))
            return false;
    return state->current == index;
}

std::size_t StreamDecoder::framesDecoded() const
{
    return state_ ? state_->decoded : 0;
}

} // namespace bt
