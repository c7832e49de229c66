/*
 * Small helpers that the bench uses to read and write whole files, empty its folders and build
 * one-line texts.
 */
#include "bench/bench_files.h"

#include <fstream>
#include <iterator>

namespace bt {

namespace fs = std::filesystem;

std::string readText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

fs::path freshDir(const fs::path& dir)
{
    // Whatever an earlier run left in `dir` is deleted, so anything worth keeping must be moved
    // out first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

std::string loadAverage()
{
    // "0.52 0.58 0.59" gives "0.52"; an unreadable file gives an empty string.
    const std::string text = readText("/proc/loadavg");
    return text.substr(0, text.find(' '));
}

} // namespace bt
