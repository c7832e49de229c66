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

// Writes all of `content` to `fd`, retrying interrupted and short writes.
bool writeAll(int fd, const std::string& content);

// Writes `content` as the whole of `fileName` through a ReplacingFile; false, with the
// old file (or none) left as it was, when it could not be written.
bool replaceWholeFile(const std::string& fileName, const std::string& content);

// A file of its own beside `target`: created under a fresh hidden name, exclusively and
// without following links, so nothing planted at a temporary name is ever written or
// removed. Renamed onto `target` by commit(); removed when dropped before.
class TemporaryFile {
public:
    // Creates the file, with the permissions a new file gets; check fd().
    explicit TemporaryFile(const std::filesystem::path& target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // The open descriptor, or -1 when the file could not be created.
    int fd() const { return fd_; }
    // Syncs and closes the file and renames it onto the target; false when a step
    // failed, and then the file is removed.
    bool commit();
    // Closes and removes the file now; safe to call more than once.
    void discard();

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    int fd_ = -1;
    bool exists_ = false;
};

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
    std::optional<TemporaryFile> file_;
    std::FILE* stream_ = nullptr;
    bool failed_ = false;
};

} // namespace bt
