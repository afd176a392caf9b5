#pragma once
// One transfer at a time for each home: a transfer run, and the single
// message of a start, file while they hold this lock (the platform's named
// mutex in the runtime folder), so that two programs started at the same
// moment never file the same message both.
#include <memory>

#include "zettory/platform/instance.h"

namespace zt::engine {

class Uebernahmesperre {
public:
    enum class Art {
        Versuchen,  // take it when it is free
        Warten,     // wait for it, letting pending input be handled meanwhile
    };
    explicit Uebernahmesperre(Art art);
    Uebernahmesperre(const Uebernahmesperre&) = delete;
    Uebernahmesperre& operator=(const Uebernahmesperre&) = delete;

    // False when another program of the user holds it (after Versuchen), or
    // when this program was told to end while it waited (after Warten).
    bool gehalten() const { return gehalten_; }

private:
    std::unique_ptr<zt::platform::NamedMutex> mutex_;
    bool gehalten_ = false;
};

}  // namespace zt::engine
