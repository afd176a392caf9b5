// Connecting to the archive client, its version check, the probes between
// messages and the postbox line, and the two text operations on ELO paths.
#include <stdexcept>

#include "zettory/common/settings.h"
#include "zettory/common/strings.h"
#include "zettory/elo/elo.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"

using namespace zt::text::literals;

namespace zt::elo {

bool istProfessional = false;
std::array<std::string, 50> IndexWerte;

namespace {

constexpr std::int64_t MindestOffice = 500224;
// Oldest professional client that files and keys documents the way this
// program expects.
constexpr std::int64_t MindestProfessional = 300394;
// A postbox has never this many lines; a client that never answers "past the
// last line" must not hang the run.
constexpr std::int32_t MaxPostboxZeilen = 100000;

}  // namespace

bool neueAclMethode(std::int64_t version) {
    return version >= 600000 || (istProfessional && version >= 400000);
}

bool verbindeElo(ObjectPtr& elo, bool silent) {
    bool ergebnis = true;
    istProfessional = false;
    std::string meldung;
    std::string registryFehler;
    std::uint8_t client = zt::common::gibEloClient(&registryFehler);
    if (client == 0) {
        ergebnis = false;
        // "Bitte starten Sie ELO" is for a client that is not there; a
        // registry that cannot be read does not tell, and the user must
        // learn what is wrong instead.
        meldung = registryFehler.empty()
                      ? std::string("Bitte starten Sie ELO")
                      : "Die Registrierung kann nicht gelesen werden, daher ist nicht bekannt, ob ELO läuft:\n\r"_w +
                            registryFehler;
    } else {
        try {
            elo = zt::automation::createObject(client == 1 ? "Elo.professional" : "Elo.office");
            if (client == 1) istProfessional = true;
        } catch (const zt::automation::Failure&) {
            ergebnis = false;
            meldung = "Bitte starten Sie ELO";
        }
    }
    if (ergebnis) {
        try {
            if (elo->call("GetEntryId", {-1}).asInteger() == -1 && elo->call("SelectView", {0}).asInteger() == -1) {
                ergebnis = false;
                meldung = "Bitte melden Sie sich an ELO an";
            }
        } catch (const zt::automation::Failure&) {
            ergebnis = false;
            meldung = "Bitte melden Sie sich an ELO an";
        }
    }
    if (!silent && !meldung.empty()) zt::platform::ui().message(meldung);
    return ergebnis;
}

bool pruefeEloVersion(const ObjectPtr& elo, bool silent) {
    try {
        std::int64_t version = elo->get("Version").asInteger();
        if (!istProfessional) {
            if (version < MindestOffice) {
                // Shown in every mode: the user has to update the client.
                zt::platform::ui().message(
                    "Ihre ELO-Version ist mit dieser Version von zettory nicht kompatibel.\n\rBitte führen Sie ein Update auf ELO office 5.00.224 oder neuer durch."_w);
                return false;
            }
            return true;
        }
        if (version < MindestProfessional) {
            if (!silent)
                zt::platform::ui().message(
                    "Ihre ELO-Version ist mit dieser Version von zettory nicht kompatibel.\n\rBitte führen Sie ein Update auf ELO professional 3.00.402 oder neuer durch."_w);
            return false;
        }
        return true;
    } catch (const zt::automation::Failure&) {
        if (!silent) zt::platform::ui().message("Fehler beim Zugriff auf ELO");
        return false;
    }
}

bool eloErreichbar(const ObjectPtr& elo) {
    try {
        elo->get("GetArcName").asText();
        return true;
    } catch (const zt::automation::Failure&) {
        return false;
    }
}

bool eloDialogOffen(const ObjectPtr& elo) {
    try {
        return elo->get("EditDlgActive").asInteger() == 1;
    } catch (const zt::automation::Failure&) {
        // An ELO that cannot be asked counts as busy.
        return true;
    }
}

bool istPostboxAnsicht(const ObjectPtr& elo) {
    try {
        return elo->call("SelectView", {0}).asInteger() == 3;
    } catch (const zt::automation::Failure&) {
        return false;
    }
}

std::int32_t gibPostboxZeile(const ObjectPtr& elo) {
    if (!istPostboxAnsicht(elo)) return -1;
    try {
        elo->call("UnselectAllPostBoxLines");
        for (std::int32_t i = 0; i < MaxPostboxZeilen; ++i) {
            std::int64_t antwort = elo->call("PostBoxLineSelected", {i}).asInteger();
            if (antwort < 0) return -1;
            if (antwort == 1) return i;
        }
    } catch (const zt::automation::Failure&) {
        // An unreadable postbox selection counts as none.
    }
    return -1;
}

void waehlePostboxZeile(const ObjectPtr& elo, std::int32_t zeile) {
    if (!istPostboxAnsicht(elo)) return;
    try {
        elo->call("UnselectAllPostBoxLines");
        elo->call("SelectPostBoxLine", {-zeile});
    } catch (const zt::automation::Failure&) {
        // Restoring the selection is a courtesy to the user.
    }
}

void aktualisierePostbox(const ObjectPtr& elo) {
    try {
        elo->call("UpdatePostbox");
    } catch (const zt::automation::Failure&) {
        // The postbox shows the new documents at its next refresh anyway.
    }
}

char gibTrenner(const ObjectPtr& elo) {
    try {
        std::string t = elo->get("LookupDelimiter").asText();
        if (!t.empty() && t != " ") return t[0];
    } catch (const zt::automation::Failure&) {
        // The standard delimiter stands in for one ELO cannot name.
    }
    return StandardTrenner;
}

std::string letzterTeil(std::string_view text, char trenner) {
    if (text.empty()) throw zt::automation::RangeError("letzterTeil: leerer Text");
    if (text.back() == trenner) text.remove_suffix(1);
    std::int32_t n = zt::common::letztesVorkommen(std::string_view(&trenner, 1), text);
    if (n > 255) throw zt::automation::RangeError("letzterTeil: Trenner nach Position 256");
    if (n > 0) text.remove_prefix(static_cast<std::size_t>(n) + 1);
    return std::string(text);
}

void loescheIndexWerte() {
    for (auto& w : IndexWerte) w.clear();
}

std::string alsOrdnername(std::string_view name, char trenner) {
    const char ersatz = trenner == '_' ? '-' : '_';
    std::string out(name);
    for (char& c : out)
        if (c == trenner) c = ersatz;
    return out;
}

}  // namespace zt::elo
