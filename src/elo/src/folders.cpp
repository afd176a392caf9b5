// Per-recipient folders of sent items, references for further recipients,
// and the folders that mirror server sub-archives.
#include <stdexcept>
#include <optional>

#include "zettory/common/integers.h"
#include "zettory/common/rules.h"
#include "zettory/elo/elo.h"
#include "zettory/platform/text.h"

using zt::automation::Value;

namespace zt::elo {

namespace {

const std::string Unbekannt = "<unbekannt>";

// The id of a folder that CreateStructure reports; nullopt when ELO reports
// a failure or something that is no id.
std::optional<std::int32_t> neuerOrdner(const ObjectPtr& elo, std::string_view name, std::int32_t parent, char trenner) {
    std::string text = elo->call("CreateStructure", {std::string(name), -parent}).asText();
    if (text.empty() || text[0] == '-') return std::nullopt;
    return zt::common::alsGanzzahl(letzterTeil(text, trenner));
}

// Reads an existing folder's access list into the working list; a failure
// leaves the list as it was.
void leseAcl(const ObjectPtr& elo, bool neueAcl, std::int32_t id, std::string& liste) {
    try {
        if (neueAcl) {
            if (elo->call("PrepareObjectEx", {id, 0, 0}).asInteger() == 2) liste = elo->get("ObjAcl").asText();
        } else {
            liste = elo->call("ChangeObjAcl", {id, "", 0}).asText();
        }
    } catch (const zt::automation::Failure&) {
        // The working list stays as it was.
    }
}

// Gives a new letter or recipient folder the working list; a failure is
// passed over.
void setzeAcl(const ObjectPtr& elo, bool neueAcl, std::int32_t id, const std::string& liste) {
    if (liste.empty()) return;
    try {
        if (neueAcl) {
            if (elo->call("PrepareObjectEx", {id, 0, 0}).asInteger() == 2) {
                elo->put("ObjACL", liste);
                elo->call("UpdateObject");
            }
        } else {
            elo->call("ChangeObjAcl", {id, liste, 3});
        }
    } catch (const zt::automation::Failure&) {
        // The folder stays with the rights ELO gave it.
    }
}

}  // namespace

std::int32_t gibStrukturOrdner(const ObjectPtr& elo, std::string_view benutzer, std::string_view empfaenger,
                               std::int32_t basis) {
    try {
        const std::int64_t version = elo->get("Version").asInteger();
        const bool neueAcl = neueAclMethode(version);
        if (elo->call("PrepareObjectEx", {basis, 1, 0}).asInteger() != 2) return -1;
        if (elo->get("ObjTypeEx").asInteger() >= DokumentTyp) return -1;

        std::string pfad = elo->call("GetObjRef", {basis, 0}).asText();
        const char trenner = pfad.empty() ? StandardTrenner : pfad[0];
        const std::string nutzer = benutzer.empty() ? Unbekannt : alsOrdnername(benutzer, trenner);
        const std::string empf = empfaenger.empty() ? Unbekannt : alsOrdnername(empfaenger, trenner);

        // User level: a result of 0 counts as found here.
        std::string liste;
        std::int32_t parent;
        pfad += trenner + nutzer;
        std::int32_t id = elo->call("LookupIndex", {pfad}).asInt32();
        if (id >= 0) {
            parent = id;
            leseAcl(elo, neueAcl, id, liste);
        } else {
            auto neu = neuerOrdner(elo, nutzer, basis, trenner);
            if (!neu) return -1;
            auto userAcl = [&] {
                return std::string(istProfessional && version >= 600000 ? "RWL" : "RW") +
                       std::to_string(elo->get("ActiveUserId").asInteger()) + ",KY0";
            };
            try {
                if (neueAcl) {
                    if (elo->call("PrepareObjectEx", {*neu, 0, 0}).asInteger() == 2) {
                        liste = userAcl();
                        elo->put("ObjAcl", liste);
                        elo->call("UpdateObject");
                    }
                } else {
                    liste = elo->call("ChangeObjAcl", {*neu, userAcl(), 3}).asText();
                }
            } catch (const zt::automation::Failure&) {
                // The new folder keeps the rights ELO gave it; the list stays
                // as it was.
            }
            parent = *neu;
        }

        // Letter level, in deep archives only.
        if (elo->get("ArchiveDepth").asInteger() > 4 && empf != Unbekannt) {
            std::string buchstabe(1, zt::text::asciiUpper(empf[0]));
            pfad += trenner + buchstabe;
            id = elo->call("LookupIndex", {pfad}).asInt32();
            if (id >= 0) {
                parent = id;
                leseAcl(elo, neueAcl, id, liste);
            } else {
                auto neu = neuerOrdner(elo, buchstabe, parent, trenner);
                if (!neu) return -1;
                setzeAcl(elo, neueAcl, *neu, liste);
                parent = *neu;
            }
        }

        // Recipient level: only an id of 1 or more counts as found.
        pfad += trenner + empf;
        id = elo->call("LookupIndex", {pfad}).asInt32();
        std::int32_t ergebnis;
        if (id >= 1) {
            ergebnis = id;
        } else {
            auto neu = neuerOrdner(elo, empf, parent, trenner);
            if (!neu || *neu < 0) return -1;
            setzeAcl(elo, neueAcl, *neu, liste);
            ergebnis = *neu;
        }

        if (elo->call("PrepareObjectEx", {std::to_string(ergebnis), 3, 0}).asInteger() == 2) {
            std::int64_t f = elo->get("ObjFlags").asInteger();
            elo->put("ObjFlags", static_cast<long long>(((f | 7) - 7) + 4));
            elo->call("UpdateObject");
        }
        return ergebnis;
    } catch (const zt::automation::Failure&) {
        return -1;
    }
}

void fuegeVerweiseEin(const ObjectPtr& elo, std::string_view benutzer, std::int32_t basis,
                      const zt::common::TMsgList* empfaenger, std::int32_t dokumentId, const Verweisbuch* buch) {
    for (const zt::common::TMsgList* node = empfaenger; node; node = node->next.get()) {
        if (buch && buch->gemacht && buch->gemacht(node->value)) continue;
        std::int32_t ziel = basis;
        bool treffer = zt::common::pruefeRegeln("", node->value, "", "", "", "", "", "", ziel);
        if (treffer && ziel == zt::common::ablageziel::NichtUebernehmen) continue;
        if (treffer && ziel == zt::common::ablageziel::Postbox) {
            // The postbox holds no references: as if no rule had matched.
            ziel = basis;
            treffer = false;
        }
        if (!treffer) ziel = gibStrukturOrdner(elo, benutzer, node->value, basis);
        if (ziel < 0) continue;
        try {
            elo->call("InsertRef", {dokumentId, -1, ziel, 0});
        } catch (const zt::automation::Failure&) {
            // A reference is a courtesy: the document itself is filed. A
            // later attempt may make it.
            continue;
        }
        if (buch && buch->neu) buch->neu(node->value);
    }
}

std::int32_t gibOrdner(const ObjectPtr& elo, std::int32_t parent, std::string_view name) {
    try {
        std::string pfad = elo->call("GetObjRef", {parent, 0}).asText();
        const char trenner = pfad.empty() ? StandardTrenner : pfad[0];
        const std::string ordner = alsOrdnername(name, trenner);
        std::int32_t id = elo->call("LookupIndex", {pfad + trenner + ordner}).asInt32();
        if (id > 0) {
            // An object of that name that is no folder is not used.
            if (elo->call("PrepareObjectEx", {id, 0, 0}).asInteger() != 2 || elo->get("ObjTypeEx").asInteger() >= DokumentTyp)
                id = 0;
        }
        if (id <= 0) {
            std::string text = elo->call("CreateStructure", {ordner, -parent}).asText();
            auto n = zt::common::alsGanzzahl(letzterTeil(text, trenner));
            if (!n) return 0;
            id = *n;
        }
        return id;
    } catch (const zt::automation::Failure&) {
        return 0;
    }
}

}  // namespace zt::elo
