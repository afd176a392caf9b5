#pragma once
// One transfer at a time for each home: a transfer run, and the single
// message of a start, file while they hold this lock (the platform's named
// mutex in the runtime folder), so that two programs started at the same
// moment never file the same message both.
#include <chrono>
#include <memory>
#include <optional>

#include "zettory/platform/instance.h"

namespace zt::engine {

class Uebernahmesperre {
public:
    enum class Art {
        Versuchen,  // take it when it is free
        Warten,     // wait for it, letting pending input be handled meanwhile
    };
    // Art::Warten with `hoechstens` waits at most that long, then gives up
    // as Versuchen does.
    explicit Uebernahmesperre(Art art, std::optional<std::chrono::milliseconds> hoechstens = std::nullopt);
    Uebernahmesperre(const Uebernahmesperre&) = delete;
    Uebernahmesperre& operator=(const Uebernahmesperre&) = delete;

    // False when another program of the user holds it (after Versuchen), or
    // when this program was told to end while it waited (after Warten).
    bool gehalten() const { return gehalten_; }

private:
    std::unique_ptr<zt::platform::NamedMutex> mutex_;
    bool gehalten_ = false;
};

// Waits until no other program of the home transfers, letting pending input
// be handled meanwhile, for as long as a program told to end needs to end
// (the end watchdog's grace, and a margin); at once when this program is
// told to end itself. A new timer-mode start calls it before its first run:
// the program it has just told to end may still be filing its message, and
// this run is to find every message due. A run of another kind (a single
// message, a structure transfer) is not waited for longer than that.
void warteAufEndendeUebernahme();

}  // namespace zt::engine
