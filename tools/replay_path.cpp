// replay-path: decides the ball's path from a recorded candidate file, without the video.
//
//   replay-path CANDIDATES_CSV [FOLLOW_OPTIONS] [tracklets]
//
// Prints the path as "track.csv" rows (frame,time,visible,x,y,width,height,segment,
// confidence; the time left empty), so that score-track can score it; with `tracklets`
// it also lists every tracklet to standard error (first and last frame, points, median
// diameter, plausibility, value). Status 2 with one line when a file cannot be read.

#include "detect/candidate_file.h"
#include "settings/follow_options.h"
#include "settings/settings.h"
#include "track/follow/follow_tracker.h"
#include "track/follow/path_decision.h"
#include "track/follow/tracklets.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

using namespace bt;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: replay-path CANDIDATES_CSV [FOLLOW_OPTIONS] [tracklets]\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in)
            throw CandidateFileError(std::string("cannot read '") + argv[1] + "'");
        const ClipCandidates clip = readCandidateFile(in);
        const FollowOptions options = argc >= 3 && std::string(argv[2]) != "-" ? readFollowOptions(argv[2])
                                                                               : FollowOptions();
        if (argc >= 4 && std::string(argv[3]) == "tracklets")
            for (const Tracklet& t : buildTracklets(clip, options)) {
                const TrackletMeasures& m = t.measures;
                std::fprintf(stderr, "%d %d %zu %.1f %.2f %.2f %.3f %.2f %.2f %.1f %.1f %.2f %.2f", t.firstFrame(),
                             t.lastFrame(), t.points.size(), t.diameter, t.plausibility, t.value, m.sizeSpread, m.scatter,
                             m.speed, m.extent, m.change, m.surround, m.outer);
                for (const TrackletPoint& p : t.points)
                    std::fprintf(stderr, " %d:%d", p.frame, p.index);
                std::fprintf(stderr, "\n");
            }
        // As the run reports it, every point of a proven path kept (scripts filter by
        // confidence) and the frames' size unknown, so a ball cut by the edge stays where
        // its blob showed it.
        const BallPath path =
            reportedPath(decidePath(clip, options), 0.0f, cv::Size(), static_cast<float>(options.leastSurePoint));
        std::printf("frame,time,visible,x,y,width,height,segment,confidence\n");
        std::size_t next = 0;
        for (int frame = 0; frame < path.frameCount; ++frame) {
            if (next < path.points.size() && path.points[next].frame == frame) {
                const PathPoint& p = path.points[next++];
                std::printf("%d,,1,%ld,%ld,%ld,%ld,%d,%.3f\n", frame, std::lround(p.x), std::lround(p.y),
                            std::lround(p.diameter), std::lround(p.diameter), p.segment, p.confidence);
            } else {
                std::printf("%d,,0,,,,,,\n", frame);
            }
        }
        for (const PathContact& contact : path.contacts)
            std::fprintf(stderr, "contact %d at %.0f,%.0f\n", contact.frame, contact.x, contact.y);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "replay-path: %s\n", error.what());
        return 2;
    }
    return 0;
}
