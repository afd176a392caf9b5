// Filing one document: prepare it with mask, flags, index fields, date and
// additional text, let the user key it when asked, store the file in the
// postbox, resolve the target, move it there, add the notes, give it its
// folder's access list and run the script. Each step is reported as it is
// done, so that a filing broken off goes on where it stopped.
#include <algorithm>
#include <array>
#include <stdexcept>

#include "zettory/common/integers.h"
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

// One filing in progress: the client, the document with what is written on
// it, the settings it reads and writes back, the way it is filed, and how far
// it got. Each step of the filing takes it whole.
struct Ablagevorgang {
    const ObjectPtr& elo;
    // Its additional text goes to the archive by move.
    Dokument& dok;
    const Nachrichtenangaben& angaben;
    zt::common::TExportRec& rec;
    const Ablageweise& weise;
    Dokumentfortschritt& f;
    std::int32_t& neueId;            // the caller's: the id of the filed document
    bool neueAcl = false;            // the client takes access lists through ObjAcl
    bool anhangOhneEintrag = false;  // an attachment filed without a folder
    std::int64_t r = 1;              // the result of the store, then of the move

    // A sent item goes into its recipient's folder; an attachment filed
    // without a folder does not.
    bool empfaengerOrdner() const { return !anhangOhneEintrag && weise.gesendet; }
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

// The message's own values for those fields, in the same order.
std::array<const std::string*, 7> eigeneWerte(const Dokument& dok, const Nachrichtenangaben& angaben) {
    return {&dok.dokumentTyp, &angaben.absender, &angaben.empfaenger, &angaben.cc,
            &angaben.bcc,     &angaben.uhrzeit,  &angaben.marker};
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
bool waehleEmpfaengerOrdner(Ablagevorgang& v) {
    v.rec.stdDest = gibStrukturOrdner(v.elo, v.weise.benutzer, v.angaben.hauptEmpfaenger, v.rec.stdDest);
    return v.rec.stdDest >= 0;
}

// The new document of the configured mask with its short name, flags, index
// fields, date and additional text, not yet stored.
void bereiteDokumentVor(Ablagevorgang& v) {
    const ObjectPtr& elo = v.elo;
    Dokument& dok = v.dok;
    const Nachrichtenangaben& angaben = v.angaben;
    zt::common::TExportRec& rec = v.rec;
    if (elo->call("ReadObjMask", {rec.Mask}).asInteger() != 1) rec.Mask = 0;
    elo->call("PrepareObjectEx", {0, DokumentTyp, rec.Mask});
    elo->put("ObjShort", dok.kurzname);
    std::int64_t maskFlags = elo->get("MaskFlags").asInteger();
    if (maskFlags & 1) maskFlags -= 1;
    if (maskFlags & 2) maskFlags -= 2;
    elo->put("ObjFlags", static_cast<long long>(maskFlags | rec.Status));

    if (rec.Mask >= 0) {
        const auto felder = konfigurierteFelder(rec);
        const auto werte = eigeneWerte(dok, angaben);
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
    if (!dok.zusatztext.empty()) elo->put("ObjMemo", std::move(dok.zusatztext));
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
Zielwahl loeseZielAuf(Ablagevorgang& v) {
    const ObjectPtr& elo = v.elo;
    zt::common::TExportRec& rec = v.rec;
    // Stored without a folder: the target text stays empty.
    if (v.anhangOhneEintrag) return {true, {}, false};
    if (rec.stdDest == zt::common::ablageziel::Ablagedialog) {
        if (v.weise.automatisch) return endeMit(false);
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

void melde(Dokumentfortschritt& f, Ablageschritt schritt, bool festschreiben = false) {
    f.schritt = schritt;
    f.festschreiben = festschreiben;
    if (f.notiere) f.notiere(f);
    f.festschreiben = false;
}

// The id the archive names for the document stored or moved last; 0 for none.
std::int32_t letzteId(const ObjectPtr& elo) {
    const std::int32_t id = elo->call("GetEntryId", {-2}).asInt32();
    return id > 0 ? id : 0;
}

// Stores the document in the postbox, with what the settings write on it.
// False when nothing was stored; v.r is the store's result.
bool speichere(Ablagevorgang& v) {
    if (v.empfaengerOrdner() && v.rec.stdDest != 0 && !waehleEmpfaengerOrdner(v)) return false;
    bereiteDokumentVor(v);
    if (v.weise.verschlagworten) verschlagworte(v.elo, v.rec);

    v.r = v.elo->call("AddPostboxFile", {LocalPath{v.dok.datei}}).asInteger();
    if (!v.weise.skript.empty()) v.rec.stdDest = 0;
    if (v.r <= 0) return false;
    // Recorded before its id is asked: a program ended while that call
    // hangs leaves a document that the next attempt looks for in the
    // postbox, instead of storing it again.
    v.f.id = 0;
    melde(v.f, Ablageschritt::Gespeichert);
    try {
        v.f.id = letzteId(v.elo);
    } catch (const zt::automation::Failure&) {
        // The move names it, or a later attempt looks it up.
        v.f.id = 0;
    }
    // On disk, with its id where the archive told it, before the move: a
    // power failure then never leaves a document that has left the postbox
    // while the journal knows neither its store nor its id.
    melde(v.f, Ablageschritt::Gespeichert, true);
    return true;
}

// A document that an earlier attempt left in the postbox: its target is found
// again as for a new one (a script keeps it in the postbox, a sent item goes
// to its recipient's folder). False when that folder cannot be had.
bool zielWieder(Ablagevorgang& v) {
    if (!v.weise.skript.empty()) {
        v.rec.stdDest = 0;
        return true;
    }
    return !(v.empfaengerOrdner() && v.rec.stdDest != 0 && !waehleEmpfaengerOrdner(v));
}

// Moves the stored document to its target. One that an earlier attempt
// stored is first made the document the move files. Its id is the one ELO
// names after the move, or else the one it named at the store: a document
// keeps its id when it leaves the postbox.
std::int64_t verschiebe(Ablagevorgang& v, const std::string& ziel, bool frueherGespeichert) {
    Dokumentfortschritt& f = v.f;
    if (frueherGespeichert && v.elo->call("PrepareObjectEx", {f.id, 0, 0}).asInteger() != 2) return 0;
    const std::int64_t r = v.elo->call("MoveToArchive", {ziel}).asInteger();
    // After a failed move ELO may still name an earlier document; that one
    // must not receive this filing's notes and rights.
    if (r <= 0) return r;
    f.ziel = v.rec.stdDest;
    std::int32_t genannt = 0;
    try {
        genannt = letzteId(v.elo);
    } catch (const zt::automation::Failure&) {
        if (f.id == 0) {
            // Moved, and no id known: the next attempt looks for it.
            melde(f, Ablageschritt::AmZiel);
            throw;
        }
    }
    if (genannt > 0) f.id = genannt;
    return r;
}

// What is left to do once the document is at its target, each step once;
// the last one done is recorded as the end of the filing.
void vollende(Ablagevorgang& v) {
    const std::int32_t neueId = v.neueId;
    const ObjectPtr& elo = v.elo;
    const Dokument& dok = v.dok;
    const zt::common::TExportRec& rec = v.rec;
    Dokumentfortschritt& f = v.f;
    struct Nachschritt {
        Ablageschritt schritt;
        std::function<void()> tue;
    };
    std::vector<Nachschritt> offen;
    if (f.schritt < Ablageschritt::Gestempelt && rec.withStamp && !dok.stempelVollstaendig) {
        // At its target; the rest follows once the note can name everything.
        if (f.schritt < Ablageschritt::AmZiel) melde(f, Ablageschritt::AmZiel);
        return;
    }
    if (f.schritt < Ablageschritt::Gestempelt && rec.withStamp && !dok.anhangNamen.empty())
        offen.push_back({Ablageschritt::Gestempelt,
                         [&] { elo->call("AddNote", {neueId, 3, stempelNotiz(rec.stdMethod, dok.anhangNamen)}); }});
    if (f.schritt < Ablageschritt::Kommentiert && !dok.kommentar.empty())
        offen.push_back({Ablageschritt::Kommentiert, [&] { elo->call("AddNote", {neueId, 1, dok.kommentar}); }});
    // Only a document that reached its folder takes the folder's rights.
    if (f.schritt < Ablageschritt::Berechtigt && rec.stdDest != zt::common::ablageziel::Postbox &&
        rec.stdDest != zt::common::ablageziel::Ablagedialog && neueId > 0)
        offen.push_back({Ablageschritt::Berechtigt, [&] { kopiereAcl(elo, v.neueAcl, rec.stdDest, neueId); }});
    if (f.schritt < Ablageschritt::Fertig && !v.weise.skript.empty())
        offen.push_back({Ablageschritt::Fertig, [&] { elo->call("RunEloScript", {v.weise.skript}); }});

    if (offen.empty()) {
        if (f.schritt < Ablageschritt::Fertig) melde(f, Ablageschritt::Fertig);
        return;
    }
    if (f.schritt < Ablageschritt::AmZiel) melde(f, Ablageschritt::AmZiel);
    for (std::size_t i = 0; i < offen.size(); ++i) {
        offen[i].tue();
        melde(f, i + 1 == offen.size() ? Ablageschritt::Fertig : offen[i].schritt);
    }
}

// Prepares an object that exists; false when the client clearly says there
// is none (0). Any other answer is one it gave without knowing, and fails
// like a failing call: nothing is concluded from it.
bool bereiteVorhandenesVor(const ObjectPtr& elo, std::int32_t id) {
    const std::int64_t antwort = elo->call("PrepareObjectEx", {id, 0, 0}).asInteger();
    if (antwort == 2) return true;
    if (antwort == 0) return false;
    throw zt::automation::AutomationError("ELO antwortet unklar: PrepareObjectEx gibt " + std::to_string(antwort));
}

// The ids of a list that CollectChildList answers ("id:id:..."), in order.
std::vector<std::int32_t> idsDerListe(std::string_view liste) {
    std::vector<std::int32_t> ids;
    for (std::size_t anfang = 0; anfang <= liste.size();) {
        std::size_t ende = liste.find(':', anfang);
        if (ende == std::string_view::npos) ende = liste.size();
        const auto id = zt::common::alsGanzzahl(liste.substr(anfang, ende - anfang));
        anfang = ende + 1;
        if (id && *id > 0) ids.push_back(*id);
    }
    return ids;
}

std::vector<std::int32_t> inDerPostbox(const ObjectPtr& elo) {
    return idsDerListe(elo->call("CollectChildList", {PostboxListe}).asText());
}

// Whether the document has the values this filing writes on a document.
bool traegtAngaben(const Ablagevorgang& v, std::int32_t id) {
    const ObjectPtr& elo = v.elo;
    if (elo->call("GetEntryName", {id}).asText() != v.dok.kurzname || !bereiteVorhandenesVor(elo, id)) return false;
    if (elo->get("ObjTypeEx").asInteger() < DokumentTyp || elo->get("ObjXDate").asText() != v.angaben.datum)
        return false;
    const auto felder = konfigurierteFelder(v.rec);
    const auto werte = eigeneWerte(v.dok, v.angaben);
    for (std::size_t k = 0; k < felder.size(); ++k)
        if (felder[k] >= 0 && elo->call("GetObjAttrib", {felder[k]}).asText() != *werte[k]) return false;
    return true;
}

// The document among ids that this filing stored, found by what it wrote on
// it; 0 when none fits. Documents that other documents of the message hold
// are not it. Of those that fit, the first is taken when they are no more
// than the message's documents of this name that are looked for: they carry
// the same values, and each gets one of them. More that fit means a copy
// nobody knows of among them: none is known to be the one filed.
std::int32_t findeWieder(const Ablagevorgang& v, std::vector<std::int32_t> ids) {
    std::ranges::sort(ids);
    std::vector<std::int32_t> passende;
    for (const std::int32_t id : ids)
        if (std::ranges::find(v.f.vergeben, id) == v.f.vergeben.end() && traegtAngaben(v, id)) passende.push_back(id);
    if (passende.empty() || passende.size() > static_cast<std::size_t>(std::max(1, v.f.gesucht))) return 0;
    return passende.front();
}

// Where the filing put the document when it moved it: its folder, or for an
// attachment filed without an entry the documents that have none.
std::vector<std::int32_t> amZiel(const Ablagevorgang& v, std::int32_t ziel) {
    return idsDerListe(v.elo->call("CollectChildList", {v.anhangOhneEintrag ? 0 : ziel}).asText());
}

// A document an earlier attempt stored: whether it still waits in the
// postbox for its move, with its id (looked up there when it was never
// told). One that has left the postbox, moved before its record followed,
// is found where it went and goes on from its target.
enum class Verbleib { Postbox, AmZiel, Unauffindbar };

Verbleib findeGespeichertes(Ablagevorgang& v) {
    Dokumentfortschritt& f = v.f;
    const std::vector<std::int32_t> postbox = inDerPostbox(v.elo);
    if (f.id != 0) return std::ranges::find(postbox, f.id) != postbox.end() ? Verbleib::Postbox : Verbleib::AmZiel;
    f.id = findeWieder(v, postbox);
    if (f.id != 0) {
        melde(f, Ablageschritt::Gespeichert, true);
        return Verbleib::Postbox;
    }
    f.id = findeWieder(v, amZiel(v, v.rec.stdDest));
    return f.id != 0 ? Verbleib::AmZiel : Verbleib::Unauffindbar;
}

// Until the document is at its target: stored, or taken up in the postbox
// where an earlier attempt left it, and moved. The filing's result when it
// ends here; nothing when it goes on.
std::optional<bool> bringeZumZiel(Ablagevorgang& v) {
    Dokumentfortschritt& f = v.f;
    const bool frueherGespeichert = f.schritt == Ablageschritt::Gespeichert;
    if (frueherGespeichert ? !zielWieder(v) : !speichere(v)) return false;
    f.ziel = 0;
    if (v.rec.stdDest == 0) return std::nullopt;
    const Zielwahl ziel = loeseZielAuf(v);
    if (!ziel.verschieben) {
        // Nothing chosen in the folder dialog: the document stays in the
        // postbox, without notes.
        if (ziel.ergebnis) melde(f, Ablageschritt::Fertig);
        return ziel.ergebnis;
    }
    if (frueherGespeichert) {
        switch (findeGespeichertes(v)) {
            case Verbleib::Postbox: break;
            case Verbleib::AmZiel:
                f.ziel = v.rec.stdDest;
                melde(f, Ablageschritt::AmZiel);
                return std::nullopt;
            case Verbleib::Unauffindbar:
                f.unauffindbar = true;
                return false;
        }
    }
    v.r = verschiebe(v, ziel.text, frueherGespeichert);
    if (v.r <= 0) return false;
    if (f.id == 0) {
        melde(f, Ablageschritt::AmZiel);
        return false;
    }
    return std::nullopt;
}

// Back at the target of the earlier attempt, for the steps left. A document
// moved there without an id is looked up there; false when it cannot be
// found.
bool zurueckAmZiel(Ablagevorgang& v) {
    Dokumentfortschritt& f = v.f;
    v.rec.stdDest = f.ziel;
    if (f.id != 0 || f.ziel == 0) return true;
    if (v.anhangOhneEintrag || f.ziel > 0) f.id = findeWieder(v, amZiel(v, f.ziel));
    if (f.id == 0) {
        f.unauffindbar = true;
        return false;
    }
    melde(f, f.schritt);
    return true;
}

}  // namespace

bool legeInEloAb(const ObjectPtr& elo, Dokument dok, const Nachrichtenangaben& angaben,
                 zt::common::TExportRec& rec, const Ablageweise& weise, std::int32_t& neueId,
                 Dokumentfortschritt* fortschritt) {
    ZielWiederherstellung wiederherstellung(rec, weise.automatisch, weise.gesendet);
    Dokumentfortschritt einmalig;
    Dokumentfortschritt& f = fortschritt ? *fortschritt : einmalig;
    if (weise.verschlagworten && f.schritt == Ablageschritt::Keiner) loescheIndexWerte();
    try {
        Ablagevorgang v{elo, dok, angaben, rec, weise, f, neueId};
        v.neueAcl = neueAclMethode(elo->get("Version").asInteger());
        v.anhangOhneEintrag = dok.dokumentTyp == "Mailanhang" && rec.stdMethod == zt::common::anhangModus::MitStempel;
        if (f.schritt < Ablageschritt::AmZiel) {
            if (const auto ende = bringeZumZiel(v)) return *ende;
        } else if (!zurueckAmZiel(v)) {
            return false;
        }
        if (f.ziel != 0) neueId = f.id;
        vollende(v);
        return v.r > 0;
    } catch (const zt::automation::Failure&) {
        if (!weise.automatisch) zt::platform::ui().message("Der Zugriff auf ELO ist nicht mehr möglich!"_w);
        return false;
    }
}

std::optional<bool> dokumentVorhanden(const ObjectPtr& elo, std::int32_t id, std::int32_t* ordner) {
    if (id <= 0) return false;
    try {
        if (bereiteVorhandenesVor(elo, id)) {
            if (ordner) *ordner = elo->get("ObjMainParent").asInt32();
            return true;
        }
    } catch (const zt::automation::Failure&) {
        return std::nullopt;
    }
    // The client says it cannot prepare it: gone only when it has no name
    // either. One it still names is there, and the answer was no answer.
    try {
        elo->call("GetEntryName", {id});
        return std::nullopt;
    } catch (const zt::automation::Failure&) {
        return false;
    }
}

bool nenntDokumentIds(const ObjectPtr& elo) {
    try {
        elo->call("GetEntryId", {-2});
        return true;
    } catch (const zt::automation::Failure&) {
        return false;
    }
}

void verknuepfeDokumente(const ObjectPtr& elo, std::int32_t hauptId, const std::vector<std::int32_t>& anhangIds,
                         std::uint32_t anzahl, const std::function<void(std::size_t)>& verknuepft) {
    for (std::size_t i = 0; i < anzahl && i < anhangIds.size(); ++i) {
        // An attachment that was not filed has no document to link to.
        if (anhangIds[i] <= 0) continue;
        try {
            elo->call("AddLink", {hauptId, anhangIds[i]});
        } catch (const zt::automation::Failure&) {
            // The attachment stays filed, only unlinked; a later attempt may link it.
            continue;
        }
        if (verknuepft) verknuepft(i);
    }
}

}  // namespace zt::elo
