/*
 * Finds the user's folders, reads whole regular files up to a size cap, and replaces files
 * atomically, all through POSIX calls. Failures are written into the caller's PlatformError only
 * when one is given. Fd owns each descriptor, so early returns close it. The atomic write checks
 * the target with lstat and mayReplace, creates a temporary file in the same folder, writes,
 * flushes and closes it, renames it over the target, then flushes the folder.
 */
#include "platform/files/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

namespace brisvane::files {
namespace {

// A null `error` means the failure is only signalled by the return value; `details` is always left
// empty.
void report(PlatformError* error, int code, std::string description) {
    if (error) *error = PlatformError{std::move(description), code, std::nullopt};
}

void reportErrno(PlatformError* error, int code, std::string_view what, const std::string& path) {
    report(error, code, std::string(what) + " \"" + path + "\": " + std::strerror(code));
}

std::string passwordDatabaseHome() {
    // sysconf answers -1 when there is no fixed limit, so 16384 bytes are used. If the buffer is
    // too small, getpwuid_r fails and "" is returned.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir) {
        return {};
    }
    return found->pw_dir;
}

// Owns one descriptor; -1 means none. close() stores -1, so the destructor never closes the same
// descriptor twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and answers whether the close succeeded.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// Reads until end of file, refusing more than `maxBytes`.
bool readAll(int fd, size_t maxBytes, Bytes& out, int& code) {
    // A 64 KiB stack chunk per read call.
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            code = errno;
            return false;
        }
        if (got == 0) return true;
        // Tested before appending, so `out` never grows past maxBytes, even for a file that grew
        // after its size was read.
        if (out.size() + static_cast<size_t>(got) > maxBytes) {
            code = EFBIG;
            return false;
        }
        out.insert(out.end(), chunk, chunk + got);
    }
}

// Loops over short writes and retries EINTR; on failure errno is left for the caller to report.
bool writeAll(int fd, std::span<const uint8_t> contents) {
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t put = ::write(fd, contents.data() + done, contents.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

// "/a/b" gives "/a", "/b" gives "/", and "b" gives ".", so fsync always has a folder to open.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a new file beside `path` that nobody else can have opened.
int createTemporaryBeside(const std::string& path, std::string& tempPath, mode_t mode) {
    // The pid, a process-wide counter and a random number make a clash unlikely; O_EXCL makes sure
    // the file is new. Only EEXIST is retried, up to 100 times, and any other error returns -1
    // with errno set.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++) +
                   "-" + std::to_string(random());
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Opens the existing target for writing without truncating it, which proves
// the process may write it, and reads its mode from that open file. A file
// with no write bit is refused too, even where the process could write it
// anyway (as root): replacing it would defeat its protection.
bool mayReplace(const std::string& path, struct stat& target, PlatformError* error) {
    // O_NOFOLLOW fails on a symbolic link, and O_NONBLOCK keeps a FIFO from blocking the open. The
    // fstat replaces the lstat result with the mode of the file actually opened.
    Fd fd(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0 || ::fstat(fd.get(), &target) != 0) {
        reportErrno(error, errno, "Cannot write the file", path);
        return false;
    }
    if ((target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        reportErrno(error, EACCES, "Cannot write the file", path);
        return false;
    }
    return true;
}

void syncFolder(const std::string& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());  // best effort: the rename itself is already done
}

}  // namespace

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset.
    if (home && *home) return home;
    return passwordDatabaseHome();
}

std::string desktopFolder() {
    return homeFolder() + "/Desktop";
}

std::string documentsFolder() {
    return homeFolder() + "/Documents";
}

std::string expandTilde(std::string_view path) {
    // "~user" is left as is. With no known home, "~/x" becomes "/x".
    if (path == "~" || path.starts_with("~/")) return homeFolder() + std::string(path.substr(1));
    return std::string(path);
}

std::optional<Bytes> readWholeFile(const std::string& path, size_t maxBytes, PlatformError* error) {
    // O_NONBLOCK so that opening a pipe cannot hang before the type test refuses it.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        reportErrno(error, errno, "Cannot open the file", path);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        reportErrno(error, errno, "Cannot read the file", path);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        report(error, EINVAL, "\"" + path + "\" is not a regular file");
        return std::nullopt;
    }
    // A cheap early refusal from the file's stated size; readAll enforces the same cap on what is
    // really read.
    if (static_cast<uintmax_t>(info.st_size) > maxBytes) {
        report(error, EFBIG,
               "\"" + path + "\" is larger than " + std::to_string(maxBytes) + " bytes");
        return std::nullopt;
    }
    Bytes contents;
    contents.reserve(static_cast<size_t>(info.st_size));
    int code = 0;
    if (!readAll(fd.get(), maxBytes, contents, code)) {
        if (code == EFBIG) {
            report(error, EFBIG,
                   "\"" + path + "\" is larger than " + std::to_string(maxBytes) + " bytes");
        } else {
            reportErrno(error, code, "Cannot read the file", path);
        }
        return std::nullopt;
    }
    return contents;
}

bool writeFileAtomically(const std::string& path, std::span<const uint8_t> contents,
                         PlatformError* error, NewFileAccess access) {
    // The target as it stands, following nothing: only a regular file may be
    // replaced, and the new one takes its mode.
    struct stat target {};
    // lstat looks at a symbolic link itself, so a link at `path` is refused rather than followed.
    const bool exists = ::lstat(path.c_str(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode)) {
        report(error, EINVAL, "\"" + path + "\" is not a regular file");
        return false;
    }
    if (exists && !mayReplace(path, target, error)) return false;
    const mode_t createMode = access == NewFileAccess::ownerOnly ? 0600 : 0666;
    std::string tempPath;
    // An existing target's replacement starts owner-only and gets the target's mode only after
    // fchmod. A new file's mode is further narrowed by the umask in open().
    Fd fd(createTemporaryBeside(path, tempPath, exists ? 0600 : createMode));
    if (fd.get() < 0) {
        reportErrno(error, errno, "Cannot create a file beside", path);
        return false;
    }
    // 07777 copies the permission bits together with the setuid, setgid and sticky bits.
    const bool modeKept = !exists || ::fchmod(fd.get(), target.st_mode & 07777) == 0;
    // The data is flushed and closed before the rename, so the rename never exposes unflushed
    // contents. errno is saved before unlink can overwrite it.
    if (!modeKept || !writeAll(fd.get(), contents) || ::fsync(fd.get()) != 0 || !fd.close()) {
        const int code = errno;
        ::unlink(tempPath.c_str());
        reportErrno(error, code, "Cannot write the file", path);
        return false;
    }
    // The temporary file is in the target's folder, so rename replaces the target in one step on
    // the same file system.
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(tempPath.c_str());
        reportErrno(error, code, "Cannot replace the file", path);
        return false;
    }
    // Flushes the folder entry so the rename itself survives a crash.
    syncFolder(folderOf(path));
    return true;
}

bool writeFileAtomically(const std::string& path, std::string_view contents, PlatformError* error,
                         NewFileAccess access) {
    // Views the characters as bytes without copying them.
    return writeFileAtomically(
        path, std::span(reinterpret_cast<const uint8_t*>(contents.data()), contents.size()), error,
        access);
}

}  // namespace brisvane::files
