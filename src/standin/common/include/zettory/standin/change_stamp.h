#pragma once
// A counter in a small file beside a stand-in's database, shared by memory
// map among all programs of the stand-in world. A writer bumps it when it
// changes something that others keep in memory; a reader keeps what it read
// while the counter stays where it was, so asking costs no query and no lock.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "zettory/platform/file_descriptor.h"

namespace zt::standin {

class ChangeStamp {
public:
    // The counter in the file (created when missing).
    explicit ChangeStamp(const std::filesystem::path& file);
    ~ChangeStamp();
    ChangeStamp(const ChangeStamp&) = delete;
    ChangeStamp& operator=(const ChangeStamp&) = delete;
    // nullopt when the file cannot be used: then a reader asks every time.
    std::optional<std::uint64_t> read() const;
    void bump();

private:
    platform::FileDescriptor fd_;
    std::uint64_t* counter_ = nullptr;
};

}  // namespace zt::standin
