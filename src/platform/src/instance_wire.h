#pragma once
// What the two ends of the instance bus share: the frame on the wire, the
// names of the sockets, and who may speak.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instance_folder.h"
#include "zettory/platform/instance.h"

namespace zt::platform::instance_detail {

using Clock = std::chrono::steady_clock;

// Frame: "ZTB1", the message name padded with zero bytes to 64, wParam and
// lParam as 8 little-endian bytes each. The receiver answers one byte.
inline constexpr std::size_t NameSize = 64;
inline constexpr std::size_t FrameSize = 4 + NameSize + 8 + 8;
inline constexpr char Ack = 'A';

using Frame = std::array<unsigned char, FrameSize>;

Frame encode(std::string_view name, std::uint64_t wParam, std::int64_t lParam);
// The name of a well-formed frame: the magic, a name of 1 to 63 bytes and
// nothing but zero bytes after it. Empty for any other frame.
std::string decodeName(const Frame& f);
std::uint64_t wParamOf(const Frame& f);
std::int64_t lParamOf(const Frame& f);

// This process's number of a registered name; 0 when it registered none.
std::uint32_t numberOf(std::string_view name);
// The name this process registered under the number; empty for none.
std::string nameOf(std::uint32_t message);

// "<instance id>-<machine>.sock", both as 16 lower-case hex digits.
std::string socketName(InstanceId id);
// The instance id in such a name, when the socket was made on this machine.
std::optional<InstanceId> idOfThisMachine(std::string_view socket);
// The sockets of listening programs in the folder (by the names this module
// gives them), but for the one of `self` (0: none left out).
std::vector<std::string> peersIn(const RuntimeFolder& folder, InstanceId self);

// Whether the process at the other end of a connected socket is this user's.
bool peerIsThisUser(int fd);

// Milliseconds until the deadline, at least 0.
int remainingMs(Clock::time_point deadline);

}  // namespace zt::platform::instance_detail
