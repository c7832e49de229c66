/*
 * Turns "name=value" text into tuning options by looking each name up in one table that ties it to
 * a member of FollowOptions. Reading a file loads it whole, starts from the default options and
 * applies the text line by line, so a name the text leaves out keeps its default. The table also
 * supplies the list of names and descriptions, which therefore matches what the parser accepts.
 * The first bad line ends the parsing with a SettingsError that carries its line number.
 */
#include "settings/follow_options.h"

#include "settings/settings.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <variant>

namespace bt {

namespace {

// Passed to every SettingsError thrown here, so a bad line and an unreadable file are both
// reported under the same setting.
constexpr const char* kKey = "follow options";

using Member = std::variant<int FollowOptions::*, double FollowOptions::*>;

// Ties a name and its description to the member it sets. The member's type picks the variant's
// alternative, and that alone decides whether a value must be whole.
struct Entry {
    FollowOptionInfo info;
    Member member;
};

// The table of names; small, and read only at start-up.
std::vector<Entry> entries()
{
    // A new option needs only its row here, since both the parser and the list walk this table.
    // Names must stay distinct: the lookup runs to the end, so of two equal names only the later
    // row would be set.
    return {
        {{"candidates per frame", "candidates kept a frame, the most ball-like first"}, &FollowOptions::candidatesPerFrame},
        {{"min solidity", "least blob area over its convex hull's"}, &FollowOptions::minSolidity},
        {{"min elongation", "least width over length of a blob"}, &FollowOptions::minElongation},
        {{"link diameter share", "tracklet gate: share of the ball's diameter"}, &FollowOptions::linkDiameterShare},
        {{"link speed share", "tracklet gate: share of the frame's travel"}, &FollowOptions::linkSpeedShare},
        {{"link pixels", "tracklet gate: pixels added"}, &FollowOptions::linkPixels},
        {{"first step diameters", "farthest step before the speed is known, diameters"}, &FollowOptions::firstStepDiameters},
        {{"link gap frames", "frames a tracklet may miss"}, &FollowOptions::linkGapFrames},
        {{"max size change", "largest diameter change between points, share"}, &FollowOptions::maxSizeChange},
        {{"max colour change", "largest mean colour change between points, grey levels"}, &FollowOptions::maxColourChange},
        {{"min tracklet points", "points a tracklet needs"}, &FollowOptions::minTrackletPoints},
        {{"point evidence", "evidence a point must bring, 0..1"}, &FollowOptions::pointEvidence},
        {{"still speed diameters", "speed below which a tracklet is still, diameters a frame"}, &FollowOptions::stillSpeedDiameters},
        {{"wander speed diameters", "speed below which a foreground tracklet may wander in place, diameters a frame"}, &FollowOptions::wanderSpeedDiameters},
        {{"wander extent diameters", "extent within which a slow foreground tracklet wanders in place, diameters"}, &FollowOptions::wanderExtentDiameters},
        {{"rest speed diameters", "speed below which the ball is at rest, diameters a frame"}, &FollowOptions::restSpeedDiameters},
        {{"size spread", "diameter spread a ball shows at most, share"}, &FollowOptions::sizeSpread},
        {{"jitter diameter share", "scatter about a smooth motion, share of the diameter"}, &FollowOptions::jitterDiameterShare},
        {{"surround share", "share of the ring around the ball moving too, up to which it flies free"}, &FollowOptions::surroundShare},
        {{"outer surround share", "share of the ring out to two diameters moving too, up to which the ball is clear of larger movers"}, &FollowOptions::outerSurroundShare},
        {{"free fall points", "points of a free fall from which the ring around it is not judged"}, &FollowOptions::freeFallPoints},
        {{"free fall diameters", "least acceleration of that fall, the ball's diameters a second squared"}, &FollowOptions::freeFallDiameters},
        {{"wobble speed share", "scatter about a smooth motion, share of a frame's travel"}, &FollowOptions::wobbleSpeedShare},
        {{"bounce speed diameters", "least speed into and out of a bounce, diameters a frame"}, &FollowOptions::bounceSpeedDiameters},
        {{"gravity spread", "share by which two flights' gravity may differ"}, &FollowOptions::gravitySpread},
        {{"bridge frames", "longest gap a segment is kept across, frames"}, &FollowOptions::bridgeFrames},
        {{"join bonus", "worth of a smooth join, points"}, &FollowOptions::joinBonus},
        {{"contact bonus", "worth of a contact join, points"}, &FollowOptions::contactBonus},
        {{"break cost", "cost of losing the ball between two runs, points"}, &FollowOptions::breakCost},
        {{"least sure point", "confidence one point of a reported path reaches at least, 0..1"}, &FollowOptions::leastSurePoint},
        {{"extension confidence", "least confidence the appearance pass starts from"}, &FollowOptions::extensionConfidence},
        {{"appearance view radius", "the ball's radius in the appearance tracker's view, px"}, &FollowOptions::appearanceViewRadius},
        {{"appearance blind speed", "fastest a ball unseen by the background model moves, radii a frame"}, &FollowOptions::appearanceBlindSpeed},
        {{"appearance speed margin", "factor on the fastest speed followed"}, &FollowOptions::appearanceSpeedMargin},
        {{"appearance acceleration", "change of velocity a slow ball takes in a frame, radii"}, &FollowOptions::appearanceAcceleration},
        {{"appearance jitter", "the appearance tracker's own wobble, radii"}, &FollowOptions::appearanceJitter},
        {{"appearance size ratio", "largest growth or shrinking of the ball followed, factor in radius"}, &FollowOptions::appearanceSizeRatio},
        {{"appearance min colour", "least overlap of the followed disc's colours with the ball's, 0..1"}, &FollowOptions::appearanceMinColour},
        {{"appearance min pattern", "least correlation of the followed disc's light and shade with the ball's"}, &FollowOptions::appearanceMinPattern},
        {{"appearance window radii", "half side of a backward window's crops, radii"}, &FollowOptions::appearanceWindowRadii},
        {{"appearance window megabytes", "most memory of a backward window, megabytes"}, &FollowOptions::appearanceWindowMegabytes},
        {{"appearance still level", "largest mean change of a ball taken as still, grey levels"}, &FollowOptions::appearanceStillLevel},
        {{"appearance seen speed", "mean speed over a few frames beyond which the background model sees what is followed, radii a frame"}, &FollowOptions::appearanceSeenSpeed},
        {{"appearance seen frames", "frames over which that mean speed is taken"}, &FollowOptions::appearanceSeenFrames},
    };
}

// Being noreturn, it lets the parser carry on after a check without an else branch, for instance
// using the looked-up entry knowing that it is not null.
[[noreturn]] void fail(int line, const std::string& message)
{
    throw SettingsError(kKey, "line " + std::to_string(line) + ": " + message);
}

} // namespace

// Lists the options in the table's order, without the member pointers, which stay private to this
// file.
std::vector<FollowOptionInfo> followOptionList()
{
    std::vector<FollowOptionInfo> list;
    for (const Entry& entry : entries())
        list.push_back(entry.info);
    return list;
}

// Changes `options` in place as it goes: when a line throws, the values from the lines before it
// have already been set. A name given twice takes its last value.
void applyFollowOptions(const std::string& text, FollowOptions& options)
{
    // Kept for the whole call because `found` below points into it.
    const std::vector<Entry> table = entries();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so the number in an error is the
        // line's place in the text, starting at 1.
        ++number;
        // Text with Windows line ends keeps a '\r' after getline; left there, it would make "5\r"
        // fail as a number with trailing characters and a blank line look like one without '='.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The '#' counts only in the first column. An indented comment or a line of spaces goes on
        // to the checks below and is refused unless it reads as a valid setting.
        if (line.empty() || line[0] == '#')
            continue;
        // Splits at the first '=' and trims nothing: "link pixels =4" looks up "link pixels " with
        // its trailing space and fails as an unknown name.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            fail(number, "expected name=value");
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        const Entry* found = nullptr;
        for (const Entry& entry : table)
            if (name == entry.info.name)
                found = &entry;
        if (!found)
            fail(number, "unknown name \"" + name + "\"");
        double parsed = 0.0;
        try {
            std::size_t used = 0;
            parsed = std::stod(value, &used);
            // std::stod stops quietly at the first character it cannot use, so "0.5px" would pass
            // as 0.5; comparing the 3 characters used with the 5 given refuses it. Leading spaces
            // are skipped and counted by stod, so " 0.5" is accepted, but "0.5 " is not.
            if (used != value.size())
                throw std::invalid_argument("trailing characters");
        } catch (const std::logic_error&) {
            // Reached for text without a number, an empty value, trailing characters and a number
            // too large for a double, since std::invalid_argument and std::out_of_range both
            // derive from std::logic_error.
            fail(number, "\"" + value + "\" is not a number");
        }
        // std::stod also reads "nan" and "inf", and a NaN would slip through the comparison with 0
        // alone, so finiteness is tested as well.
        if (!std::isfinite(parsed) || parsed < 0.0)
            fail(number, "\"" + name + "\" must be a number of at least 0");
        if (const auto* integer = std::get_if<int FollowOptions::*>(&found->member)) {
            // A whole value may be written in any form stod reads, so "5", "5.0" and "5e0" all
            // give 5, while "5.5" is refused. The upper limit of 1e6 keeps the cast to int within
            // range.
            if (parsed != std::floor(parsed) || parsed > 1e6)
                fail(number, "\"" + name + "\" must be a whole number");
            options.*(*integer) = static_cast<int>(parsed);
        } else {
            options.*std::get<double FollowOptions::*>(found->member) = parsed;
        }
    }
}

// Throws SettingsError when the file cannot be opened or a line is refused, so a caller never
// receives half-applied options. An empty file gives the defaults.
FollowOptions readFollowOptions(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw SettingsError(kKey, "cannot read \"" + path + "\"");
    std::ostringstream text;
    text << file.rdbuf();
    FollowOptions options;
    applyFollowOptions(text.str(), options);
    return options;
}

} // namespace bt
