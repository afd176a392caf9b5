#include "zettory/engine/dialogs.h"

#include <stdexcept>
#include <utility>

#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"

namespace zt::engine {

using namespace zt::text::literals;

std::string optionenTitel() { return ">zettory< for SarvoSoftware - Exportoptionen für ELOoffice"_w; }
std::string fortschrittsTitel() { return "Übernahme des Archivs"_w; }
std::string abbruchFrage() { return "Soll der Vorgang wirklich abgebrochen werden?"_w; }

std::int32_t fortschrittInProzent(std::int32_t n, std::int32_t total) {
    if (total == 0) return 0;
    // In whole numbers, so that an exact half is recognised as one: n * 100
    // cannot overflow 64 bits, and the quotient of two 32-bit values times
    // 100 fits the result for every count the engine passes.
    std::int64_t zaehler = static_cast<std::int64_t>(n) * 100;
    std::int64_t nenner = total;
    if (nenner < 0) {
        zaehler = -zaehler;
        nenner = -nenner;
    }
    const bool negativ = zaehler < 0;
    if (negativ) zaehler = -zaehler;
    std::int64_t quotient = zaehler / nenner;
    const std::int64_t rest2 = 2 * (zaehler % nenner);
    if (rest2 > nenner || (rest2 == nenner && quotient % 2 != 0)) ++quotient;
    if (negativ) quotient = -quotient;
    return static_cast<std::int32_t>(quotient);
}

std::string archivZeile(std::int32_t n, std::int32_t total) {
    return std::to_string(n) + " von " + std::to_string(total) + " Archiven verarbeitet";
}

std::string nachrichtenZeile(std::int32_t n, std::int32_t total, std::string_view archiv) {
    std::string zeile = std::to_string(n) + " von " + std::to_string(total) + " Nachrichten aus Archiv ";
    zeile += archiv;
    zeile += " verarbeitet";
    return zeile;
}

std::string Fortschrittszaehlung::ersteArchivZeile() { return archivZeile(0, 0); }

std::string Fortschrittszaehlung::ersteNachrichtenZeile() { return "0 von 0 Nachrichten aus Archiv verarbeitet"; }

std::string Fortschrittszaehlung::beginneArchiv(std::string_view name) {
    topArchiveName = name;
    return fortschrittsTitel() + " " + topArchiveName;
}

Fortschrittszaehlung::Stand Fortschrittszaehlung::zaehleArchive(std::int32_t n) {
    archivesDone = n;
    Stand stand{archivZeile(n, archiveTotal)};
    if (archiveTotal < n) archiveTotal = n;
    stand.prozent = fortschrittInProzent(n, archiveTotal);
    return stand;
}

Fortschrittszaehlung::Stand Fortschrittszaehlung::zaehleNachrichten(std::int32_t n) {
    messagesDone = n;
    Stand stand{nachrichtenZeile(n, messageTotal, currentArchive)};
    if (messageTotal < n) messageTotal = n;
    stand.prozent = fortschrittInProzent(n, messageTotal);
    return stand;
}

bool Fortschrittszaehlung::darfSchliessen() {
    fertig = fertig || zt::platform::ui().confirmYesNo(abbruchFrage());
    return fertig;
}

// ---------------------------------------------------------------- the port

std::shared_ptr<StrukturOptionenFenster> F_StructOpt;
std::shared_ptr<FortschrittsFenster> F_Transfer;

namespace {

std::shared_ptr<Dialoge>& installierteDialoge() {
    static std::shared_ptr<Dialoge> dialoge;
    return dialoge;
}

}  // namespace

Dialoge& dialoge() {
    // A script that answers OK would file every message of a program that
    // forgot to install its windows; such a program stops at the first one.
    if (!installierteDialoge())
        throw std::logic_error("Keine Dialoge eingerichtet: zt::engine::setzeDialoge wurde nicht aufgerufen."_w);
    return *installierteDialoge();
}

void setzeDialoge(std::shared_ptr<Dialoge> dialoge) { installierteDialoge() = std::move(dialoge); }

}  // namespace zt::engine
