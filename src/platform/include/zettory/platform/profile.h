#pragma once
// Profile (INI) files with the rules of the Windows profile functions:
// section and key names compared without regard to ASCII case, values
// trimmed and freed of one pair of surrounding quotes, read values cut at
// 2047 characters. A write goes to the file at once, changes its key in
// place and touches nothing else; new files get CRLF line ends. Texts are
// raw Windows-1252 bytes. Paths are local file names.
#include <filesystem>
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
};

// The profile functions on real files.
std::shared_ptr<Profile> fileProfile();
// Reads through inner but refuses every write and deletion with
// ProfileWriteError: for the given file only, or for every file (tests).
std::shared_ptr<Profile> failingProfile(std::shared_ptr<Profile> inner,
                                        std::optional<std::filesystem::path> onlyFile = std::nullopt);

}  // namespace zt::platform
