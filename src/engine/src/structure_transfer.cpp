// The structure transfer: a server archive tree into ELO folders.
#include "zettory/engine/structure_transfer.h"

#include <stdexcept>
#include <string>

#include "zettory/elo/elo.h"
#include "zettory/engine/dialogs.h"
#include "zettory/engine/dispatch.h"
#include "zettory/engine/state.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/server/server_access.h"

using namespace zt::text::literals;

namespace zt::engine {

using zt::automation::ObjectPtr;
using zt::automation::Value;

namespace {

// ELO's answer when a folder would lie deeper than the archive allows.
constexpr std::int32_t ArchivtiefeUeberschritten = -1;

void log(const std::string& zeile) { F_Transfer->schreibeLog(zeile); }

// True once the stop flag is set or the transfer window reports done; it ends the message loop and
// keeps further sub-archives from being begun.
bool abgebrochen() { return StopFlag || F_Transfer->done(); }

// Files the listed messages of one archive into its folder; each filed one is
// marked archived. A structure transfer never moves an entry to the trash.
void uebertrageNachrichten(std::int32_t ordner, const zt::common::BccListHead& bcc) {
    auto& ta = TimerAttr;
    const Ablageauftrag auftrag = auftragDesLaufs(ordner, ta.exStatus, ta.eloScript, bcc);
    // Each pass drops the head, so the list shrinks to empty; a cancel leaves the rest in MsgList,
    // which uebertrageArchiv frees afterwards.
    while (MsgList && !abgebrochen()) {
        const std::string id = MsgList->value;
        if (!id.empty()) {
            Ablagefolgen folgen;
            if (uebernehmeNachricht(ta.EloObjekt, ta.Account, id, auftrag, folgen) && !folgen.skipped)
                markiereAbgelegt(ta.Account, id, false, true);
        }
        // The rest is taken into a local first, so the following node stays owned while the head
        // holding it is replaced.
        zt::common::MsgListHead rest = std::move(MsgList->next);
        MsgList = std::move(rest);
        F_Transfer->aktNachrichten(F_Transfer->messagesDone() + 1);
        // Lets the window repaint and take a cancel between messages; abgebrochen sees it at the
        // next pass.
        zt::platform::ui().processMessages();
    }
}

}  // namespace

// Clears the shared lists and counter on entry, so every level lists from empty; then files this
// archive's messages and, with sub-archives included, recurses with the folder gibOrdner gives
// each child.
void uebertrageArchiv(const ObjectPtr& archive, std::int32_t folder, zt::common::BccListHead& bccList,
                      std::uint32_t& counter) {
    auto& ta = TimerAttr;
    try {
        zt::common::gibMsgListFrei(MsgList);
        zt::common::gibBccListFrei(bccList);
        counter = 0;

        // The sub-archive errors name this archive, whatever a deeper level
        // has made of the window's current archive meanwhile.
        const std::string name = archive->get("DisplayName").asText();
        F_Transfer->setCurrentArchive(name);
        F_Transfer->aktNachrichten(0);

        // The archive goes in as an object with an empty source name; counter, as filled by the
        // listing, becomes the window's message total.
        if (zt::server::sammleNachrichten(ta.Account, "", MsgList, bccList, true, F_StructOpt->ignoreFlag(), counter,
                                          archive)) {
            F_Transfer->setMessageTotal(static_cast<std::int32_t>(counter));
            uebertrageNachrichten(folder, bccList);
            zt::common::gibMsgListFrei(MsgList);
            zt::common::gibBccListFrei(bccList);
            // The archive counter rises only for an archive whose messages could be listed.
            F_Transfer->aktArchive(F_Transfer->archivesDone() + 1);
            log("Archivierung von "_w + F_Transfer->currentArchive() + " abgeschlossen!"_w);
        } else {
            log("Es konnten keine Nachrichten im Archiv "_w + F_Transfer->currentArchive() + " ermittelt werden!"_w);
        }

        if (F_StructOpt->inclSubs() && !abgebrochen()) {
            // Items are asked by index from 0 to Count - 1; a Count of 3 asks 0, 1 and 2.
            const std::int64_t anzahl = archive->get("Archives").asObject()->get("Count").asInteger();
            for (std::int64_t i = 0; i < anzahl; ++i) {
                try {
                    ObjectPtr sub = archive->get("Archives").asObject()->call("Item", {Value(i)}).asObject();
                    const std::string subName = sub->get("DisplayName").asText();
                    // -1 means too deep, a positive value is the folder to file into, and any
                    // other value, 0 included, counts as a failure to create it.
                    const std::int32_t subOrdner = zt::elo::gibOrdner(ta.EloObjekt, folder, subName);
                    if (subOrdner == ArchivtiefeUeberschritten) {
                        log("Das Archiv "_w + subName + " konnte nicht "_w +
                            "archiviert werden: ELO-Archivtiefe überschritten!"_w);
                    } else if (subOrdner > 0) {
                        F_Transfer->setCurrentArchive(subName);
                        uebertrageArchiv(sub, subOrdner, bccList, counter);
                    } else {
                        log("Das Archiv "_w + subName + " konnte nicht "_w + "archiviert werden: "_w +
                            "Fehler beim Anlegen der Archivstruktur in ELO!"_w);
                    }
                } catch (const automation::Failure&) {
                    // A failing sub-archive is logged and the loop goes on with the next index.
                    log("Fehler beim Zugriff auf Sub-Archive im Archiv "_w + name);
                }
            }
        }
    } catch (const automation::Failure&) {
        // A failure here ends this archive only; in a recursive call the parent's loop carries on
        // with the next sibling.
        log("Es sind Fehler bei der Verarbeitung des Archivs "_w + F_Transfer->currentArchive() + " aufgetreten!"_w);
    }
}

void uebertrageStruktur(zt::common::BccListHead& bccList, std::uint32_t& counter) {
    auto& ta = TimerAttr;
    try {
        // The start-up makes both windows before a structure run; without
        // them there is nothing to show the transfer in.
        if (!F_StructOpt || !F_Transfer)
            throw std::logic_error("Die Fenster der Strukturübernahme fehlen."_w);
        ObjectPtr archiv = ta.Account->call("ArchiveFromID", {Value(ta.exSource)}).asObject();
        // 1 counts the top archive; with sub-archives included, zaehleArchive updates it.
        std::uint32_t anzahl = 1;
        if (F_StructOpt->inclSubs()) zt::server::zaehleArchive(archiv, anzahl);
        F_Transfer->setArchiveTotal(static_cast<std::int32_t>(anzahl));
        F_Transfer->setzeArchiv(archiv->get("DisplayName").asText());
        try {
            ta.EloObjekt->call("BringToFront");
        } catch (const automation::Failure&) {
            // Only a courtesy, so the folder dialog is seen.
        }
        // A negative result is an error, 0 ends the run without a word, a positive one is the
        // target folder.
        const std::int32_t ordner =
            ta.EloObjekt->call("DoSelArcTree", {Value(0), Value("Bitte wählen Sie das Archivziel"_w), Value(1), Value(0)})
                .asInt32();
        ta.exDest = ordner;
        if (ordner < 0) {
            zt::platform::ui().message("Es sind Fehler bei der Auswahl des Archivziels aufgetreten!"_w);
        } else if (ordner > 0) {
            F_Transfer->zeige();
            uebertrageArchiv(archiv, ordner, bccList, counter);
            log(" ");
            log("Vorgang abgeschlossen!"_w);
            F_Transfer->setzeFertig();
            // Waits only while the window is still shown; one closed already returns at once.
            if (F_Transfer->sichtbar()) F_Transfer->warteBisGeschlossen();
        }
    } catch (const automation::Failure&) {
        zt::platform::ui().message("Fehler beim Zugriff auf das Sarvo-Archiv!"_w);
    }
}

}  // namespace zt::engine
