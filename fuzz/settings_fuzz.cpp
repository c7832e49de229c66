// libFuzzer target: the settings file reader and the conversions to TrackerSettings and
// FeatureSettings.
// Beyond staying free of crashes and sanitizer reports, every input must keep these:
//   - after loading, the map holds the seven keys;
//   - the conversion succeeds, or throws SettingsError naming one of the seven keys with
//     its kind's message ("invalid stoi argument", "stoi argument out of range",
//     "invalid stod argument", "stod argument out of range", or the blur message);
//   - the opt-in keys then convert, each number finite and positive, or fail with their
//     own key and message (a key of the settings table);
//   - a file with LF line ends and its CR LF twin convert alike.
// A broken property aborts, so libFuzzer keeps the input that broke it.

#include "settings/feature_settings.h"
#include "settings/setting_key.h"
#include "settings/settings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace bt;

namespace {

const char* const kKeys[] = {"debug", "min contour", "max contour", "roundness",
                             "missed frames", "gauss", "thresh"};
const char* const kBlurMessages[] = {"must be a positive odd number", "must be at most 255"};

[[noreturn]] void propertyBroken(const std::string& what)
{
    std::fprintf(stderr, "settings_fuzz: %s\n", what.c_str());
    std::abort();
}

// One settings file for the whole run, removed when the fuzzer exits.
class ScratchFile {
public:
    ScratchFile()
    {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/settings-fuzz-XXXXXX";
        const int fd = ::mkstemp(path_.data());
        if (fd < 0)
            propertyBroken("cannot create a scratch file in " + path_);
        ::close(fd);
    }
    ~ScratchFile() { ::unlink(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct Outcome {
    bool converted = false;
    TrackerSettings settings;
    FeatureSettings features;
    std::string notices;
    std::string key;     // of the error, when not converted
    std::string message; // of the error, when not converted
};

bool isIntegerKey(const std::string& key)
{
    return key == "min contour" || key == "max contour" || key == "missed frames" || key == "gauss" ||
           key == "thresh";
}

bool isOptInNumberKey(const std::string& key)
{
    return key == "frame rate" || key == "ball diameter" || key == "pixels per metre" || key == "pendulum length";
}

bool isClassicKey(const std::string& key)
{
    for (const char* classic : kKeys)
        if (key == classic)
            return true;
    return false;
}

bool isTableKey(const std::string& key)
{
    for (const SettingKey& row : settingKeys())
        if (key == row.key)
            return true;
    return false;
}

bool isKnownError(const std::string& key, const std::string& message)
{
    if (message == "give either \"ball diameter\" or \"pixels per metre\"")
        return key == "ball diameter";
    if (isOptInNumberKey(key))
        return message == "invalid stod argument" || message == "stod argument out of range" ||
               message == "must be a positive number";
    if (key == "tracking")
        return message == "must be classic or follow";
    if (isClassicKey(key)) {
        if (message == "invalid stoi argument" || message == "stoi argument out of range")
            return isIntegerKey(key);
        if (message == "invalid stod argument" || message == "stod argument out of range")
            return key == "roundness";
        for (const char* blurMessage : kBlurMessages)
            if (message == blurMessage)
                return key == "gauss";
        return false;
    }
    // The other opt-in keys (the motion model, follow mode's keys) say what they expect
    // in words of their own.
    return isTableKey(key) && !message.empty();
}

Outcome loadAndConvert(const ScratchFile& file, const std::string& content)
{
    {
        std::ofstream out(file.path(), std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out.flush())
            propertyBroken("cannot write the scratch file");
    }
    const SettingsMap map = loadSettings(file.path());
    for (const char* key : kKeys)
        if (map.count(key) != 1)
            propertyBroken(std::string("key \"") + key + "\" missing after loading");

    Outcome outcome;
    std::ostringstream notices;
    try {
        outcome.settings = toTrackerSettings(map, notices);
        outcome.features = toFeatureSettings(map);
        for (const std::optional<double>& number :
             {outcome.features.frameRate, outcome.features.ballDiameter, outcome.features.pixelsPerMetre})
            if (number && !(std::isfinite(*number) && *number > 0.0))
                propertyBroken("an opt-in number that is not finite and positive was taken");
        outcome.converted = true;
    } catch (const SettingsError& error) {
        outcome.key = error.key;
        outcome.message = error.what();
        if (!isKnownError(outcome.key, outcome.message))
            propertyBroken("unexpected error for \"" + outcome.key + "\": " + outcome.message);
    } catch (const std::exception& error) {
        propertyBroken(std::string("conversion threw something else: ") + error.what());
    }
    outcome.notices = notices.str();
    return outcome;
}

bool sameDouble(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameFeatures(const FeatureSettings& x, const FeatureSettings& y)
{
    return x.trackFile == y.trackFile && x.motion == y.motion && x.annotatedVideo == y.annotatedVideo &&
           x.frameRate == y.frameRate && x.ballDiameter == y.ballDiameter && x.pixelsPerMetre == y.pixelsPerMetre &&
           x.tracking == y.tracking;
}

bool sameOutcome(const Outcome& a, const Outcome& b)
{
    if (a.converted != b.converted || a.notices != b.notices)
        return false;
    if (!a.converted)
        return a.key == b.key && a.message == b.message;
    const TrackerSettings& x = a.settings;
    const TrackerSettings& y = b.settings;
    return x.debug == y.debug && x.minContour == y.minContour && x.maxContour == y.maxContour &&
           sameDouble(x.roundness, y.roundness) && x.missedFrames == y.missedFrames &&
           x.gauss == y.gauss && x.thresh == y.thresh && sameFeatures(a.features, b.features);
}

// Every LF preceded by a CR; only for files that have no CR before an LF already.
std::string crlfTwin(const std::string& content)
{
    std::string twin;
    twin.reserve(content.size() * 2);
    for (char c : content) {
        if (c == '\n')
            twin += '\r';
        twin += c;
    }
    return twin;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFile file;
    const std::string content(reinterpret_cast<const char*>(data), size);
    const Outcome outcome = loadAndConvert(file, content);
    if (content.find('\n') != std::string::npos && content.find("\r\n") == std::string::npos) {
        const Outcome twin = loadAndConvert(file, crlfTwin(content));
        if (!sameOutcome(outcome, twin))
            propertyBroken("the CR LF twin converts differently");
    }
    return 0;
}
