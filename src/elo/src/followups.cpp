// The user's follow-ups and activities of the coming year as server tasks.
#include <stdexcept>

#include "zettory/common/list_lines.h"
#include "zettory/elo/elo.h"
#include "zettory/platform/clock.h"
#include "zettory/platform/text.h"
#include "zettory/server/server_access.h"

using namespace zt::text::literals;

namespace zt::elo {

namespace {

constexpr std::int64_t WvListe = 0x60000000;  // asks for follow-ups and activities of the user

// The same day one year later; 29 February becomes 28 February.
zt::automation::DateTime inEinemJahr(zt::automation::DateTime t) {
    t.year += 1;
    if (t.month == 2 && t.day == 29) t.day = 28;
    return t;
}

}  // namespace

void exportiereWiedervorlagen(const ObjectPtr& elo, bool useWorkflow, bool useWv, ObjectPtr& account) {
    zt::common::TAufgabe aufgabe;
    std::int64_t anzahl = 0;
    std::int64_t uid = 0;
    try {
        uid = elo->get("ActiveUserId").asInteger();
        aufgabe.ort = "ELO Archiv " + elo->get("GetArcName").asText();
        const auto heute = zt::platform::clock().now();
        const std::string von = zt::platform::formatGermanDate(heute);
        const std::string bis = zt::platform::formatGermanDate(inEinemJahr(heute));
        // Any failure while reading the user, the archive name or the list stops the export before
        // a single task is created; the entries cover today up to the same day one year on.
        anzahl = elo->call("CollectWv", {static_cast<long long>(uid + WvListe), von, bis, 3}).asInteger();
    } catch (const zt::automation::Failure&) {
        return;
    }
    // A count of zero or less means there is nothing to export.
    if (anzahl <= 0) return;
    // Workflow tasks take the time of the run, read anew for each entry.
    auto jetzt = [] { return zt::platform::formatGermanDateTime(zt::platform::clock().now()); };

    // The one task record is reused for every entry: each branch overwrites the same fields, while
    // the location set above stays the same for all of them.
    for (std::int64_t i = 0; i < anzahl; ++i) {
        try {
            std::string zeile = elo->call("GetListEntry", {static_cast<long long>(i)}).asText();
            if (zeile.empty()) continue;
            zt::common::TAktivitaet akt = zt::common::zerlegeListeneintrag(zeile, gibTrenner(elo));
            // A line whose first number is negative is passed over.
            if (akt.nr1 < 0) continue;

            // A follow-up needs a positive third number, which is what ReadWv loads; any ReadWv
            // result other than 1 skips the line.
            if (useWv && akt.art == "WV" && akt.nr3 > 0) {
                if (elo->call("ReadWv", {akt.nr3}).asInteger() != 1) continue;
                aufgabe.betreff = elo->get("WvShort").asText();
                aufgabe.datum = elo->get("WvDate").asText();
                aufgabe.von = elo->call("LoadUserName", {elo->get("WvUserFrom")}).asText();
                aufgabe.an = elo->get("OutlookName").asText();
                aufgabe.text = elo->get("WvDesc").asText();
                if (aufgabe.text.empty()) aufgabe.text = "aktive Wiedervorlage";
                // Only the low byte of the follow-up's priority goes into the task.
                aufgabe.prioritaet = elo->get("WvPrio").asLowByte();
                aufgabe.art = 3;
                zt::server::legeAufgabeAn(account, aufgabe);
            } else if (useWorkflow && akt.art == "WF") {
                aufgabe.betreff = akt.rest;
                aufgabe.datum = jetzt();
                aufgabe.von = elo->call("LoadUserName", {akt.nr2}).asText();
                aufgabe.an = elo->call("LoadUserName", {elo->get("ActiveUserId")}).asText();
                aufgabe.text = "aktiver Workflowtermin";
                aufgabe.prioritaet = 1;
                aufgabe.art = 2;
                zt::server::legeAufgabeAn(account, aufgabe);
            } else if (useWv && akt.art == "AC") {
                // The rest of the line is split into date, sender, text, priority and subject, and
                // empty fields get defaults below.
                zt::common::TAktString teile = zt::common::zerlegeAktivitaet(akt.rest);
                // An activity without a date keeps an empty date: its task
                // starts at the time of the run that makes it, and later runs
                // recognise it by subject, location and text.
                aufgabe.datum = teile.datum.str();
                aufgabe.von = teile.von;
                aufgabe.text = teile.text;
                aufgabe.prioritaet = teile.prioritaet;
                aufgabe.betreff = teile.betreff;
                if (aufgabe.betreff.empty()) aufgabe.betreff = "aktive Aktivität"_w;
                if (aufgabe.text.empty()) aufgabe.text = "aktive Aktivität"_w;
                aufgabe.an = elo->call("LoadUserName", {elo->get("ActiveUserId")}).asText();
                // With no sender in the activity, the user numbered by the line's second number
                // stands in.
                if (aufgabe.von.empty()) aufgabe.von = elo->call("LoadUserName", {akt.nr2}).asText();
                aufgabe.art = 1;
                // Each kind of entry has its own task type: 3 for follow-ups, 2 for workflows and
                // 1 for activities.
                zt::server::legeAufgabeAn(account, aufgabe);
            }
        } catch (const zt::automation::Failure&) {
            // A line that cannot be read or completed is passed over.
        }
    }
}

}  // namespace zt::elo
