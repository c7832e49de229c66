// The bench's files and folders, and the one error that ends it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace bt {

// A check that failed: the benchmark's figures would mean nothing.
struct BenchFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The whole file, or nothing when it cannot be read.
std::string readText(const std::filesystem::path& path);
// Writes `text` as the whole file.
void writeText(const std::filesystem::path& path, const std::string& text);
// A fresh, empty working folder.
std::filesystem::path freshDir(const std::filesystem::path& dir);
// The words with one blank between each.
std::string joined(const std::vector<std::string>& words);
// The one-minute load average, to tell how busy the machine was.
std::string loadAverage();

} // namespace bt
