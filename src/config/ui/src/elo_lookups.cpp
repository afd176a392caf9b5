/*
 * Reads lists from the archive automation object into globals that the pages share: mask names
 * with their numbers and count, folder names with their ids, and the field names of one mask. Each
 * reader catches automation failures and keeps what it gathered up to then. leseFelder only adds
 * to FeldNamen and FelderAnzahl, so callers clear both first, as setzeMaske does. The file also
 * resolves an id to a display path, opens the folder choice, and has small text and window
 * helpers.
 */
#include "zettory/config/ui/elo_lookups.h"

#include <exception>
#include <string>

#include <QWidget>

#include "zettory/common/integers.h"
#include "zettory/common/strings.h"
#include "zettory/elo/elo.h"
#include "zettory/platform/text.h"

namespace zt::config {

using namespace zt::text::literals;
using zt::automation::Value;

std::vector<std::string> MaskenNamen;
std::vector<std::uint8_t> MaskenNummern;
// At most 251 masks (numbers 0 to 250) are counted, so the 8-bit count cannot wrap.
std::uint8_t MaskenAnzahl = 0;
std::vector<std::string> OrdnerNamen;
std::vector<std::uint32_t> OrdnerIds;
std::vector<std::string> FeldNamen;
std::uint8_t FelderAnzahl = 0;

namespace {

// namen and ids are filled together, so both lists keep the same length.
void ersetzeOrdner(std::vector<std::string>& namen, std::vector<std::uint32_t>& ids) {
    // A reading that found folders replaces the list; one that found none
    // leaves the earlier list.
    if (namen.empty()) return;
    OrdnerNamen = std::move(namen);
    OrdnerIds = std::move(ids);
}

}  // namespace

void leseMaskenListe(const ObjectPtr& elo) {
    MaskenAnzahl = 0;
    MaskenNamen.clear();
    MaskenNummern.clear();
    try {
        for (int m = 0; m <= 250; ++m) {
            // Only a result of 1 counts; the name is read right after, before the next mask is
            // tried.
            if (elo->call("ReadObjMask", {m}).asInteger() != 1) continue;
            std::string name = elo->get("ObjMName").asText();
            MaskenNamen.push_back(std::move(name));
            MaskenNummern.push_back(static_cast<std::uint8_t>(m));
            ++MaskenAnzahl;
        }
    } catch (const zt::automation::Failure&) {
        // The masks found so far stay listed.
    }
}

bool leseOrdnerListe(const ObjectPtr& elo) {
    bool ergebnis = false;
    std::vector<std::string> namen;
    std::vector<std::uint32_t> ids;
    try {
        std::string liste = elo->call("CollectChildList", {1}).asText();
        // An empty list answers false so that leseOrdner falls back to walking the view; a
        // non-empty one answers true even when no entry qualifies, and then the earlier folders
        // stay.
        if (liste.empty()) return false;
        std::vector<std::string> teile;
        zerlegeString(liste, ':', teile);
        ergebnis = true;
        for (const auto& teil : teile) {
            // A whole number names an object; nothing else counts.
            const auto id = zt::common::alsGanzzahl(teil);
            if (!id) continue;
            std::vector<Value> args{*id, 0, 0};
            if (elo->callRef("PrepareObjectEx", args).asInteger() != 2) continue;
            if (elo->get("ObjTypeEx").asInteger() >= zt::elo::DokumentTyp) continue;
            namen.push_back(elo->get("ObjShort").asText());
            // The id is read back from args[0] after the by-reference call rather than taken from
            // the parsed number.
            ids.push_back(static_cast<std::uint32_t>(args[0].asInteger()));
        }
    } catch (const zt::automation::Failure&) {
        // The folders found so far stay.
    }
    ersetzeOrdner(namen, ids);
    return ergebnis;
}

// Fallback walk: starting at row 0, GetEntryId is asked row by row until it answers 0; a failed
// view or start selection returns without touching the folder lists.
void leseOrdner(const ObjectPtr& elo) {
    if (leseOrdnerListe(elo)) return;
    std::vector<std::string> namen;
    std::vector<std::uint32_t> ids;
    try {
        if (elo->call("SelectView", {1}).asInteger() != 1) return;
        if (elo->call("GotoId", {1}).asInteger() != 1) return;
        std::int32_t zeile = 0;
        std::vector<Value> a{zeile};
        std::int32_t id = static_cast<std::int32_t>(elo->callRef("GetEntryId", a).asInteger());
        while (id != 0) {
            ++zeile;
            std::vector<Value> p{id, 1, 0};
            if (elo->callRef("PrepareObjectEx", p).asInteger() == 2 && elo->get("ObjTypeEx").asInteger() < zt::elo::DokumentTyp) {
                std::vector<Value> n{id};
                namen.push_back(elo->callRef("GetEntryName", n).asText());
                ids.push_back(static_cast<std::uint32_t>(id));
            }
            std::vector<Value> z{zeile};
            id = static_cast<std::int32_t>(elo->callRef("GetEntryId", z).asInteger());
        }
    } catch (const zt::automation::Failure&) {
        // The folders found so far stay.
    }
    ersetzeOrdner(namen, ids);
}

void leseFelder(const ObjectPtr& elo, std::string_view maske) {
    try {
        std::vector<Value> nummer{elo->call("LookupMaskName", {std::string(maske)})};
        if (elo->callRef("ReadObjMask", nummer).asInteger() != 1) return;
        // At most 50 names are read, stopping at the first empty one; name i is stored at index i.
        for (int i = 0; i < 50; ++i) {
            std::vector<Value> feld{static_cast<unsigned char>(i)};
            std::string name = elo->callRef("GetObjAttribName", feld).asText();
            if (name.empty()) return;
            if (FeldNamen.size() <= static_cast<std::size_t>(i)) FeldNamen.resize(static_cast<std::size_t>(i) + 1);
            FeldNamen[static_cast<std::size_t>(i)] = std::move(name);
            // Without a reset by the caller the count adds up: a second call on a five-field mask
            // leaves FelderAnzahl at 10 over a FeldNamen of 5.
            ++FelderAnzahl;
        }
    } catch (const zt::automation::Failure&) {
        // The names found so far stay.
    }
}

// Returns the first index 0 to 49 whose name equals feld, else -1.
std::int32_t getFeldIndex(const ObjectPtr& elo, std::int32_t maske, std::string_view feld) {
    try {
        if (elo->call("ReadObjMask", {maske}).asInteger() != 1) return -1;
        for (int i = 0; i < 50; ++i)
            if (elo->call("GetObjAttribName", {i}).asText() == feld) return i;
    } catch (const zt::automation::Failure&) {
        // A mask ELO cannot read has no such field.
    }
    return -1;
}

std::string getELOPfad(const ObjectPtr& elo, std::int32_t id) {
    try {
        // The path is the archive name followed by the object reference, with each separator shown
        // as " // "; any failure yields an empty string.
        std::string pfad = elo->get("GetArcName").asText() + elo->call("GetObjRef", {id, 0}).asText();
        return ersetzeTrenner(pfad, zt::elo::gibTrenner(elo));
    } catch (const zt::automation::Failure&) {
        return {};
    }
}

std::int32_t waehleZiel(const ObjectPtr& elo) {
    try {
        elo->call("BringToFront");
    } catch (const zt::automation::Failure&) {
        // Only a courtesy, so that the folder dialog is seen.
    }
    try {
        // Answers -1 on failure; callers accept only ids above 0.
        return elo->call("DoSelArcTree", {0, "Bitte wählen Sie das Ablageziel"_w, 1, 0}).asInt32();
    } catch (const zt::automation::Failure&) {
        return -1;
    }
}

std::string ersetzeTrenner(std::string_view text, char trenner) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // E.g. "A|B" with trenner '|' becomes "A // B".
        if (c == trenner) out += " // ";
        else out += c;
    }
    return out;
}

bool erzwingeVordergrund(QWidget* fenster) {
    if (!fenster) return false;
    if (fenster->isMinimized()) fenster->showNormal();
    if (fenster->isActiveWindow()) return true;
    fenster->raise();
    fenster->activateWindow();
    // The window system may refuse activation, which the answer then reports.
    return fenster->isActiveWindow();
}

std::string extractPfad(std::string_view pfad) {
    const std::int32_t n = zt::common::letztesVorkommen("\\", pfad);
    return std::string(pfad.substr(0, static_cast<std::size_t>(n) + 1));
}

void zerlegeString(std::string_view text, char trenner, std::vector<std::string>& teile) {
    teile.clear();
    // E.g. "a::b:" gives "a", "", "b": inner empty parts are kept, a trailing empty part is not,
    // and an empty text gives no parts.
    for (std::size_t pos = text.find(trenner); pos != std::string_view::npos; pos = text.find(trenner)) {
        teile.emplace_back(text.substr(0, pos));
        text.remove_prefix(pos + 1);
    }
    if (!text.empty()) teile.emplace_back(text);
}

}  // namespace zt::config
