// The learned detector's network file and the SHA-256 hash file beside it
// ("MODEL.onnx.sha256", as sha256sum writes it), which any model must match.
#pragma once

#include <stdexcept>
#include <string>

namespace bt {

// A model that is missing, does not match its hash file or cannot be used.
class ModelFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The model a build ships: "detector.onnx" beside the running executable.
std::string defaultModelPath();

// Lower-case hex SHA-256 of the file at `path`. Throws ModelFileError if it cannot be read.
std::string sha256OfFile(const std::string& path);

// Checks `modelPath` against "<modelPath>.sha256". Throws ModelFileError naming what is wrong.
void checkModelFile(const std::string& modelPath);

} // namespace bt
