/*
 * Replaces a file by filling a temporary one in the same folder and renaming it over the target.
 * ReplacingFile resolves links first, then buffers text through a stdio stream whose descriptor
 * duplicates the one TemporaryFile owns. On commit the stream is flushed and closed before
 * TemporaryFile syncs and renames, so the sync covers all the bytes. Any failure on the way
 * discards the temporary file and leaves the target alone.
 */
#include "io/replacing_file.h"

#include <cerrno>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bt {

namespace fs = std::filesystem;

// A name that does not exist yet counts as no link and comes back unchanged, so new files and
// dangling links resolve too.
std::optional<fs::path> resolveLinks(fs::path path)
{
    // A loop of links never reaches a plain name; the hop limit ends it.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        if (!fs::is_symlink(status))
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return std::nullopt;
        // A relative target counts from the link's own folder: out/a.csv pointing to b.csv gives
        // out/b.csv.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return std::nullopt;
}

bool writeAll(int fd, const std::string& content)
{
    const char* data = content.data();
    std::size_t left = content.size();
    // If 4 of 10 bytes are taken, the next pass offers the remaining 6; empty content succeeds
    // without a call.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool replaceWholeFile(const std::string& fileName, const std::string& content)
{
    ReplacingFile file(fileName);
    file.write(content);
    return file.commit();
}

TemporaryFile::TemporaryFile(const fs::path& target) : target_(target)
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        // For out.csv this gives a name like .out.csv.0012ab34, in the same folder so that the
        // rename stays within one file system.
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
        path_ = target;
        path_.replace_filename("." + target.filename().string() + suffix);
        // O_EXCL: a name that is taken, by a file, a folder or a link, is never reused.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a taken name is worth another try; other errors, such as a missing folder, would
        // recur.
        if (fd_ >= 0 || errno != EEXIST)
            break;
    }
    exists_ = fd_ >= 0;
}

TemporaryFile::~TemporaryFile()
{
    discard();
}

bool TemporaryFile::commit()
{
    if (fd_ < 0)
        return false;
    const bool synced = ::fsync(fd_) == 0;
    // After a failed close the descriptor is gone either way; retrying could close another one.
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (synced && closed && ::rename(path_.c_str(), target_.c_str()) == 0) {
        // The temporary name is gone now, so the destructor must not unlink it.
        exists_ = false;
        return true;
    }
    discard();
    return false;
}

void TemporaryFile::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (exists_)
        ::unlink(path_.c_str());
    exists_ = false;
}

ReplacingFile::ReplacingFile(const std::string& fileName)
{
    const std::optional<fs::path> target = resolveLinks(fileName);
    if (!target)
        return;
    std::error_code error;
    if (fs::exists(fs::status(*target, error)) && !fs::is_regular_file(fs::status(*target, error)))
        return; // a folder or device of that name: there is no file to replace
    file_.emplace(*target);
    if (file_->fd() < 0)
        return;
    // A file that replaces an earlier one keeps that one's permissions.
    struct stat previous {};
    if (::stat(target->c_str(), &previous) == 0)
        ::fchmod(file_->fd(), previous.st_mode & 07777);
    // The stream gets a descriptor of its own; the file's stays open for the sync.
    const int streamFd = ::dup(file_->fd());
    stream_ = streamFd >= 0 ? ::fdopen(streamFd, "w+") : nullptr;
    if (!stream_) {
        if (streamFd >= 0)
            ::close(streamFd);
        file_->discard();
    }
}

ReplacingFile::~ReplacingFile()
{
    // The temporary file itself is removed afterwards, when file_ is destroyed.
    if (stream_)
        std::fclose(stream_);
}

void ReplacingFile::write(const std::string& text)
{
    if (stream_ && !failed_ && std::fwrite(text.data(), 1, text.size(), stream_) != text.size())
        failed_ = true;
}

bool ReplacingFile::readBack(const std::function<void(const std::string&)>& take)
{
    if (!stream_ || failed_ || std::fflush(stream_) != 0 || std::fseek(stream_, 0, SEEK_SET) != 0)
        return false;
    // Later writes become no-ops, and commit() will discard the file.
    failed_ = true; // the stream is read from now on
    std::string line;
    for (int c = std::getc(stream_); c != EOF; c = std::getc(stream_)) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        take(line);
        line.clear();
    }
    // A last line without a line end still counts: "a\nb" gives a and b, "a\n" only a.
    if (!line.empty())
        take(line);
    return !std::ferror(stream_);
}

bool ReplacingFile::commit()
{
    if (!stream_)
        return false;
    const bool written = !failed_ && std::fflush(stream_) == 0;
    // Closed even after a failure, and only once, as the null stream_ then stops the destructor
    // and a second commit().
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (written && closed && file_->commit())
        return true;
    file_->discard();
    return false;
}

} // namespace bt
