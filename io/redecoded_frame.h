// A frame decoded again after the first pass, for an output that draws on it.
#pragma once

#include <opencv2/core.hpp>

namespace bt {

// The decoder's own 4:2:0 planes where the stream gives them, so that nothing converts
// the whole frame; else BGR pixels as the capture back-end reads them. Views valid until
// the next frame is read.
struct RedecodedFrame {
    cv::Mat bgr;     // set when the frame came as BGR
    cv::Mat y, u, v; // set otherwise: 8-bit luma in the limited range of video, at an even
                     // size (an odd last column or row left out); chroma at half of it

    bool planar() const { return !y.empty(); }
    cv::Size size() const { return planar() ? y.size() : bgr.size(); }
};

} // namespace bt
