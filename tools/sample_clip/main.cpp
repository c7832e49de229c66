// make-sample-clip: writes a deterministic synthetic clip of a shaded ball
// crossing a static textured scene, plus its ground truth as OUT.csv.
// `make-sample-clip --help` lists the keys.

#include "tools/sample_clip/clip_writer.h"
#include "tools/sample_clip/help.h"
#include "tools/sample_clip/params.h"
#include "tools/sample_clip/scenes.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kProgram = "make-sample-clip";

} // namespace

// Returns 0 on success or after --help, and 2 with a single line on stderr for a UsageError or a
// cv::Exception.
int main(int argc, char** argv)
{
    using bt::clip::UsageError;
    try {
        if (argc == 2 && std::string(argv[1]) == "--help") {
            std::fputs(bt::clip::helpText(), stdout);
            return 0;
        }
        // The count is tested first, so argv[1] is read only when it exists.
        if (argc < 2 || std::string(argv[1]).empty())
            throw UsageError("usage: make-sample-clip OUT [key=value ...]");
        // Catches a forgotten output path, as in `make-sample-clip fps=30`; it also means that a
        // path containing '=' is refused.
        if (std::string(argv[1]).find('=') != std::string::npos)
            throw UsageError("first argument must be the output path, got '" + std::string(argv[1]) + "'");
        const std::vector<std::string> args(argv + 2, argv + argc);
        // Scene defaults go in before the parameters are resolved, so that resolveParams works
        // from the completed set of keys.
        const bt::clip::KeyValues values = bt::clip::withSceneDefaults(bt::clip::parseKeyValues(args));
        const bt::clip::ClipParams params = bt::clip::resolveParams(values);
        if (values.count("scene"))
            bt::clip::writeSceneClip(argv[1], params, bt::clip::buildScene(params, values));
        else
            bt::clip::writeClip(argv[1], params);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return 2;
    } catch (const cv::Exception& e) {
        // Uses the bare error text, not what(), and flattens its newlines to keep the report on
        // one line.
        std::string message = e.err;
        std::replace(message.begin(), message.end(), '\n', ' ');
        std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
        return 2;
    }
    return 0;
}
