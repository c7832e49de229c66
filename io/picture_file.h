// Pictures written whole or not at all.
#pragma once

#include <opencv2/core.hpp>

#include <string>

namespace bt {

// Encodes `image` in the format its extension names, in memory, and puts the bytes in
// place as a ReplacingFile does; false, with nothing printed and the old file (or none)
// left as it was, when it cannot be encoded or written (a full disk, a folder there).
bool writePicture(const std::string& fileName, const cv::Mat& image);

} // namespace bt
