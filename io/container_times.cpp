#include "io/container_times.h"

#include <algorithm>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

namespace bt {

namespace {

// How far before `afterMs` the reading starts, so that packets stored before the
// decoder let go of their frames are seen too.
constexpr double kLookBackMs = 2000.0;

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

} // namespace

std::vector<double> containerTimesAfter(const std::string& path, double afterMs)
{
    std::vector<double> times;
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0)
        return times;
    const std::unique_ptr<AVFormatContext, InputCloser> input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return times;
    // The capture back-end reads the first video stream.
    int index = -1;
    for (unsigned i = 0; i < input->nb_streams && index < 0; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            index = static_cast<int>(i);
    if (index < 0)
        return times;
    const AVStream* stream = input->streams[index];
    const double secondsPerTick = av_q2d(stream->time_base);
    if (secondsPerTick <= 0.0)
        return times;
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const auto toMs = [&](int64_t pts) { return static_cast<double>(pts - start) * secondsPerTick * 1000.0; };

    // Only the end of the stream is wanted; where seeking fails, everything is read.
    const int64_t from = start + static_cast<int64_t>((afterMs - kLookBackMs) / 1000.0 / secondsPerTick);
    if (av_seek_frame(input.get(), index, from, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(input.get(), index, start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);

    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!packet)
        return times;
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && packet->pts != AV_NOPTS_VALUE) {
            const double ms = toMs(packet->pts);
            if (ms > afterMs)
                times.push_back(ms);
        }
        av_packet_unref(packet.get());
    }
    std::sort(times.begin(), times.end());
    return times;
}

} // namespace bt
