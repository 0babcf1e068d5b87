#include "platform/FileSystem.h"

#include "platform/ComError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kestrium::fs {
namespace {

[[noreturn]] void raiseForErrno(int error, std::string_view path) {
    RuntimeError kind = RuntimeError::PathFileAccess;
    if (error == ENOENT || error == ENOTDIR) kind = RuntimeError::PathNotFound;
    if (error == EACCES || error == EPERM || error == EROFS) kind = RuntimeError::PermissionDenied;
    raiseRuntime(kind, std::string(path));
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

std::string readFile(std::string_view path) {
    std::ifstream in{std::string(path), std::ios::binary};
    if (!in) raiseRuntime(RuntimeError::FileNotFound, std::string(path));
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFileAtomic(std::string_view path, std::string_view bytes) {
    std::string target(path);
    std::string temporary = target + ".kestrium-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) raiseForErrno(errno, path);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok) ::chmod(temporary.c_str(), 0644);
    if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
        if (ok) error = errno;
        ::unlink(temporary.c_str());
        raiseForErrno(error, path);
    }
}

void appendFile(std::string_view path, std::string_view bytes) {
    std::string target(path);
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) raiseForErrno(errno, path);
    bool ok = writeAll(fd, bytes);
    int error = errno;
    ::close(fd);
    if (!ok) raiseForErrno(error, path);
}

}  // namespace kestrium::fs
