#pragma once
// Messages between the running programs of one user, and named mutexes.
//
// A registered window message reaches every program of the user and the
// home that listens: each listening program owns a Unix socket in the
// runtime folder
// (runtimeFolder(), mode 0700). A sender lists that folder, skips its own
// socket, writes one fixed frame to every peer at once and waits at most a
// given time for their acknowledgements, so any number of hung peers hold it
// up no longer than that. A frame once written is taken in by the peer at
// once and acted on when the peer next handles its messages, on the peer's
// own (GUI) thread. Frames from processes of another user are never acted on.
//
// A socket's name carries the machine its program runs on: a folder in a
// home shared between machines holds sockets that no program here can
// reach, and only those of this machine are ever taken for leftovers.
//
// The "window handle" of a program is its instance id: non-zero and unique
// among the running programs; 0 is what a sender without a window passes.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zettory/platform/file_descriptor.h"

namespace zt::platform {

using InstanceId = std::uint64_t;

// The number of a registered message name, at least 0xC000 as the numbers
// of registered window messages are; 0 when the name cannot be registered
// (empty, or longer than 63 bytes). Every program that registers a name gets
// its own number for it; frames carry the name, so the numbers need not agree
// between programs. Registering a name again gives the same number.
std::uint32_t registerWindowMessage(std::string_view name);

// One message as the receiver sees it: the receiver's own number of the
// message name, and the two parameters as the sender gave them.
struct InstanceMessage {
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
};

// What a broadcast did; the sender of the system reads none of it, tests do.
struct BroadcastResult {
    int delivered = 0;  // peers that acknowledged in time
    int hung = 0;       // peers that did not acknowledge in time (they still get the frame)
    int stale = 0;      // sockets of ended programs of this machine, removed
    int foreign = 0;    // listeners of another user, skipped
    int unreachable = 0;  // sockets made on another machine (a shared home), left alone
    // Why nobody could be reached at all (German, Windows-1252): the runtime
    // folder is not this user's private folder. Empty otherwise, also when
    // no runtime folder exists (nobody has listened).
    std::string problem;
};

inline constexpr std::chrono::milliseconds BroadcastTimeout{3000};

// Sends the message to every listening program of this user except the one
// whose instance id is `self` (0: skip nobody), to all of them at once, and
// waits at most `timeout` in all. A peer whose queue of connections is full
// is tried again until then. A message number that this process did not
// register (0 among them) reaches nobody. Creates nothing: without a runtime
// folder nobody listens.
BroadcastResult broadcastMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                                 InstanceId self = 0,
                                 std::chrono::milliseconds timeout = BroadcastTimeout);

// The listening end of one program. Opening it creates its socket in the
// runtime folder; destroying it removes the socket again.
//
// Its instance id tells when it began to listen: of two listeners of one
// runtime folder, the one that began later has the larger id, and a later
// one that sends finds the earlier's socket. So of two programs started at
// the same moment, each knows which one is the newer.
//
// What peers send is taken in by a thread of the listener's own, the moment
// it arrives, whatever its owner's thread is doing: a peer that connects and
// says nothing, or says part of a frame, is kept aside until it has said the
// rest or its time is up, and never makes the owner wait. The owner acts on
// the whole frames when it next calls poll().
class InstanceListener {
public:
    // Called on the listener's own thread for every whole frame the moment
    // it arrives, before its owner handles it: for what must happen even
    // while the owner's thread is held up in a call that does not return (a
    // stop). name as on the wire; it must not wait, nor call the listener.
    using ArrivalHook = std::function<void(std::string_view name, std::uint64_t wParam)>;

    // Throws std::runtime_error (German text) when the runtime folder is not
    // the user's own private folder or the socket cannot be made.
    InstanceListener();
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    InstanceId id() const { return id_; }
    // Readable while whole frames wait for poll(); for a socket notifier of
    // the GUI.
    int fileDescriptor() const;
    // Calls the handler on the caller's thread for each whole frame that has
    // arrived (also what arrived a moment ago and the listener's thread has
    // not come to yet) and then acknowledges it. Frames of another user and
    // malformed ones are dropped without a call. Returns the number handled.
    // A call from within the handler does nothing.
    int poll(const std::function<void(const InstanceMessage&)>& handler);
    // How long until the first connection kept aside runs out of time;
    // nullopt when none is. The listener's own thread gives it up then.
    std::optional<std::chrono::milliseconds> nextTimeout() const;
    // Sets the hook; the frames that arrived before and wait for poll() are
    // shown to it at once.
    void onArrival(ArrivalHook hook);

private:
    struct Intake;
    InstanceId id_ = 0;
    std::unique_ptr<Intake> intake_;
    bool polling_ = false;
};

// A named mutex, as a lock file (flock) in the lock folder (home.h). The process
// that opened it first owns it until it destroys it or ends; any later
// opening, in this or another process of the user, finds that it already
// existed.
class NamedMutex {
public:
    // name in Windows-1252. Throws std::runtime_error (German text) when the
    // lock file cannot be opened.
    explicit NamedMutex(std::string_view name);
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // A mutex of that name was held already: this one does not own it.
    bool alreadyExisted() const { return !owned_; }

private:
    // Closing it gives the lock up. The file stays: removing it could let a
    // second program lock a new file while a third still holds the old.
    FileDescriptor fd_;
    bool owned_ = false;
};

}  // namespace zt::platform
