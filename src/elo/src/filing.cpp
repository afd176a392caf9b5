// Filing one document: prepare it with mask, flags, index fields, date and
// additional text, let the user key it when asked, store the file in the
// postbox, resolve the target, move it there, add the notes, give it its
// folder's access list and run the script.
#include <algorithm>
#include <array>
#include <stdexcept>

#include "zettory/elo/elo.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"

using namespace zt::text::literals;
using zt::automation::LocalPath;
using zt::automation::Value;

namespace zt::elo {

namespace {

// Runs on every way out of a filing: during an automatic run a sent item's
// settings keep their base folder from message to message.
class ZielWiederherstellung {
public:
    ZielWiederherstellung(zt::common::TExportRec& rec, bool automatisch, bool gesendet)
        : rec_(rec), eingang_(rec.stdDest), aktiv_(automatisch && gesendet) {}
    ~ZielWiederherstellung() {
        if (aktiv_ && eingang_ > 0) rec_.stdDest = eingang_;
    }
    ZielWiederherstellung(const ZielWiederherstellung&) = delete;
    ZielWiederherstellung& operator=(const ZielWiederherstellung&) = delete;

private:
    zt::common::TExportRec& rec_;
    std::int32_t eingang_;
    bool aktiv_;
};

// The index fields that the settings fill with the message's own values:
// type, sender, recipients, CC, BCC, time and marker (-1 for none).
std::array<std::int32_t, 7> konfigurierteFelder(const zt::common::TExportRec& rec) {
    return {rec.TypeID, rec.FromID, rec.ToID, rec.CcID, rec.BccID, rec.TimeID, rec.MarkerID};
}

bool istKonfiguriert(std::int32_t feld, const zt::common::TExportRec& rec) {
    const auto felder = konfigurierteFelder(rec);
    return std::ranges::find(felder, feld) != felder.end();
}

std::string stempelNotiz(std::int32_t methode, std::string_view namen) {
    if (methode == zt::common::anhangModus::AlsEml) return "Diese Mail enthält folgende Anhänge:\r\n\r\n"_w + std::string(namen);
    const std::string nbsp(1, '\xA0');
    return "Bei der Übernahme aus Brisel wurden Verweise auf die Anhänge der Mail erzeugt.\n\rSie können sich diese Verweise anschauen, indem Sie im Kontextmenu dieses Dokuments (rechte Maustaste) auf Link"_w +
           nbsp + "->" + nbsp + "Liste" + nbsp +
           "sammeln klicken.\n\r\n\rFolgende Verweise wurden gespeichert:\n\r" + std::string(namen);
}

// A sent item goes into the folder of its primary recipient below the base
// folder. False when that folder cannot be had; nothing is stored then.
bool waehleEmpfaengerOrdner(const ObjectPtr& elo, const Nachrichtenangaben& angaben, const Ablageweise& weise,
                            zt::common::TExportRec& rec) {
    rec.stdDest = gibStrukturOrdner(elo, weise.benutzer, angaben.hauptEmpfaenger, rec.stdDest);
    return rec.stdDest >= 0;
}

// The new document of the configured mask with its short name, flags, index
// fields, date and additional text, not yet stored.
void bereiteDokumentVor(const ObjectPtr& elo, const Dokument& dok, const Nachrichtenangaben& angaben,
                        zt::common::TExportRec& rec) {
    if (elo->call("ReadObjMask", {rec.Mask}).asInteger() != 1) rec.Mask = 0;
    elo->call("PrepareObjectEx", {0, DokumentTyp, rec.Mask});
    elo->put("ObjShort", dok.kurzname);
    std::int64_t maskFlags = elo->get("MaskFlags").asInteger();
    if (maskFlags & 1) maskFlags -= 1;
    if (maskFlags & 2) maskFlags -= 2;
    elo->put("ObjFlags", static_cast<long long>(maskFlags | rec.Status));

    if (rec.Mask >= 0) {
        const auto felder = konfigurierteFelder(rec);
        const std::array<const std::string*, felder.size()> werte = {
            &dok.dokumentTyp, &angaben.absender, &angaben.empfaenger, &angaben.cc,
            &angaben.bcc, &angaben.uhrzeit, &angaben.marker};
        for (std::size_t k = 0; k < felder.size(); ++k)
            if (felder[k] >= 0) elo->call("SetObjAttrib", {felder[k], *werte[k]});
        for (std::int32_t i = 0; i < 50; ++i) {
            if (istKonfiguriert(i, rec) || IndexWerte[static_cast<std::size_t>(i)].empty()) continue;
            try {
                elo->call("SetObjAttrib", {i, IndexWerte[static_cast<std::size_t>(i)]});
            } catch (const zt::automation::Failure&) {
                // A remembered value that ELO refuses is left out; the document is
                // filed with the others.
            }
        }
    }
    elo->put("ObjXDate", angaben.datum);
    if (!dok.zusatztext.empty()) elo->put("ObjMemo", dok.zusatztext);
}

// The user keys the document in ELO's dialog; what they type into the
// fields the settings do not fill goes into the following documents.
void verschlagworte(const ObjectPtr& elo, const zt::common::TExportRec& rec) {
    elo->call("BringToFront");
    elo->call("DoEditObjectEx", {1, -1, 0});
    for (std::int32_t i = 0; i < 50; ++i) {
        if (istKonfiguriert(i, rec)) continue;
        try {
            IndexWerte[static_cast<std::size_t>(i)] = elo->call("GetObjAttrib", {i}).asText();
        } catch (const zt::automation::Failure&) {
            // A field that cannot be read is not carried over.
        }
    }
}

// Where the stored document goes: either the target text for the move, or
// the end of the filing with its result.
struct Zielwahl {
    bool verschieben = true;
    std::string text;
    bool ergebnis = false;  // when not moved
};

Zielwahl endeMit(bool ergebnis) { return {false, {}, ergebnis}; }
Zielwahl nach(std::int32_t ordner) { return {true, "#" + std::to_string(ordner), false}; }

// Resolves the target code in stdDest (not 0) into a folder.
Zielwahl loeseZielAuf(const ObjectPtr& elo, zt::common::TExportRec& rec, bool anhangOhneEintrag, bool automatisch) {
    // Stored without a folder: the target text stays empty.
    if (anhangOhneEintrag) return {true, {}, false};
    if (rec.stdDest == zt::common::ablageziel::Ablagedialog) {
        if (automatisch) return endeMit(false);
        try {
            elo->call("BringToFront");
        } catch (const zt::automation::Failure&) {
            // Only a courtesy, so that the folder dialog is seen.
        }
        std::int32_t id = elo->call("DoSelArcTree", {0, "Bitte wählen Sie das Ablageziel"_w, 1, 0}).asInt32();
        rec.stdDest = id;
        if (id < 0) return endeMit(false);
        // Nothing chosen: the document stays in the postbox.
        if (id == 0) return endeMit(true);
        return nach(id);
    }
    if (rec.stdDest == zt::common::ablageziel::InEloGewaehlt) {
        if (elo->call("SelectView", {1}).asInteger() > 0) rec.stdDest = elo->call("GetEntryId", {-12}).asInt32();
        if (rec.stdDest <= 0) {
            rec.stdDest = elo->call("GetEntryId", {-1}).asInt32();
            bool ordner = rec.stdDest > 0 && elo->call("PrepareObjectEx", {rec.stdDest, 0, 0}).asInteger() == 2 &&
                          elo->get("ObjTypeEx").asInteger() < DokumentTyp;
            if (!ordner) rec.stdDest = elo->get("ObjMainParent").asInt32();
        }
        if (rec.stdDest <= 0) return endeMit(false);
        return nach(rec.stdDest);
    }
    return nach(rec.stdDest);
}

// Moves the stored document to its target; its id once it arrived.
std::int64_t verschiebe(const ObjectPtr& elo, const std::string& ziel, std::int32_t& neueId) {
    std::int64_t r = elo->call("MoveToArchive", {ziel}).asInteger();
    // After a failed move ELO may still name an earlier document; that one
    // must not receive this filing's notes and rights.
    if (r > 0) neueId = elo->call("GetEntryId", {-2}).asInt32();
    return r;
}

void fuegeNotizenHinzu(const ObjectPtr& elo, const Dokument& dok, const zt::common::TExportRec& rec,
                       std::int32_t id) {
    if (rec.withStamp && !dok.anhangNamen.empty()) elo->call("AddNote", {id, 3, stempelNotiz(rec.stdMethod, dok.anhangNamen)});
    if (!dok.kommentar.empty()) elo->call("AddNote", {id, 1, dok.kommentar});
}

// Gives the filed document the access list of its folder. Nothing here may
// fail the filing.
void kopiereAcl(const ObjectPtr& elo, bool neueAcl, std::int32_t ordner, std::int32_t dokument) {
    try {
        if (neueAcl) {
            if (elo->call("PrepareObjectEx", {ordner, 0, 0}).asInteger() != 2) return;
            std::string liste = elo->get("ObjAcl").asText();
            if (liste.empty() || elo->call("PrepareObjectEx", {dokument, 0, 0}).asInteger() != 2) return;
            elo->put("ObjAcl", liste);
            elo->call("UpdateObject");
        } else {
            std::string liste = elo->call("ChangeObjAcl", {ordner, "", 0}).asText();
            if (!liste.empty()) elo->call("ChangeObjAcl", {dokument, liste, 3});
        }
    } catch (const zt::automation::Failure&) {
        // The document stays filed, with the rights it was given.
    }
}

}  // namespace

bool legeInEloAb(const ObjectPtr& elo, const Dokument& dok, const Nachrichtenangaben& angaben,
                 zt::common::TExportRec& rec, const Ablageweise& weise, std::int32_t& neueId) {
    ZielWiederherstellung wiederherstellung(rec, weise.automatisch, weise.gesendet);
    if (weise.verschlagworten) loescheIndexWerte();
    try {
        const bool neueAcl = neueAclMethode(elo->get("Version").asInteger());
        const bool anhangOhneEintrag = dok.dokumentTyp == "Mailanhang" && rec.stdMethod == zt::common::anhangModus::MitStempel;
        if (!anhangOhneEintrag && weise.gesendet && rec.stdDest != 0 && !waehleEmpfaengerOrdner(elo, angaben, weise, rec))
            return false;

        bereiteDokumentVor(elo, dok, angaben, rec);
        if (weise.verschlagworten) verschlagworte(elo, rec);

        std::int64_t r = elo->call("AddPostboxFile", {LocalPath{dok.datei}}).asInteger();
        if (!weise.skript.empty()) rec.stdDest = 0;
        if (r <= 0) return false;

        if (rec.stdDest != 0) {
            const Zielwahl ziel = loeseZielAuf(elo, rec, anhangOhneEintrag, weise.automatisch);
            if (!ziel.verschieben) return ziel.ergebnis;
            r = verschiebe(elo, ziel.text, neueId);
        }

        fuegeNotizenHinzu(elo, dok, rec, neueId);
        // Only a document that reached its folder takes the folder's rights.
        if (rec.stdDest != zt::common::ablageziel::Postbox && rec.stdDest != zt::common::ablageziel::Ablagedialog &&
            neueId > 0) kopiereAcl(elo, neueAcl, rec.stdDest, neueId);
        if (!weise.skript.empty()) elo->call("RunEloScript", {weise.skript});
        return r > 0;
    } catch (const zt::automation::Failure&) {
        if (!weise.automatisch) zt::platform::ui().message("Der Zugriff auf ELO ist nicht mehr möglich!"_w);
        return false;
    }
}

void verknuepfeDokumente(const ObjectPtr& elo, std::int32_t hauptId, const std::vector<std::int32_t>& anhangIds,
                         std::uint32_t anzahl) {
    for (std::size_t i = 0; i < anzahl && i < anhangIds.size(); ++i) {
        // An attachment that was not filed has no document to link to.
        if (anhangIds[i] <= 0) continue;
        try {
            elo->call("AddLink", {hauptId, anhangIds[i]});
        } catch (const zt::automation::Failure&) {
            // The attachment stays filed, only unlinked.
        }
    }
}

}  // namespace zt::elo
