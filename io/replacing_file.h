// Writing a file so that readers only ever see the old version or the complete new
// one: the bytes go to a fresh file beside it, which is renamed over it at the end.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace bt {

// Follows symbolic links from `path` to the name the bytes really land under, so that
// replacing a file keeps a link in place. Nothing for a loop or an unreadable link.
std::optional<std::filesystem::path> resolveLinks(std::filesystem::path path);

// Creates a file of a fresh name beside `target`, with the permissions a new file gets,
// and returns its descriptor, or -1.
int createTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary);

// Writes all of `content` to `fd`, retrying interrupted and short writes.
bool writeAll(int fd, const std::string& content);

// A file written bit by bit, as the data arrives, and put in place by commit().
// Destroyed without a successful commit, it leaves the old file (or none) as it was.
class ReplacingFile {
public:
    // Opens a temporary file beside `fileName` (links followed); check isOpen().
    explicit ReplacingFile(const std::string& fileName);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool isOpen() const { return stream_ != nullptr; }
    // Buffered; a failure shows at commit().
    void write(const std::string& text);
    // Hands every line written so far, without its line end, to `take`; false when the
    // file could not be written or read back. Nothing is written after it.
    bool readBack(const std::function<void(const std::string&)>& take);
    // Flushes, syncs and renames the file into place; false when any step failed, and
    // then no temporary file is left.
    bool commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* stream_ = nullptr;
    bool failed_ = false;
};

} // namespace bt
