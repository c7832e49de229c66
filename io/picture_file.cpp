#include "io/picture_file.h"

#include "io/replacing_file.h"

#include <opencv2/imgcodecs.hpp>

#include <vector>

namespace bt {

bool writePicture(const std::string& fileName, const cv::Mat& image)
{
    // Encoded in memory, the image library never sees the file: its own messages about
    // a failed write (libpng prints them) cannot reach the console.
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || image.empty())
        return false;
    std::vector<unsigned char> bytes;
    try {
        if (!cv::imencode(fileName.substr(dot), image, bytes, std::vector<int>()))
            return false;
    } catch (const cv::Exception&) {
        return false;
    }
    return replaceWholeFile(fileName, std::string(bytes.begin(), bytes.end()));
}

} // namespace bt
