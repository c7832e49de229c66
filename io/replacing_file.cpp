#include "io/replacing_file.h"

#include <cerrno>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bt {

namespace fs = std::filesystem;

std::optional<fs::path> resolveLinks(fs::path path)
{
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        if (!fs::is_symlink(status))
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return std::nullopt;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return std::nullopt;
}

int createTemporaryBeside(const fs::path& target, fs::path& temporary)
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
        temporary = target;
        temporary.replace_filename("." + target.filename().string() + suffix);
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, const std::string& content)
{
    const char* data = content.data();
    std::size_t left = content.size();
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

ReplacingFile::ReplacingFile(const std::string& fileName)
{
    const std::optional<fs::path> target = resolveLinks(fileName);
    if (!target)
        return;
    std::error_code error;
    if (fs::exists(fs::status(*target, error)) && !fs::is_regular_file(fs::status(*target, error)))
        return; // a folder or device of that name: there is no file to replace
    target_ = *target;
    const int fd = createTemporaryBeside(target_, temporary_);
    if (fd < 0)
        return;
    // A file that replaces an earlier one keeps that one's permissions.
    struct stat previous {};
    if (::stat(target_.c_str(), &previous) == 0)
        ::fchmod(fd, previous.st_mode & 07777);
    stream_ = ::fdopen(fd, "w+");
    if (!stream_) {
        ::close(fd);
        ::unlink(temporary_.c_str());
    }
}

ReplacingFile::~ReplacingFile()
{
    if (!stream_)
        return;
    std::fclose(stream_);
    ::unlink(temporary_.c_str());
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
    if (!line.empty())
        take(line);
    return !std::ferror(stream_);
}

bool ReplacingFile::commit()
{
    if (!stream_)
        return false;
    bool written = !failed_ && std::fflush(stream_) == 0 && ::fsync(::fileno(stream_)) == 0;
    written = std::fclose(stream_) == 0 && written;
    stream_ = nullptr;
    if (written && ::rename(temporary_.c_str(), target_.c_str()) == 0)
        return true;
    ::unlink(temporary_.c_str());
    return false;
}

} // namespace bt
