#include "app/ScriptFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace app {
namespace {

std::string Reason(int error) { return std::strerror(error); }

/// The mode a file created by fopen would get: rw for everyone the umask lets through.
mode_t CreatedMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::unique_ptr<ScriptFile> ScriptFile::Open(const std::string& path, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) {
        error = Reason(EISDIR);
        return nullptr;
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) {
            error = Reason(errno);
            return nullptr;
        }
        return std::unique_ptr<ScriptFile>(new ScriptFile(path, {}, fd));
    }
    // A file there must take writing, as it would if it were written in place.
    if (fs::exists(status) && ::access(path.c_str(), W_OK) != 0) {
        error = Reason(errno);
        return nullptr;
    }
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = Reason(errno);
        return nullptr;
    }
    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : CreatedMode();
    ::fchmod(fd, mode);
    return std::unique_ptr<ScriptFile>(new ScriptFile(path, name.data(), fd));
}

ScriptFile::~ScriptFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
}

bool ScriptFile::Commit(const std::string& text, std::string& error) {
    int failure = 0;
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0 && failure == 0) {
        const ssize_t n = ::write(m_fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // On the disk before it takes the name, so that a crash of the machine cannot leave an empty file there.
    if (failure == 0 && !m_temporary.empty() && ::fsync(m_fd) != 0) failure = errno;
    if (::close(m_fd) != 0 && failure == 0) failure = errno;
    m_fd = -1;
    if (failure == 0 && !m_temporary.empty() && ::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        failure = errno;
    if (failure == 0) {
        m_temporary.clear();
        return true;
    }
    error = Reason(failure);
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_temporary.clear();
    return false;
}

}  // namespace app
