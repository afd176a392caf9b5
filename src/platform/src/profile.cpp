#include "zettory/platform/profile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "zettory/platform/text.h"

namespace zt::platform {

namespace fs = std::filesystem;

namespace {

// A value is read into a buffer of 2048 characters, terminator included.
constexpr std::size_t kMaxValue = 2047;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// One line of the file, kept byte for byte so that a write can put back
// everything it did not mean to change.
struct Line {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n", or "" for a last line without one

    enum class Kind { Other, Section, Key };
    Kind kind() const {
        std::string_view t = trim(text);
        if (t.empty() || t.front() == ';') return Kind::Other;
        return t.front() == '[' ? Kind::Section : Kind::Key;
    }
    std::string_view sectionName() const {
        std::string_view t = trim(text).substr(1);
        return trim(t.substr(0, t.find(']')));
    }
    std::string_view keyName() const {
        std::string_view t = text;
        return trim(t.substr(0, t.find('=')));
    }
    std::string_view rawValue() const {
        std::size_t eq = text.find('=');
        return eq == std::string::npos ? std::string_view() : trim(std::string_view(text).substr(eq + 1));
    }
};

struct ProfileFile {
    std::vector<Line> lines;

    static ProfileFile parse(std::string_view bytes) {
        ProfileFile file;
        while (!bytes.empty()) {
            std::size_t nl = bytes.find('\n');
            Line line;
            if (nl == std::string_view::npos) {
                line.text = std::string(bytes);
                bytes = {};
            } else {
                bool crlf = nl > 0 && bytes[nl - 1] == '\r';
                line.text = std::string(bytes.substr(0, crlf ? nl - 1 : nl));
                line.end = crlf ? "\r\n" : "\n";
                bytes.remove_prefix(nl + 1);
            }
            file.lines.push_back(std::move(line));
        }
        return file;
    }

    std::string bytes() const {
        std::string out;
        for (const auto& line : lines) out += line.text + line.end;
        return out;
    }

    // The first section of that name: [header index, end index).
    std::optional<std::pair<std::size_t, std::size_t>> section(std::string_view name) const {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind() != Line::Kind::Section ||
                !zt::text::equalsIgnoreAsciiCase(lines[i].sectionName(), name))
                continue;
            std::size_t end = i + 1;
            while (end < lines.size() && lines[end].kind() != Line::Kind::Section) ++end;
            return std::make_pair(i, end);
        }
        return std::nullopt;
    }

    // The first line of that key in the section, or npos.
    std::size_t key(std::pair<std::size_t, std::size_t> sec, std::string_view name) const {
        for (std::size_t i = sec.first + 1; i < sec.second; ++i)
            if (lines[i].kind() == Line::Kind::Key && zt::text::equalsIgnoreAsciiCase(lines[i].keyName(), name))
                return i;
        return std::string::npos;
    }

    // New lines get CRLF; a last line without a line end gets one first.
    void insert(std::size_t at, std::string text) {
        if (at > 0 && lines[at - 1].end.empty()) lines[at - 1].end = "\r\n";
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), "\r\n"});
    }
};

std::optional<std::string> readBytes(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

// The file as it stands before a write; nullopt when there is none yet.
// A file that exists but cannot be read is not written either: its content
// would be lost.
std::optional<std::string> bytesToChange(const fs::path& file) {
    std::error_code ec;
    auto status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) {
        fs::path folder = file.parent_path();
        if (!folder.empty() && !fs::is_directory(folder, ec)) throw ProfileWriteError(file);
        return std::nullopt;
    }
    auto bytes = readBytes(file);
    if (!bytes) throw ProfileWriteError(file);
    return bytes;
}

// What a profile value looks like to its reader: trimmed, one pair of
// surrounding quotes removed, cut to the buffer.
std::string readerView(std::string_view raw) {
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
        raw = raw.substr(1, raw.size() - 2);
    return std::string(raw.substr(0, kMaxValue));
}

std::optional<int> parseInteger(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) { base = 16; s.remove_prefix(2); }
    else if (!s.empty() && s.front() == '$') { base = 16; s.remove_prefix(1); }
    if (s.empty()) return std::nullopt;
    std::int64_t n = 0;
    for (char c : s) {
        int d = c >= '0' && c <= '9' ? c - '0'
              : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
              : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return std::nullopt;
        n = n * base + d;
        if (n > std::int64_t(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) n = -n;
    if (n > INT_MAX || n < INT_MIN) return std::nullopt;
    return static_cast<int>(n);
}

bool holdsLineBreak(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

// Names that the file could not give back as they were written.
bool unfitSection(std::string_view s) { return holdsLineBreak(s) || s.find(']') != s.npos || trim(s) != s; }
bool unfitKey(std::string_view k) {
    return k.empty() || holdsLineBreak(k) || k.find('=') != k.npos || trim(k) != k || k.front() == '[' ||
           k.front() == ';';
}

// The new content replaces the file as a whole: a copy in the same folder,
// flushed, then renamed over it, so a failure never leaves half a file.
void replaceFile(const fs::path& requested, const std::string& bytes) {
    // A link stays a link: the file it points to is the one replaced.
    std::error_code ec;
    fs::path file = requested;
    if (fs::symlink_status(requested, ec).type() == fs::file_type::symlink) {
        file = fs::canonical(requested, ec);
        if (ec) throw ProfileWriteError(requested);
    }
    struct stat st {};
    bool exists = ::stat(file.c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || ::access(file.c_str(), W_OK) != 0)) throw ProfileWriteError(requested);

    fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::random_device random;
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder / ("." + file.filename().string() + "." + std::to_string(random()));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw ProfileWriteError(requested);
    bool ok = !exists || ::fchmod(fd, st.st_mode & 07777) == 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        throw ProfileWriteError(requested);
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

class FileProfile : public Profile {
public:
    std::string readString(const fs::path& file, std::string_view section, std::string_view key,
                           std::string_view fallback) override {
        auto line = find(file, section, key);
        return line ? readerView(line->rawValue()) : std::string(fallback);
    }

    int readInteger(const fs::path& file, std::string_view section, std::string_view key, int fallback) override {
        auto line = find(file, section, key);
        if (!line) return fallback;
        return parseInteger(readerView(line->rawValue())).value_or(fallback);
    }

    void writeString(const fs::path& file, std::string_view section, std::string_view key,
                     std::string_view value) override {
        if (unfitSection(section) || unfitKey(key) || holdsLineBreak(value)) throw ProfileWriteError(file);
        auto before = bytesToChange(file);
        ProfileFile ini = ProfileFile::parse(before.value_or(""));
        std::string entry = std::string(key) + "=" + std::string(value);
        if (auto sec = ini.section(section)) {
            std::size_t at = ini.key(*sec, key);
            if (at != std::string::npos) {
                // Only the value changes; the key as it was written stays.
                std::string& text = ini.lines[at].text;
                std::size_t eq = text.find('=');
                text = eq == std::string::npos ? entry : text.substr(0, eq + 1) + std::string(value);
            } else {
                std::size_t last = sec->first;
                for (std::size_t i = sec->first + 1; i < sec->second; ++i)
                    if (ini.lines[i].kind() == Line::Kind::Key) last = i;
                ini.insert(last + 1, entry);
            }
        } else {
            ini.insert(ini.lines.size(), "[" + std::string(section) + "]");
            ini.insert(ini.lines.size(), entry);
        }
        std::string after = ini.bytes();
        if (before && after == *before) return;
        replaceFile(file, after);
    }

    void deleteKey(const fs::path& file, std::string_view section, std::string_view key) override {
        std::error_code ec;
        if (!fs::exists(file, ec)) return;
        auto before = bytesToChange(file);
        ProfileFile ini = ProfileFile::parse(*before);
        auto sec = ini.section(section);
        if (!sec) return;
        std::size_t at = ini.key(*sec, key);
        if (at == std::string::npos) return;
        ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(at));
        replaceFile(file, ini.bytes());
    }

    std::vector<std::string> keys(const fs::path& file, std::string_view section) override {
        std::vector<std::string> names;
        auto bytes = readBytes(file);
        if (!bytes) return names;
        ProfileFile ini = ProfileFile::parse(*bytes);
        if (auto sec = ini.section(section))
            for (std::size_t i = sec->first + 1; i < sec->second; ++i)
                if (ini.lines[i].kind() == Line::Kind::Key) names.emplace_back(ini.lines[i].keyName());
        return names;
    }

private:
    static std::optional<Line> find(const fs::path& file, std::string_view section, std::string_view key) {
        auto bytes = readBytes(file);
        if (!bytes) return std::nullopt;
        ProfileFile ini = ProfileFile::parse(*bytes);
        auto sec = ini.section(section);
        if (!sec) return std::nullopt;
        std::size_t at = ini.key(*sec, key);
        if (at == std::string::npos) return std::nullopt;
        return ini.lines[at];
    }
};

class FailingProfile : public Profile {
public:
    FailingProfile(std::shared_ptr<Profile> inner, std::optional<fs::path> only)
        : inner_(std::move(inner)), only_(std::move(only)) {}

    std::string readString(const fs::path& file, std::string_view section, std::string_view key,
                           std::string_view fallback) override {
        return inner_->readString(file, section, key, fallback);
    }
    int readInteger(const fs::path& file, std::string_view section, std::string_view key, int fallback) override {
        return inner_->readInteger(file, section, key, fallback);
    }
    void writeString(const fs::path& file, std::string_view section, std::string_view key,
                     std::string_view value) override {
        refuse(file);
        inner_->writeString(file, section, key, value);
    }
    void deleteKey(const fs::path& file, std::string_view section, std::string_view key) override {
        refuse(file);
        inner_->deleteKey(file, section, key);
    }
    std::vector<std::string> keys(const fs::path& file, std::string_view section) override {
        return inner_->keys(file, section);
    }

private:
    void refuse(const fs::path& file) const {
        if (!only_ || file.lexically_normal() == only_->lexically_normal()) throw ProfileWriteError(file);
    }

    std::shared_ptr<Profile> inner_;
    std::optional<fs::path> only_;
};

}  // namespace

std::shared_ptr<Profile> fileProfile() { return std::make_shared<FileProfile>(); }

std::shared_ptr<Profile> failingProfile(std::shared_ptr<Profile> inner, std::optional<fs::path> onlyFile) {
    return std::make_shared<FailingProfile>(std::move(inner), std::move(onlyFile));
}

}  // namespace zt::platform
