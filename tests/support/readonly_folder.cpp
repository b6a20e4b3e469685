// Preloaded into the program under test (LD_PRELOAD): makes one folder behave as if its file
// system had been mounted read-only, while a switch file exists. Every call that would change
// something in the folder fails with EROFS, as the kernel answers on a read-only mount: opening a
// file there for writing or creating one, writing, truncating or allocating through a descriptor
// already open on a file there, and renaming, removing, linking or making anything there. Reads
// go through. Root is stopped as well as anybody else, which no permission bits can do.
//
//   CHRONAR_TEST_READONLY_FOLDER  the folder (absolute path)
//   CHRONAR_TEST_READONLY_SWITCH  a file; the folder is read-only while it exists
//
// Memory-mapped writes (SQLite's -shm index) are not seen; they never reach the disk's content.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
// The plain names must stay plain: with 64-bit offsets asked for, the headers would turn open()
// into open64() and both would be defined twice.
#undef _FILE_OFFSET_BITS

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Stands in front of the C library's file calls and decides, call by call, whether to refuse or
// pass on. A wrapper turns its path or descriptor into an absolute path, compares that with the
// folder, and either returns the failure or calls the next definition of the same name, found here
// with dlsym. RTLD_NEXT skips this library; an ordinary lookup would find the wrapper again and
// recurse without end. The switch and the folder are looked up anew at each check, so a test can
// turn the refusal on and off while the program runs.
template <class Fn> Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Straight to the kernel, so that the checks themselves are never refused.
bool switchedOn() {
    const char* switchFile = std::getenv("CHRONAR_TEST_READONLY_SWITCH");
    // Without the variable the switch counts as off. F_OK asks only whether the file exists, so
    // its content and permission bits don't matter.
    return switchFile && syscall(SYS_access, switchFile, F_OK) == 0;
}

const char* folder() {
    const char* value = std::getenv("CHRONAR_TEST_READONLY_FOLDER");
    // An unset, empty or relative value gives null, which inFolder takes as no folder at all, so
    // nothing is refused.
    return value && value[0] == '/' ? value : nullptr;
}

bool inFolder(const std::string& path) {
    const char* dir = folder();
    if (!dir) {
        return false;
    }
    const std::size_t n = std::strlen(dir);
    // The folder itself counts as well as what lies below it. The character after the prefix must
    // be a slash, or a sibling would match: with /tmp/a as the folder, /tmp/a and /tmp/a/x are
    // inside, while /tmp/ab is not. The comparison is by text, so the variable must spell the
    // folder without a slash at its end and the way the program's paths and /proc spell it.
    return path.compare(0, n, dir) == 0 && (path.size() == n || path[n] == '/');
}

// Asks /proc which file a descriptor is open on, so a file opened before the switch came on is
// recognised too. Pipes and sockets read as names such as pipe:[123], which don't begin with a
// slash and so never match the folder. A descriptor that isn't open gives an empty string, and the
// real call is left to report it.
std::string fdPath(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = syscall(SYS_readlink, link, target, sizeof target - 1);
    // readlink writes no terminating zero, so the string is built from the length it returns.
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// The absolute form of a path given relative to a directory descriptor (or the working directory).
std::string absolute(int dirfd, const char* path) {
    // Null becomes an empty path, which is never in the folder; the real call then gets the null
    // and answers for it.
    if (!path) {
        return {};
    }
    if (path[0] == '/') {
        return path;
    }
    std::string base;
    if (dirfd == AT_FDCWD) {
        char cwd[4096];
        // The raw system call returns a length, not a pointer, and a negative answer means
        // failure. The path then stays relative and can't match the folder, which is always
        // absolute.
        if (syscall(SYS_getcwd, cwd, sizeof cwd) <= 0) {
            return path;
        }
        base = cwd;
    } else {
        base = fdPath(dirfd);
    }
    // With the working directory /tmp/a, the name x.db becomes /tmp/a/x.db. Dots and symbolic
    // links in the path are kept as written.
    return base + "/" + path;
}

// True means the call is refused and errno is already set, so the wrapper has only to return its
// failure value. The switch is asked first, which spares the path lookup while it is off.
bool refusePath(int dirfd, const char* path) {
    if (switchedOn() && inFolder(absolute(dirfd, path))) {
        errno = EROFS;
        return true;
    }
    return false;
}

// Goes by where the open file lies, not by how it was opened, and leaves errno as refusePath does.
bool refuseFd(int fd) {
    if (switchedOn() && inFolder(fdPath(fd))) {
        errno = EROFS;
        return true;
    }
    return false;
}

// O_RDONLY is 0 and has no bit to test for, so a plain read is recognised by having none of these
// flags.
bool changes(int flags) {
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

// An existing entry is reported as such before the file system's state is looked at.
bool refuseMake(int dirfd, const char* path) {
    if (!switchedOn() || !inFolder(absolute(dirfd, path))) {
        return false;
    }
    struct stat info {};
    // The link itself is looked at, not its target, so a dangling symbolic link also counts as
    // existing. Code that makes a chain of folders relies on EEXIST to step over those already
    // there. When the lookup fails for whatever reason, the answer is EROFS.
    errno = syscall(SYS_newfstatat, dirfd, path, &info, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST : EROFS;
    return true;
}

// The mode may be read only when the flags say the caller passed one; taking an absent argument is
// undefined. O_TMPFILE contains the O_DIRECTORY bit, so all its bits are compared: O_RDONLY |
// O_DIRECTORY gives 0 and reads nothing.
mode_t modeOf(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

} // namespace

extern "C" {

// The check comes before the real call, so a refused open neither creates nor truncates the file.
// The real function is looked up once, at the first call that gets through, and kept. It is always
// handed a mode, which it ignores when the flags don't ask for one.
#define CHRONAR_OPEN(name)                                                                                   \
    int name(const char* path, int flags, ...) {                                                             \
        va_list args;                                                                                        \
        va_start(args, flags);                                                                               \
        const mode_t mode = modeOf(flags, args);                                                             \
        va_end(args);                                                                                        \
        if (changes(flags) && refusePath(AT_FDCWD, path)) {                                                  \
            return -1;                                                                                       \
        }                                                                                                    \
        static const auto real = next<int (*)(const char*, int, ...)>(#name);                                \
        return real(path, flags, mode);                                                                      \
    }
// Programs built for 64-bit offsets call open64 by name, so each name needs its own wrapper and
// passes on to its own original.
CHRONAR_OPEN(open)
CHRONAR_OPEN(open64)
#undef CHRONAR_OPEN

#define CHRONAR_OPENAT(name)                                                                                 \
    int name(int dirfd, const char* path, int flags, ...) {                                                  \
        va_list args;                                                                                        \
        va_start(args, flags);                                                                               \
        const mode_t mode = modeOf(flags, args);                                                             \
        va_end(args);                                                                                        \
        if (changes(flags) && refusePath(dirfd, path)) {                                                     \
            return -1;                                                                                       \
        }                                                                                                    \
        static const auto real = next<int (*)(int, const char*, int, ...)>(#name);                           \
        return real(dirfd, path, flags, mode);                                                               \
    }
CHRONAR_OPENAT(openat)
CHRONAR_OPENAT(openat64)
#undef CHRONAR_OPENAT

// The checked forms that fortified code calls when it gives no mode.
#define CHRONAR_OPEN_2(name)                                                                                 \
    int name(const char* path, int flags) {                                                                  \
        if (changes(flags) && refusePath(AT_FDCWD, path)) {                                                  \
            return -1;                                                                                       \
        }                                                                                                    \
        static const auto real = next<int (*)(const char*, int)>(#name);                                     \
        return real(path, flags);                                                                            \
    }
CHRONAR_OPEN_2(__open_2)
CHRONAR_OPEN_2(__open64_2)
#undef CHRONAR_OPEN_2

int creat(const char* path, mode_t mode) {
    // Needs no check of its own: open here is the wrapper above, and these flags always count as a
    // change.
    return open(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}
int creat64(const char* path, mode_t mode) {
    return open64(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

// The descriptor is checked at each write, so a file opened while the switch was off starts
// failing once it comes on, and works again when the switch file goes.
ssize_t write(int fd, const void* buffer, size_t count) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    return refuseFd(fd) ? -1 : real(fd, buffer, count);
}
ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return refuseFd(fd) ? -1 : real(fd, buffer, count, offset);
}
ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return refuseFd(fd) ? -1 : real(fd, buffer, count, offset);
}
// One descriptor serves all the buffers, so the call is refused as a whole and no part of it is
// written.
ssize_t writev(int fd, const struct iovec* iov, int count) {
    static const auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    return refuseFd(fd) ? -1 : real(fd, iov, count);
}
ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t offset) {
    static const auto real = next<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev");
    return refuseFd(fd) ? -1 : real(fd, iov, count, offset);
}
int ftruncate(int fd, off_t length) {
    static const auto real = next<int (*)(int, off_t)>("ftruncate");
    return refuseFd(fd) ? -1 : real(fd, length);
}
int ftruncate64(int fd, off64_t length) {
    static const auto real = next<int (*)(int, off64_t)>("ftruncate64");
    return refuseFd(fd) ? -1 : real(fd, length);
}
// The mode isn't looked at, so punching holes is refused just as reserving space is.
int fallocate(int fd, int mode, off_t offset, off_t length) {
    static const auto real = next<int (*)(int, int, off_t, off_t)>("fallocate");
    return refuseFd(fd) ? -1 : real(fd, mode, offset, length);
}
int fallocate64(int fd, int mode, off64_t offset, off64_t length) {
    static const auto real = next<int (*)(int, int, off64_t, off64_t)>("fallocate64");
    return refuseFd(fd) ? -1 : real(fd, mode, offset, length);
}
int posix_fallocate(int fd, off_t offset, off_t length) {
    static const auto real = next<int (*)(int, off_t, off_t)>("posix_fallocate");
    // posix_fallocate returns the error number itself instead of -1, so a caller would not find
    // EROFS in the return value otherwise.
    return refuseFd(fd) ? EROFS : real(fd, offset, length);
}
int posix_fallocate64(int fd, off64_t offset, off64_t length) {
    static const auto real = next<int (*)(int, off64_t, off64_t)>("posix_fallocate64");
    return refuseFd(fd) ? EROFS : real(fd, offset, length);
}

int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    // Either end in the folder is enough, since moving a file out takes an entry away just as
    // moving one in adds one.
    return refusePath(AT_FDCWD, from) || refusePath(AT_FDCWD, to) ? -1 : real(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return refusePath(fromDir, from) || refusePath(toDir, to) ? -1 : real(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return refusePath(fromDir, from) || refusePath(toDir, to) ? -1 : real(fromDir, from, toDir, to, flags);
}
int unlink(const char* path) {
    static const auto real = next<int (*)(const char*)>("unlink");
    // Unlike making an entry, removing one doesn't look whether it exists: a missing name in the
    // folder also gives EROFS.
    return refusePath(AT_FDCWD, path) ? -1 : real(path);
}
int unlinkat(int dirfd, const char* path, int flags) {
    static const auto real = next<int (*)(int, const char*, int)>("unlinkat");
    return refusePath(dirfd, path) ? -1 : real(dirfd, path, flags);
}
int rmdir(const char* path) {
    static const auto real = next<int (*)(const char*)>("rmdir");
    // The folder's own path counts as inside, so the folder itself can't be removed either.
    return refusePath(AT_FDCWD, path) ? -1 : real(path);
}
int mkdir(const char* path, mode_t mode) {
    static const auto real = next<int (*)(const char*, mode_t)>("mkdir");
    // Making a folder that is already there answers EEXIST, even while the switch is on.
    return refuseMake(AT_FDCWD, path) ? -1 : real(path, mode);
}
int mkdirat(int dirfd, const char* path, mode_t mode) {
    static const auto real = next<int (*)(int, const char*, mode_t)>("mkdirat");
    return refuseMake(dirfd, path) ? -1 : real(dirfd, path, mode);
}
int link(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("link");
    return refuseMake(AT_FDCWD, to) ? -1 : real(from, to);
}
int symlink(const char* target, const char* path) {
    static const auto real = next<int (*)(const char*, const char*)>("symlink");
    // Only the place of the new link decides; the target is just text stored in it and may point
    // anywhere.
    return refuseMake(AT_FDCWD, path) ? -1 : real(target, path);
}
int fchmod(int fd, mode_t mode) {
    static const auto real = next<int (*)(int, mode_t)>("fchmod");
    // Permissions and ownership belong to the file system's content too, so changing them through
    // an open descriptor is refused like a write.
    return refuseFd(fd) ? -1 : real(fd, mode);
}
int fchown(int fd, uid_t owner, gid_t group) {
    static const auto real = next<int (*)(int, uid_t, gid_t)>("fchown");
    return refuseFd(fd) ? -1 : real(fd, owner, group);
}

} // extern "C"
