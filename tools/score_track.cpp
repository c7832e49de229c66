// score-track: how well a "track.csv" matches a clip's labels.
//
//   score-track TRACK_CSV LABELS_CSV
//
// Prints the counts, then precision, recall and F1, one "name value" a line.
// Status 2 with one line on standard error when a file cannot be read.

#include "eval/track_score.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace bt;

namespace {

template <typename Reader>
auto readFileWith(const std::string& path, Reader reader)
{
    std::ifstream in(path);
    if (!in)
        throw ScoreInputError("cannot read '" + path + "'");
    try {
        return reader(in);
    } catch (const ScoreInputError& error) {
        throw ScoreInputError(path + ": " + error.what());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: score-track TRACK_CSV LABELS_CSV\n");
        return 2;
    }
    try {
        const std::vector<TrackPoint> points = readFileWith(argv[1], readTrackPoints);
        const std::vector<LabelRow> labels = readFileWith(argv[2], readLabels);
        const TrackScore score = scoreTrack(points, labels);
        std::printf("points %d\nhits %d\nvisible %d\n", score.points, score.hits, score.visibleFrames);
        std::printf("precision %.4f\nrecall %.4f\nf1 %.4f\n", score.precision(), score.recall(), score.f1());
    } catch (const ScoreInputError& error) {
        std::fprintf(stderr, "score-track: %s\n", error.what());
        return 2;
    }
    return 0;
}
