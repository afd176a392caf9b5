#include "zettory/platform/profile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <list>
#include <random>
#include <sstream>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>

#include "zettory/platform/file_descriptor.h"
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

// How the profile functions see one line of the file (without its line
// end): a comment or blank line, a section header, or a key with its value.
enum class LineKind { Other, Section, Key };

LineKind kindOf(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';') return LineKind::Other;
    return t.front() == '[' ? LineKind::Section : LineKind::Key;
}
std::string_view sectionNameOf(std::string_view line) {
    std::string_view t = trim(line).substr(1);
    return trim(t.substr(0, t.find(']')));
}
std::string_view keyNameOf(std::string_view line) { return trim(line.substr(0, line.find('='))); }
std::string_view rawValueOf(std::string_view line) {
    std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : trim(line.substr(eq + 1));
}

// One line of the file, kept byte for byte so that a write can put back
// everything it did not mean to change.
struct Line {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n", or "" for a last line without one

    using Kind = LineKind;
    Kind kind() const { return kindOf(text); }
    std::string_view sectionName() const { return sectionNameOf(text); }
    std::string_view keyName() const { return keyNameOf(text); }
    std::string_view rawValue() const { return rawValueOf(text); }
};

std::string folded(std::string_view name) { return zt::text::asciiLower(name); }

// A whole profile file, line by line, with the first section of each name
// and the lines of each key in it found without scanning the file: a
// settings file of ten thousand rules holds forty thousand keys in one
// section, all of which an import reads and an export writes.
class IniText {
public:
    static IniText parse(std::string_view bytes) {
        IniText ini;
        ini.sections_.emplace_back();  // the lines before the first section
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
            const Line::Kind kind = line.kind();
            if (kind == Line::Kind::Section) {
                Section& sec = ini.sections_.emplace_back();
                sec.lines.push_back(std::move(line));
                ini.byName_.emplace(folded(sec.lines.front().sectionName()), &sec);
                continue;
            }
            Section& sec = ini.sections_.back();
            sec.lines.push_back(std::move(line));
            if (kind == Line::Kind::Key) sec.noteKey(std::prev(sec.lines.end()));
        }
        return ini;
    }

    std::string bytes() const {
        std::string out;
        for (const auto& sec : sections_)
            for (const auto& line : sec.lines) out += line.text + line.end;
        return out;
    }

    // The first line of that key in the first section of that name.
    const Line* find(std::string_view section, std::string_view key) const {
        const Section* sec = sectionNamed(section);
        if (!sec) return nullptr;
        auto it = sec->keys.find(folded(key));
        return it == sec->keys.end() ? nullptr : &*it->second.first;
    }

    std::vector<std::string> keys(std::string_view section) const {
        std::vector<std::string> names;
        if (const Section* sec = sectionNamed(section))
            for (const auto& line : sec->lines)
                if (line.kind() == Line::Kind::Key) names.emplace_back(line.keyName());
        return names;
    }

    // Changes the value of the key in place (the key as it was written
    // stays), or adds the key behind the last key of its section, or the
    // section at the end of the file. True when the text changed.
    bool set(std::string_view section, std::string_view key, std::string_view value) {
        const std::string entry = std::string(key) + "=" + std::string(value);
        Section* sec = sectionNamed(section);
        if (!sec) {
            endLastLine();
            Section& added = sections_.emplace_back();
            added.lines.push_back(Line{"[" + std::string(section) + "]", "\r\n"});
            byName_.emplace(folded(section), &added);
            added.lines.push_back(Line{entry, "\r\n"});
            added.noteKey(std::prev(added.lines.end()));
            return true;
        }
        if (auto it = sec->keys.find(folded(key)); it != sec->keys.end()) {
            std::string& text = it->second.first->text;
            std::size_t eq = text.find('=');
            std::string changed = eq == std::string::npos ? entry : text.substr(0, eq + 1) + std::string(value);
            if (changed == text) return false;
            text = std::move(changed);
            return true;
        }
        auto after = sec->lastKey != sec->lines.end() ? sec->lastKey : sec->lines.begin();
        // Only the file's last line can lack its line end; it gets one first.
        if (after->end.empty()) after->end = "\r\n";
        auto at = sec->lines.insert(std::next(after), Line{entry, "\r\n"});
        sec->noteKey(at);
        return true;
    }

    // Removes the first line of the key; true when there was one.
    bool erase(std::string_view section, std::string_view key) {
        Section* sec = sectionNamed(section);
        if (!sec) return false;
        auto it = sec->keys.find(folded(key));
        if (it == sec->keys.end()) return false;
        auto line = it->second.first;
        KeyLines& lines = it->second;
        if (lines.next < lines.more.size()) lines.first = lines.more[lines.next++];
        else sec->keys.erase(it);
        if (line == sec->lastKey) {
            // The key before it, if any, is the last one now.
            sec->lastKey = sec->lines.end();
            for (auto back = line; back != sec->lines.begin();) {
                --back;
                if (back->kind() == Line::Kind::Key) {
                    sec->lastKey = back;
                    break;
                }
            }
        }
        sec->lines.erase(line);
        return true;
    }

private:
    // The lines of one key name in a section: the first one counts, the
    // others (rare) follow when it is removed.
    struct KeyLines {
        std::list<Line>::iterator first;
        std::vector<std::list<Line>::iterator> more;
        std::size_t next = 0;  // the first of more not yet taken up
    };

    struct Section {
        std::list<Line> lines;  // the header first, except before the first section
        std::unordered_map<std::string, KeyLines> keys;
        std::list<Line>::iterator lastKey = lines.end();

        Section() = default;
        Section(const Section&) = delete;
        Section& operator=(const Section&) = delete;

        void noteKey(std::list<Line>::iterator line) {
            auto [it, added] = keys.try_emplace(folded(line->keyName()), KeyLines{line, {}});
            if (!added) it->second.more.push_back(line);
            lastKey = line;
        }
    };

    const Section* sectionNamed(std::string_view name) const {
        auto it = byName_.find(folded(name));
        return it == byName_.end() ? nullptr : it->second;
    }
    Section* sectionNamed(std::string_view name) {
        return const_cast<Section*>(static_cast<const IniText&>(*this).sectionNamed(name));
    }

    void endLastLine() {
        for (auto sec = sections_.rbegin(); sec != sections_.rend(); ++sec)
            if (!sec->lines.empty()) {
                if (sec->lines.back().end.empty()) sec->lines.back().end = "\r\n";
                return;
            }
    }

    std::list<Section> sections_;
    std::unordered_map<std::string, Section*> byName_;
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
std::string_view readerValue(std::string_view raw) {
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
        raw = raw.substr(1, raw.size() - 2);
    return raw.substr(0, kMaxValue);
}
std::string readerView(std::string_view raw) { return std::string(readerValue(raw)); }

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
    FileDescriptor fd;
    for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
        temp = folder / ("." + file.filename().string() + "." + std::to_string(random()));
        fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd.valid() && errno != EEXIST) break;
    }
    if (!fd.valid()) throw ProfileWriteError(requested);
    bool ok = !exists || ::fchmod(fd.get(), st.st_mode & 07777) == 0;
    ok = ok && !writeAllDurably(fd.get(), bytes);
    ok = !fd.close() && ok;
    ok = ok && ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        throw ProfileWriteError(requested);
    }
    syncFolder(folder);
}

std::string valueOf(const Line* line, std::string_view fallback) {
    return line ? readerView(line->rawValue()) : std::string(fallback);
}

int integerOf(const Line* line, int fallback) {
    if (!line) return fallback;
    return parseInteger(readerView(line->rawValue())).value_or(fallback);
}

void refuseUnfit(const fs::path& file, std::string_view section, std::string_view key, std::string_view value) {
    if (unfitSection(section) || unfitKey(key) || holdsLineBreak(value)) throw ProfileWriteError(file);
}

// Hands the keys of the wanted sections to a visitor, line by line: the
// first section of each wanted name counts, as for a reader; what lies
// before the first section, in other sections or in a later section of a
// name already seen is passed over without being kept.
class SectionFilter {
public:
    SectionFilter(const std::vector<std::string>& sections, const std::function<bool(const ProfileEntry&)>& visit)
        : sections_(sections), seen_(sections.size(), false), visit_(visit) {}

    // False when the visitor wants no more.
    bool line(std::string_view text) {
        switch (kindOf(text)) {
            case LineKind::Section: enter(sectionNameOf(text)); return true;
            case LineKind::Key:
                if (current_ == kNone) return true;
                return visit_(ProfileEntry{sections_[current_], keyNameOf(text), readerValue(rawValueOf(text))});
            case LineKind::Other: return true;
        }
        return true;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    void enter(std::string_view name) {
        current_ = kNone;
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            if (!zt::text::equalsIgnoreAsciiCase(sections_[i], name)) continue;
            if (!seen_[i]) current_ = i;
            seen_[i] = true;
            return;
        }
    }

    const std::vector<std::string>& sections_;
    std::vector<bool> seen_;
    const std::function<bool(const ProfileEntry&)>& visit_;
    std::size_t current_ = kNone;
};

// Reads the file in pieces and hands each line to the filter; a line that
// runs over the end of a piece is put together first. The lines are cut as
// IniText::parse cuts them.
bool scanFile(const fs::path& file, SectionFilter& filter) {
    // A fifo in the file's place is refused, not waited on.
    const FileDescriptor fd = openPlainFile(file.c_str(), O_RDONLY);
    if (!fd.valid()) return false;
    constexpr std::size_t kPiece = 1 << 16;
    std::vector<char> piece(kPiece);
    std::string partial;  // the start of a line that goes on in the next piece
    for (;;) {
        const ssize_t got = ::read(fd.get(), piece.data(), piece.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        std::string_view rest(piece.data(), static_cast<std::size_t>(got));
        for (std::size_t nl = rest.find('\n'); nl != std::string_view::npos; nl = rest.find('\n')) {
            std::string_view text = rest.substr(0, nl);
            rest.remove_prefix(nl + 1);
            if (!partial.empty()) {
                partial += text;
                text = partial;
            }
            if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
            const bool goOn = filter.line(text);
            partial.clear();
            if (!goOn) return true;
        }
        partial += rest;
    }
    // The last line without a line end keeps everything it holds.
    if (!partial.empty()) filter.line(partial);
    return true;
}

class TextReader : public ProfileReader {
public:
    explicit TextReader(IniText ini) : ini_(std::move(ini)) {}

    std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const override {
        return valueOf(ini_.find(section, key), fallback);
    }
    int readInteger(std::string_view section, std::string_view key, int fallback) const override {
        return integerOf(ini_.find(section, key), fallback);
    }
    bool hasKey(std::string_view section, std::string_view key) const override {
        return ini_.find(section, key) != nullptr;
    }
    std::vector<std::string> keys(std::string_view section) const override { return ini_.keys(section); }

private:
    IniText ini_;
};

IniText readIni(const fs::path& file) { return IniText::parse(readBytes(file).value_or("")); }

class FileProfile : public Profile {
public:
    std::string readString(const fs::path& file, std::string_view section, std::string_view key,
                           std::string_view fallback) override {
        return valueOf(readIni(file).find(section, key), fallback);
    }

    int readInteger(const fs::path& file, std::string_view section, std::string_view key, int fallback) override {
        return integerOf(readIni(file).find(section, key), fallback);
    }

    void writeString(const fs::path& file, std::string_view section, std::string_view key,
                     std::string_view value) override {
        refuseUnfit(file, section, key, value);
        auto before = bytesToChange(file);
        IniText ini = IniText::parse(before.value_or(""));
        if (!ini.set(section, key, value) && before) return;
        replaceFile(file, ini.bytes());
    }

    void deleteKey(const fs::path& file, std::string_view section, std::string_view key) override {
        std::error_code ec;
        if (!fs::exists(file, ec)) return;
        IniText ini = IniText::parse(*bytesToChange(file));
        if (ini.erase(section, key)) replaceFile(file, ini.bytes());
    }

    std::vector<std::string> keys(const fs::path& file, std::string_view section) override {
        return readIni(file).keys(section);
    }

    std::unique_ptr<ProfileReader> reader(const fs::path& file) override {
        return std::make_unique<TextReader>(readIni(file));
    }

    bool scan(const fs::path& file, const std::vector<std::string>& sections,
              const std::function<bool(const ProfileEntry&)>& visit) override {
        SectionFilter filter(sections, visit);
        return scanFile(file, filter);
    }

    void batch(const fs::path& file, const std::function<void(Profile&)>& body) override;
};

// The profile handed to the body of a batch: the batch's file lives in
// memory from its first use to the batch's end; other files are left to the
// file profile.
class BatchProfile : public Profile {
public:
    BatchProfile(FileProfile& files, fs::path file)
        : files_(files), file_(std::move(file)), normal_(file_.lexically_normal()) {}

    std::string readString(const fs::path& file, std::string_view section, std::string_view key,
                           std::string_view fallback) override {
        if (!mine(file)) return files_.readString(file, section, key, fallback);
        return valueOf(forReading().find(section, key), fallback);
    }
    int readInteger(const fs::path& file, std::string_view section, std::string_view key, int fallback) override {
        if (!mine(file)) return files_.readInteger(file, section, key, fallback);
        return integerOf(forReading().find(section, key), fallback);
    }
    void writeString(const fs::path& file, std::string_view section, std::string_view key,
                     std::string_view value) override {
        if (!mine(file)) return files_.writeString(file, section, key, value);
        refuseUnfit(file, section, key, value);
        if (forWriting().set(section, key, value)) changed_ = true;
    }
    void deleteKey(const fs::path& file, std::string_view section, std::string_view key) override {
        if (!mine(file)) return files_.deleteKey(file, section, key);
        std::error_code ec;
        if (!writable_ && !fs::exists(file, ec)) return;
        if (forWriting().erase(section, key)) changed_ = true;
    }
    std::vector<std::string> keys(const fs::path& file, std::string_view section) override {
        if (!mine(file)) return files_.keys(file, section);
        return forReading().keys(section);
    }
    std::unique_ptr<ProfileReader> reader(const fs::path& file) override {
        if (!mine(file)) return files_.reader(file);
        return std::make_unique<TextReader>(IniText::parse(forReading().bytes()));
    }
    void batch(const fs::path&, const std::function<void(Profile&)>& body) override { body(*this); }

    // Writes what the batch changed, when it changed anything.
    void finish() {
        if (!changed_) return;
        std::string after = ini_->bytes();
        if (before_ && after == *before_) return;
        replaceFile(file_, after);
    }

private:
    bool mine(const fs::path& file) const { return file == file_ || file.lexically_normal() == normal_; }

    IniText& forReading() {
        if (!ini_) {
            before_ = readBytes(file_);
            ini_.emplace(IniText::parse(before_.value_or("")));
        }
        return *ini_;
    }
    // The same checks as a single write makes, once: a file that cannot be
    // read, or a folder that does not exist, refuses the first write.
    IniText& forWriting() {
        if (!writable_) {
            auto bytes = bytesToChange(file_);
            if (!ini_) {
                before_ = std::move(bytes);
                ini_.emplace(IniText::parse(before_.value_or("")));
            }
            writable_ = true;
        }
        return *ini_;
    }

    FileProfile& files_;
    fs::path file_;
    fs::path normal_;
    std::optional<std::string> before_;
    std::optional<IniText> ini_;
    bool writable_ = false;
    bool changed_ = false;
};

void FileProfile::batch(const fs::path& file, const std::function<void(Profile&)>& body) {
    BatchProfile inBatch(*this, file);
    try {
        body(inBatch);
    } catch (...) {
        // What was written before the failure stays, as it would have alone.
        try {
            inBatch.finish();
        } catch (const ProfileWriteError&) {
            // The first failure is the one the caller hears of.
        }
        throw;
    }
    inBatch.finish();
}

// Answers a reader's questions one call of its profile at a time.
class ForwardingReader : public ProfileReader {
public:
    ForwardingReader(Profile& profile, fs::path file) : profile_(profile), file_(std::move(file)) {}
    std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const override {
        return profile_.readString(file_, section, key, fallback);
    }
    int readInteger(std::string_view section, std::string_view key, int fallback) const override {
        return profile_.readInteger(file_, section, key, fallback);
    }
    bool hasKey(std::string_view section, std::string_view key) const override {
        for (const auto& k : profile_.keys(file_, section))
            if (zt::text::equalsIgnoreAsciiCase(k, key)) return true;
        return false;
    }
    std::vector<std::string> keys(std::string_view section) const override { return profile_.keys(file_, section); }

private:
    Profile& profile_;
    fs::path file_;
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
    std::unique_ptr<ProfileReader> reader(const fs::path& file) override { return inner_->reader(file); }
    bool scan(const fs::path& file, const std::vector<std::string>& sections,
              const std::function<bool(const ProfileEntry&)>& visit) override {
        return inner_->scan(file, sections, visit);
    }
    // The batch is the inner profile's; the refusals stay in force inside.
    void batch(const fs::path& file, const std::function<void(Profile&)>& body) override {
        inner_->batch(file, [&](Profile& inner) {
            FailingProfile view(std::shared_ptr<Profile>(std::shared_ptr<Profile>(), &inner), only_);
            body(view);
        });
    }

private:
    void refuse(const fs::path& file) const {
        if (!only_ || file.lexically_normal() == only_->lexically_normal()) throw ProfileWriteError(file);
    }

    std::shared_ptr<Profile> inner_;
    std::optional<fs::path> only_;
};

}  // namespace

std::unique_ptr<ProfileReader> Profile::reader(const fs::path& file) {
    return std::make_unique<ForwardingReader>(*this, file);
}

bool Profile::scan(const fs::path& file, const std::vector<std::string>& sections,
                   const std::function<bool(const ProfileEntry&)>& visit) {
    for (const std::string& section : sections)
        for (const std::string& key : keys(file, section))
            if (!visit(ProfileEntry{section, key, readString(file, section, key, "")})) return true;
    return true;
}

std::shared_ptr<Profile> fileProfile() { return std::make_shared<FileProfile>(); }

std::shared_ptr<Profile> failingProfile(std::shared_ptr<Profile> inner, std::optional<fs::path> onlyFile) {
    return std::make_shared<FailingProfile>(std::move(inner), std::move(onlyFile));
}

}  // namespace zt::platform
