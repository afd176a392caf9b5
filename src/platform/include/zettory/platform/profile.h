#pragma once
// Profile (INI) files with the rules of the Windows profile functions:
// section and key names compared without regard to ASCII case, values
// trimmed and freed of one pair of surrounding quotes, read values cut at
// 2047 characters. A write goes to the file at once (inside a batch: at the
// batch's end), changes its key in place and touches nothing else; new files
// get CRLF line ends. Texts are raw Windows-1252 bytes. Paths are local file
// names.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zt::platform {

// A write that the file refused. what() is the local path of the file.
class ProfileWriteError : public std::runtime_error {
public:
    explicit ProfileWriteError(const std::filesystem::path& file)
        : std::runtime_error(file.string()), file_(file) {}
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

// One profile file, read once: the values of many keys without reading and
// splitting the file again for each of them. It shows the file as it was
// when it was read.
class ProfileReader {
public:
    virtual ~ProfileReader() = default;
    virtual std::string readString(std::string_view section, std::string_view key,
                                   std::string_view fallback) const = 0;
    virtual int readInteger(std::string_view section, std::string_view key, int fallback) const = 0;
    virtual bool hasKey(std::string_view section, std::string_view key) const = 0;
    virtual std::vector<std::string> keys(std::string_view section) const = 0;
};

// One key of a profile file as its reader sees it, handed out by
// Profile::scan.
struct ProfileEntry {
    std::string_view section;  // the name the caller asked for
    std::string_view key;      // as written, without surrounding blanks
    std::string_view value;    // as readString gives it
};

class Profile {
public:
    virtual ~Profile() = default;
    virtual std::string readString(const std::filesystem::path& file, std::string_view section,
                                   std::string_view key, std::string_view fallback) = 0;
    // The whole value as a signed 32-bit number: decimal, or hexadecimal
    // behind "0x" or "$", with an optional sign in front; anything else, and a
    // number out of range, gives fallback.
    virtual int readInteger(const std::filesystem::path& file, std::string_view section,
                            std::string_view key, int fallback) = 0;
    // Throws ProfileWriteError when the file cannot be written, and when the
    // value holds a line break or a name one that the file could not hold
    // (it would turn into lines of its own).
    virtual void writeString(const std::filesystem::path& file, std::string_view section,
                             std::string_view key, std::string_view value) = 0;
    // Removes one key; nothing happens when it is not there.
    virtual void deleteKey(const std::filesystem::path& file, std::string_view section,
                           std::string_view key) = 0;
    // The key names of a section, in file order.
    virtual std::vector<std::string> keys(const std::filesystem::path& file,
                                          std::string_view section) = 0;

    // The file as it is now, to read many values of. Without a form of its
    // own, a profile answers each of them with a call of its own.
    virtual std::unique_ptr<ProfileReader> reader(const std::filesystem::path& file);

    // Goes once through the file, front to back, and hands visit every key
    // of the first section of each name in sections (compared without regard
    // to ASCII case), the keys of a section in file order, until visit
    // returns false. A key named twice in its section is handed again; its
    // first value is the one a reader sees. A file profile holds no more than
    // one line of the file at a time, however large the file. False when the
    // file cannot be read to its end (for a file profile also when it is
    // missing or no regular file); a stop by visit is no failure. Without a
    // form of its own, a profile answers from keys() and readString().
    virtual bool scan(const std::filesystem::path& file, const std::vector<std::string>& sections,
                      const std::function<bool(const ProfileEntry&)>& visit);

    // Runs body as one batch of changes to file: what body reads and writes
    // of that file through the profile it is handed is read once and written
    // back once, at the end, so a settings file of thousands of keys is not
    // rewritten key by key. Each write is checked at once as it would be
    // alone; what body wrote before a refused write or another exception is
    // still written. Throws ProfileWriteError when the file cannot be
    // written. Without a form of its own, a profile runs body on itself.
    virtual void batch(const std::filesystem::path& /*file*/, const std::function<void(Profile&)>& body) {
        body(*this);
    }
};

// The profile functions on real files.
std::shared_ptr<Profile> fileProfile();
// Reads through inner but refuses every write and deletion with
// ProfileWriteError: for the given file only, or for every file (tests).
std::shared_ptr<Profile> failingProfile(std::shared_ptr<Profile> inner,
                                        std::optional<std::filesystem::path> onlyFile = std::nullopt);

}  // namespace zt::platform
