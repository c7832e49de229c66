#include "track/follow/frame_view.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace bt {

// Pixel centres: view pixel i covers frame pixels [i s, (i + 1) s) from the origin.
cv::Point2f FrameView::toView(cv::Point2f framePoint) const
{
    return (framePoint - cv::Point2f(origin) + cv::Point2f(0.5f, 0.5f)) / scale - cv::Point2f(0.5f, 0.5f);
}

cv::Point2f FrameView::toFrame(cv::Point2f viewPoint) const
{
    return cv::Point2f(origin) + (viewPoint + cv::Point2f(0.5f, 0.5f)) * scale - cv::Point2f(0.5f, 0.5f);
}

FrameView makeView(const cv::Mat& frame, int index, cv::Point2f centre, int side, float scale)
{
    FrameView view;
    view.frame = index;
    view.frameSize = frame.size();
    const int frameSide = cvRound(side * scale);
    view.scale = static_cast<float>(frameSide) / static_cast<float>(side);
    view.origin = cv::Point(cvRound(centre.x - frameSide / 2.0f), cvRound(centre.y - frameSide / 2.0f));
    const cv::Rect region(view.origin, cv::Size(frameSide, frameSide));
    const cv::Rect inside = region & cv::Rect(0, 0, frame.cols, frame.rows);
    cv::Mat crop;
    if (inside.empty())
        crop = cv::Mat(region.size(), frame.type(), cv::Scalar::all(0));
    else
        cv::copyMakeBorder(frame(inside), crop, inside.y - region.y, region.br().y - inside.br().y,
                           inside.x - region.x, region.br().x - inside.br().x, cv::BORDER_REPLICATE);
    if (frameSide == side)
        view.image = crop;
    else
        cv::resize(crop, view.image, cv::Size(side, side), 0.0, 0.0, cv::INTER_AREA);
    return view;
}

} // namespace bt
