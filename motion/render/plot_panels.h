// The plotting library's panels, stacked in one picture: what the motion plots draw
// with, kept apart from which curves each motion model shows.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace bt {

// Palette entries set for the plots; the flights' colours follow from FirstFlight on.
struct PlotColour {
    enum : int { Background = 0, Ink = 1, Measured = 2, Fitted = 3, Marker = 4, Envelope = 5, FirstFlight = 6 };
};
// The flights' colours repeat, as in the path picture.
inline constexpr int kFlightColours = 8;

// Values over time, in one colour.
struct Series {
    std::vector<double> t;
    std::vector<double> v;
    int colour = PlotColour::Fitted;
};

// One panel: the measured dots, the fitted lines and the times marked by vertical lines.
struct Panel {
    std::string title;
    std::string valueLabel;
    Series measured;
    std::vector<Series> fitted;
    std::vector<double> markers; // times drawn as vertical lines
    bool downward = false;       // image rows: larger values lower down, as in the picture
};

// The panels stacked top to bottom in one BGR image, the first `flights` flight colours
// set; empty when the plotting library has no in-memory device.
cv::Mat drawPanels(const std::vector<Panel>& panels, int flights);

// Evenly spaced times over [first, last] for drawing a fitted curve.
std::vector<double> curveTimes(double first, double last);

} // namespace bt
