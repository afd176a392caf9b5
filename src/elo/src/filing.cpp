// Filing one document: prepare it with mask, flags, index fields, date and
// additional text, let the user key it when asked, store the file in the
// postbox, resolve the target, move it there, add the notes, give it its
// folder's access list and run the script.
#include <exception>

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

bool istKonfiguriert(std::int32_t feld, const std::int32_t (&felder)[7]) {
    for (std::int32_t f : felder)
        if (f == feld) return true;
    return false;
}

std::string stempelNotiz(std::int32_t methode, std::string_view namen) {
    if (methode == 5) return "Diese Mail enthält folgende Anhänge:\r\n\r\n"_w + std::string(namen);
    const std::string nbsp(1, '\xA0');
    return "Bei der Übernahme aus Brisel wurden Verweise auf die Anhänge der Mail erzeugt.\n\rSie können sich diese Verweise anschauen, indem Sie im Kontextmenu dieses Dokuments (rechte Maustaste) auf Link"_w +
           nbsp + "->" + nbsp + "Liste" + nbsp +
           "sammeln klicken.\n\r\n\rFolgende Verweise wurden gespeichert:\n\r" + std::string(namen);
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
    } catch (const std::exception&) {
    }
}

}  // namespace

bool legeInEloAb(const ObjectPtr& elo, const std::filesystem::path& datei, std::string_view kurzname,
                 std::string_view absender, std::string_view hauptEmpfaenger, std::string_view empfaenger,
                 std::string_view cc, std::string_view bcc, std::string_view datum, std::string_view uhrzeit,
                 std::string_view marker, zt::common::TExportRec& rec, std::string_view kommentar,
                 std::string_view anhangNamen, std::string_view zusatztext, std::int32_t& neueId,
                 std::string_view dokumentTyp, bool automatisch, bool gesendet, std::string_view benutzer,
                 bool verschlagworten, std::string_view skript) {
    ZielWiederherstellung wiederherstellung(rec, automatisch, gesendet);
    if (verschlagworten) loescheIndexWerte();
    try {
        std::int64_t version = elo->get("Version").asInteger();
        const bool neueAcl = version >= 600000 || (istProfessional && version >= 400000);
        const bool anhangOhneEintrag = dokumentTyp == "Mailanhang" && rec.stdMethod == 0;

        if (!anhangOhneEintrag && gesendet && rec.stdDest != 0) {
            rec.stdDest = gibStrukturOrdner(elo, benutzer, hauptEmpfaenger, rec.stdDest);
            if (rec.stdDest < 0) return false;
        }

        if (elo->call("ReadObjMask", {rec.Mask}).asInteger() != 1) rec.Mask = 0;
        elo->call("PrepareObjectEx", {0, 254, rec.Mask});
        elo->put("ObjShort", std::string(kurzname));
        std::int64_t maskFlags = elo->get("MaskFlags").asInteger();
        if (maskFlags & 1) maskFlags -= 1;
        if (maskFlags & 2) maskFlags -= 2;
        elo->put("ObjFlags", static_cast<long long>(maskFlags | rec.Status));

        const std::int32_t felder[7] = {rec.TypeID, rec.FromID, rec.ToID, rec.CcID, rec.BccID, rec.TimeID, rec.MarkerID};
        if (rec.Mask >= 0) {
            const std::string_view werte[7] = {dokumentTyp, absender, empfaenger, cc, bcc, uhrzeit, marker};
            for (int k = 0; k < 7; ++k)
                if (felder[k] >= 0) elo->call("SetObjAttrib", {felder[k], std::string(werte[k])});
            for (std::int32_t i = 0; i < 50; ++i) {
                if (istKonfiguriert(i, felder) || IndexWerte[static_cast<std::size_t>(i)].empty()) continue;
                try {
                    elo->call("SetObjAttrib", {i, IndexWerte[static_cast<std::size_t>(i)]});
                } catch (const std::exception&) {
                }
            }
        }
        elo->put("ObjXDate", std::string(datum));
        if (!zusatztext.empty()) elo->put("ObjMemo", std::string(zusatztext));

        if (verschlagworten) {
            elo->call("BringToFront");
            elo->call("DoEditObjectEx", {1, -1, 0});
            for (std::int32_t i = 0; i < 50; ++i) {
                if (istKonfiguriert(i, felder)) continue;
                try {
                    IndexWerte[static_cast<std::size_t>(i)] = elo->call("GetObjAttrib", {i}).asText();
                } catch (const std::exception&) {
                }
            }
        }

        std::int64_t r = elo->call("AddPostboxFile", {LocalPath{datei}}).asInteger();
        if (!skript.empty()) rec.stdDest = 0;
        if (r <= 0) return false;

        if (rec.stdDest != 0) {
            std::string ziel;
            if (anhangOhneEintrag) {
                // Stored without a folder: the target text stays empty.
            } else if (rec.stdDest == -1) {
                if (automatisch) return false;
                try {
                    elo->call("BringToFront");
                } catch (const std::exception&) {
                }
                std::int32_t id = elo->call("DoSelArcTree", {0, "Bitte wählen Sie das Ablageziel"_w, 1, 0}).asInt32();
                rec.stdDest = id;
                if (id < 0) return false;
                // Nothing chosen: the document stays in the postbox.
                if (id == 0) return true;
                ziel = "#" + std::to_string(id);
            } else if (rec.stdDest == -3) {
                if (elo->call("SelectView", {1}).asInteger() > 0) rec.stdDest = elo->call("GetEntryId", {-12}).asInt32();
                if (rec.stdDest <= 0) {
                    rec.stdDest = elo->call("GetEntryId", {-1}).asInt32();
                    bool ordner = rec.stdDest > 0 && elo->call("PrepareObjectEx", {rec.stdDest, 0, 0}).asInteger() == 2 &&
                                  elo->get("ObjTypeEx").asInteger() < 254;
                    if (!ordner) rec.stdDest = elo->get("ObjMainParent").asInt32();
                }
                if (rec.stdDest <= 0) return false;
                ziel = "#" + std::to_string(rec.stdDest);
            } else {
                ziel = "#" + std::to_string(rec.stdDest);
            }
            r = elo->call("MoveToArchive", {ziel}).asInteger();
            // After a failed move ELO may still name an earlier document;
            // that one must not receive this filing's notes and rights.
            if (r > 0) neueId = elo->call("GetEntryId", {-2}).asInt32();
        }

        if (rec.withStamp && !anhangNamen.empty()) elo->call("AddNote", {neueId, 3, stempelNotiz(rec.stdMethod, anhangNamen)});
        if (!kommentar.empty()) elo->call("AddNote", {neueId, 1, std::string(kommentar)});

        // Only a document that reached its folder takes the folder's rights.
        if (rec.stdDest != 0 && rec.stdDest != -1 && neueId > 0) kopiereAcl(elo, neueAcl, rec.stdDest, neueId);

        if (!skript.empty()) elo->call("RunEloScript", {std::string(skript)});
        return r > 0;
    } catch (const std::exception&) {
        if (!automatisch) zt::platform::ui().message("Der Zugriff auf ELO ist nicht mehr möglich!"_w);
        return false;
    }
}

void verknuepfeDokumente(const ObjectPtr& elo, std::int32_t hauptId, const std::vector<std::int32_t>& anhangIds,
                         std::uint16_t anzahl) {
    for (std::size_t i = 0; i < anzahl && i < anhangIds.size(); ++i) {
        try {
            elo->call("AddLink", {hauptId, anhangIds[i]});
        } catch (const std::exception&) {
        }
    }
}

}  // namespace zt::elo
