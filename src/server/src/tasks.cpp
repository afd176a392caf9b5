// Server tasks made from the archive's follow-ups, activities and workflow dates.
#include "objekt.h"
#include "zettory/platform/clock.h"
#include "zettory/platform/text.h"
#include "zettory/server/server_access.h"

using namespace zt::text::literals;

namespace zt::server {

using detail::objekt;

namespace {

using automation::DateTime;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
long long tageSeit1970(int y, int m, int d) {
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DateTime ausTagen(long long z, int hour, int minute, int second) {
    z += 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return DateTime{static_cast<int>(y + (m <= 2)), m, d, hour, minute, second};
}

DateTime plusEineStunde(const DateTime& t) {
    if (t.hour < 23) {
        DateTime r = t;
        ++r.hour;
        return r;
    }
    return ausTagen(tageSeit1970(t.year, t.month, t.day) + 1, 0, t.minute, t.second);
}

std::uint8_t wandlePrioritaet(std::uint8_t elo) {
    switch (elo) {
        case 1: return 2;
        case 2: return 0;
        case 3: return 1;
        default: return elo;
    }
}

enum class Suche { Gefunden, NichtGefunden, NichtLesbar };

bool betreffPasst(const std::string& gespeichert, const std::string& betreff) {
    if (gespeichert == betreff) return true;
    return betreff.size() > 90 && !gespeichert.empty() && betreff.compare(0, gespeichert.size(), gespeichert) == 0 &&
           gespeichert.size() <= betreff.size();
}

// Walks the tasks archive. A task whose values cannot be read is passed
// over: stopping there would answer "no equal task" and make every run
// create the task again. Only when the tasks cannot be listed at all is the
// answer "not readable".
// An activity without a date: its task starts whenever it was made, so its
// start says nothing about whether it is the same task.
bool ohneDatum(const common::TAufgabe& a) {
    return a.art == 1 && a.datum.find_first_not_of(' ') == std::string::npos;
}

Suche sucheAufgabe(const ObjectPtr& taskArchive, const common::TAufgabe& a) {
    ObjectPtr tasks;
    std::int64_t count = 0;
    try {
        tasks = objekt(taskArchive)->get("MailItems").asObject();
        count = tasks->get("Count").asInteger();
    } catch (const automation::Failure&) {
        return Suche::NichtLesbar;
    }
    std::optional<DateTime> start = wandleAufgabenDatum(a.datum);
    DateTime heute = platform::clock().now();
    for (std::int64_t i = 0; i < count; ++i) {
        try {
            ObjectPtr task = tasks->call("Item", {Value(static_cast<long long>(i))}).asObject();
            DateTime beginn = task->get("StartTime").asDate();
            bool startPasst = a.art == 2 ? (beginn.year == heute.year && beginn.month == heute.month &&
                                            beginn.day == heute.day)
                                         : (ohneDatum(a) || (start && beginn == *start));
            std::string betreff = task->get("Subject").asText();
            bool betreffOk = betreff == a.betreff;
            if (!betreffOk && a.betreff.size() > 90) betreffOk = betreffPasst(task->get("Subject").asText(), a.betreff);
            if (!betreffOk) continue;
            if (task->get("Location").asText() != a.ort) continue;
            if (!startPasst) continue;
            if (task->get("BodyText").asObject()->get("PlainText").asText() == a.text) return Suche::Gefunden;
        } catch (const automation::Failure&) {
            // Passed over; the walk goes on.
        }
    }
    return Suche::NichtGefunden;
}

}  // namespace

std::optional<automation::DateTime> wandleAufgabenDatum(std::string_view datum) {
    // A date, and when anything follows, a time; what follows the time is ignored.
    std::size_t b = datum.find_first_not_of(' ');
    if (b == std::string_view::npos) return std::nullopt;
    datum.remove_prefix(b);
    std::size_t e = datum.find(' ');
    std::string_view datumTeil = datum.substr(0, e);
    if (e == std::string_view::npos) return platform::parseGermanDateTime(datumTeil);
    std::string_view rest = datum.substr(e);
    std::size_t t = rest.find_first_not_of(' ');
    if (t == std::string_view::npos) return platform::parseGermanDateTime(datumTeil);
    rest.remove_prefix(t);
    std::string_view zeit = rest.substr(0, rest.find(' '));
    return platform::parseGermanDateTime(std::string(datumTeil) + " " + std::string(zeit));
}

bool aufgabeVorhanden(const ObjectPtr& taskArchive, const common::TAufgabe& aufgabe) {
    return sucheAufgabe(taskArchive, aufgabe) == Suche::Gefunden;
}

void legeAufgabeAn(const ObjectPtr& account, common::TAufgabe a) {
    std::uint8_t prioritaet = wandlePrioritaet(a.prioritaet);
    try {
        if (a.an.empty()) a.an = objekt(account)->get("User").asObject()->get("Name").asText();
        std::string betreff = "ELO Aufgabe";
        if (!a.von.empty()) betreff += " von " + a.von;
        a.betreff = betreff + ": " + a.betreff;
        if (a.art != 2 && !ohneDatum(a)) a.datum += " 08:00:00";
        ObjectPtr archiv = objekt(account)->call("GetSpecialArchive", {Value(AufgabenArchiv)}).asObject();
        // No task when the archive's tasks cannot be checked: better one run
        // without the task than the same task again at every run.
        if (sucheAufgabe(archiv, a) != Suche::NichtGefunden) return;
        ObjectPtr task = archiv->call("NewItem", {Value(7)}).asObject();
        task->put("Subject", Value(a.betreff));
        task->put("Location", Value(a.ort));
        std::string adresse = account->get("User").asObject()->get("MailAddress").asText();
        task->get("Recipients").asObject()->call("Add", {Value(adresse), Value(a.an)});
        task->get("BodyText").asObject()->put("PlainText", Value(a.text));
        std::optional<DateTime> start =
            ohneDatum(a) ? std::optional<DateTime>(platform::clock().now()) : wandleAufgabenDatum(a.datum);
        if (!start) return;
        task->put("StartTime", Value(*start));
        task->put("StopTime", Value(plusEineStunde(*start)));
        task->get("Options").asObject()->put("Priority", Value(prioritaet));
        task->put("Reminder", Value(1));
        task->call("Save", {Value(archiv), Value(1)});
    } catch (const automation::Failure&) {
        // The task is not made; a task made but not saved is dropped.
    }
}

}  // namespace zt::server
