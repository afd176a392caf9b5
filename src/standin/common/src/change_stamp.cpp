/*
 * Shares a 64-bit counter between programs through a file mapped into each of them, with atomic
 * reads and increments; any failure while setting up leaves it unmapped.
 */
#include "zettory/standin/change_stamp.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zt::standin {

ChangeStamp::ChangeStamp(const std::filesystem::path& file) {
    fd_ = platform::openOwnFile(AT_FDCWD, file.c_str(), O_RDWR | O_CREAT);
    if (!fd_.valid()) return;
    // Sizing the file to one counter makes a new file read 0; an existing one keeps its value.
    if (::ftruncate(fd_.get(), sizeof(std::uint64_t)) != 0) return;
    void* p = ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), 0);
    if (p != MAP_FAILED) counter_ = static_cast<std::uint64_t*>(p);
}

ChangeStamp::~ChangeStamp() {
    if (counter_) ::munmap(counter_, sizeof(std::uint64_t));
}

std::optional<std::uint64_t> ChangeStamp::read() const {
    if (!counter_) return std::nullopt;
    return __atomic_load_n(counter_, __ATOMIC_ACQUIRE);
}

void ChangeStamp::bump() {
    if (counter_) __atomic_fetch_add(counter_, 1, __ATOMIC_ACQ_REL);
}

}  // namespace zt::standin
