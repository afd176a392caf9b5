// Loaded into a program with LD_PRELOAD, it records what a power cut could
// leave of a folder tree: at every sync call of the program (fsync,
// fdatasync, syncfs, sync) it notes what was synced and takes a picture of
// the whole tree, each file's content in pieces kept once. The test rebuilds
// the state of a cut after any sync point from these pictures.
//
// ZT_SYNC_WORLD names the tree, ZT_SYNC_LOG the folder for the pictures:
//   <log>/sync-<n>     one picture: the first line says what was synced
//                      ("F <id>" a file, "D <id>" a folder, "A" everything,
//                      "X" something outside the tree), every further line
//                      one entry: kind ("d" or "f"), id, path (from "."),
//                      and for a file its size and pieces, separated by tabs
//   <log>/pieces/<h>   a piece of content, named by its hash
// Picture 0, taken when the library is loaded, is the tree as it stood
// before the program ran. Without ZT_SYNC_WORLD it does nothing.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t PieceSize = std::size_t{16} * 1024;

pthread_mutex_t recording = PTHREAD_MUTEX_INITIALIZER;
unsigned long pictures = 0;

const char* world() { return std::getenv("ZT_SYNC_WORLD"); }
const char* logFolder() { return std::getenv("ZT_SYNC_LOG"); }

// A file's identity: its inode and, where the file system keeps it, its
// birth time, so that an inode used again for a new file is another file.
std::string identity(const struct statx& st) {
    char id[96];
    if (st.stx_mask & STATX_BTIME)
        std::snprintf(id, sizeof id, "%" PRIu64 ".%" PRId64 ".%" PRIu32, static_cast<std::uint64_t>(st.stx_ino),
                      static_cast<std::int64_t>(st.stx_btime.tv_sec), st.stx_btime.tv_nsec);
    else
        std::snprintf(id, sizeof id, "%" PRIu64, static_cast<std::uint64_t>(st.stx_ino));
    return id;
}

bool statOf(int dirFd, const char* path, int flags, struct statx& st) {
    return ::statx(dirFd, path, flags | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME | STATX_SIZE,
                   &st) == 0;
}

std::uint64_t hashOf(const char* bytes, std::size_t n) {
    std::uint64_t h = 1469598103934665603ULL;  // FNV-1a
    for (std::size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(bytes[i]);
        h *= 1099511628211ULL;
    }
    return h ^ (static_cast<std::uint64_t>(n) << 48);
}

bool writeAll(int fd, const char* bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, bytes, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        bytes += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Keeps a piece once and gives its name.
std::string keepPiece(const char* bytes, std::size_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "%016" PRIx64, hashOf(bytes, n));
    const std::string file = std::string(logFolder()) + "/pieces/" + name;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeAll(fd, bytes, n);
        ::close(fd);
    }
    return name;
}

// "\t<size> <piece> <piece> ..." of a file's content as it stands now.
std::string contentOf(int dirFd, const char* name) {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "\t0";
    std::string pieces;
    std::size_t size = 0;
    std::vector<char> buffer(PieceSize);
    for (;;) {
        std::size_t filled = 0;
        while (filled < PieceSize) {
            const ssize_t n = ::read(fd, buffer.data() + filled, PieceSize - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            filled += static_cast<std::size_t>(n);
        }
        if (filled == 0) break;
        size += filled;
        pieces += " " + keepPiece(buffer.data(), filled);
        if (filled < PieceSize) break;
    }
    ::close(fd);
    return "\t" + std::to_string(size) + pieces;
}

void describe(int dirFd, const std::string& path, std::string& out, int depth) {
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct statx st {};
        if (!statOf(::dirfd(dir), e->d_name, 0, st)) continue;  // gone meanwhile
        const std::string child = path + "/" + e->d_name;
        if (S_ISDIR(st.stx_mode)) {
            out += "d\t" + identity(st) + "\t" + child + "\n";
            const int fd = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0 && depth < 64) describe(fd, child, out, depth + 1);
            else if (fd >= 0) ::close(fd);
        } else if (S_ISREG(st.stx_mode)) {
            out += "f\t" + identity(st) + "\t" + child + contentOf(::dirfd(dir), e->d_name) + "\n";
        }
        // Sockets, fifos and links: nothing a program here keeps on disk.
    }
    ::closedir(dir);
}

// Takes picture n with the line that says what was synced.
void takePicture(const std::string& synced) {
    std::string out = synced + "\n";
    struct statx root {};
    if (!statOf(AT_FDCWD, world(), 0, root)) return;
    out += "d\t" + identity(root) + "\t.\n";
    const int fd = ::open(world(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) describe(fd, ".", out, 0);
    const std::string file = std::string(logFolder()) + "/sync-" + std::to_string(pictures++);
    const int log = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0) return;
    writeAll(log, out.data(), out.size());
    ::close(log);
}

// What a sync call on fd makes durable, as the first line of a picture.
std::string syncedBy(int fd) {
    struct statx st {};
    if (!statOf(fd, "", AT_EMPTY_PATH, st)) return "X";
    // Only what lies in the tree counts; the tree is one file system.
    struct statx root {};
    struct stat fdStat {}, rootStat {};
    if (!statOf(AT_FDCWD, world(), 0, root) || ::fstat(fd, &fdStat) != 0 || ::stat(world(), &rootStat) != 0 ||
        fdStat.st_dev != rootStat.st_dev)
        return "X";
    if (S_ISDIR(st.stx_mode)) return "D " + identity(st);
    if (S_ISREG(st.stx_mode)) return "F " + identity(st);
    return "X";
}

void record(const std::string& synced) {
    if (world() == nullptr || logFolder() == nullptr) return;
    const int saved = errno;
    pthread_mutex_lock(&recording);
    takePicture(synced);
    pthread_mutex_unlock(&recording);
    errno = saved;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void beforeTheProgram() {
    if (world() == nullptr || logFolder() == nullptr) return;
    ::mkdir((std::string(logFolder()) + "/pieces").c_str(), 0700);
    record("A");
}

}  // namespace

extern "C" {

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    record(syncedBy(fd));
    return real(fd);
}

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    record(syncedBy(fd));
    return real(fd);
}

int syncfs(int fd) {
    static const auto real = next<int (*)(int)>("syncfs");
    record("A");
    return real(fd);
}

void sync() {
    static const auto real = next<void (*)()>("sync");
    record("A");
    real();
}

}  // extern "C"
