// Cuts a track into flights: at gaps, where the track broke, and at contacts, where
// the velocity changed in a way one constant acceleration cannot explain.
#pragma once

#include "motion/motion_fit.h"

#include <vector>

namespace bt {

// One flight: samples first..last (inclusive) of the track.
struct FlightSpan {
    int first = 0;
    int last = 0;
    bool contactBefore = false; // the flight starts at a contact, not at a gap or the track's start
};

struct SplitOptions {
    int missedFrames = 5;          // more frames than this missing in a row is a gap
    double noisePx = 0.3;          // one coordinate's position noise
    bool contacts = true;          // false: cut at gaps only
    std::vector<int> hintFrames;   // contacts another stage found, as frame indices; tested first
};

// What the change-point test decided at one split, for tests and for the reasons.
struct SplitTest {
    int index = 0;          // first sample after the split
    double statistic = 0.0; // drop in residual squares over the noise variance
    double threshold = 0.0;
    double jumpZ = 0.0;     // velocity change at the split over its standard error
    bool contact = false;
};

// The flights of `samples` (in order, at `times`, on `segments`: a new segment is a
// gap). Within a gap-free run, the split that lowers the residual of two quadratics
// most against one is a contact when (a) the drop, over the noise variance, exceeds
// 7 ln(2n) (the change point and six coefficients, n points) and (b) the two fits'
// velocities at the split differ by more than five standard errors; each side is
// searched again. Every contact found is then tested again between its neighbours,
// against the larger of the noise and the two flights' own scatter, and moved or
// dropped. Hinted contacts are tried first, within two samples of their frame. Every
// flight keeps at least three points.
std::vector<FlightSpan> splitFlights(const std::vector<MotionSample>& samples, const std::vector<double>& times,
                                     const std::vector<int>& segments, const SplitOptions& options);

// The best split of samples first..last (inclusive), searched among first samples of
// the second part from `from` to `to`; its test against one quadratic. With
// `ownScatter` the variance is the larger of the noise's and the two fits' own, which
// keeps a path no pair of quadratics follows closely from being cut; without, the
// noise's alone, so a stretch that still holds other contacts can be searched.
SplitTest testSplit(const std::vector<MotionSample>& samples, const std::vector<double>& times, int first,
                    int last, int from, int to, double noisePx, bool ownScatter = true);

} // namespace bt
