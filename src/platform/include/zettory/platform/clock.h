#pragma once
// A replaceable clock and the German date and time texts (dd.mm.yyyy,
// hh:mm:ss), which never depend on the machine's locale.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zettory/platform/automation.h"

namespace zt::platform {

using automation::DateTime;

class Clock {
public:
    virtual ~Clock() = default;
    // Local time of this machine, to the second.
    virtual DateTime now() const = 0;
};

std::shared_ptr<Clock> systemClock();
// A clock that stands still at the given time until set again (tests).
class FixedClock : public Clock {
public:
    explicit FixedClock(DateTime t) : t_(t) {}
    DateTime now() const override { return t_; }
    void set(DateTime t) { t_ = t; }

private:
    DateTime t_;
};

// The clock every part of the system asks. Replace it at start or in a test,
// not while other threads read it; nullptr brings the system clock back.
Clock& clock();
void setClock(std::shared_ptr<Clock> clock);

// The offset from UTC, in minutes, that this machine's time-zone rules (TZ)
// give the local time t: 60 on a winter day in Berlin, 120 on a summer day.
// A local time that a change of the clocks skips gets the offset in force
// before the change; one that it repeats, that of the first of its two
// instants.
int utcOffsetMinutes(const DateTime& local);

// "14.12.2026"
std::string formatGermanDate(const DateTime& t);
// "09:05:03"
std::string formatGermanTime(const DateTime& t);
// "14.12.2026 09:05:03"
std::string formatGermanDateTime(const DateTime& t);
// Reads "d.m.yyyy", "dd.mm.yyyy" and either followed by " h:mm[:ss]"; nullopt
// for anything else, including dates that do not exist.
std::optional<DateTime> parseGermanDateTime(std::string_view text);
bool isValidDate(int year, int month, int day);

}  // namespace zt::platform
