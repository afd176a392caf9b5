#pragma once
// The three windows through which the engine talks to the user while it
// files: the filing-options dialog of the interactive single-message mode,
// and the options and progress windows of the structure transfer. The engine
// holds no Qt: it sees these plain ports, the main program installs the Qt
// forms (zt::shell::QtDialoge), and the engine's tests a scripted double.
//
// All texts are Windows-1252, as everywhere in the engine. Everything runs on
// the GUI thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "zettory/common/types.h"

namespace zt::engine {

// How a modal window was closed.
//   Ok     the "&OK" button or Enter
//   Abort  the "&Abbrechen" button (in the filing options also Escape)
//   Cancel the window's close box (the filing functions take it like Ok)
enum class ModalErgebnis { Ok, Abort, Cancel };

// ---------------------------------------------------------------- filing options

// The caption every filing function gives the filing-options dialog.
std::string optionenTitel();

// What a filing function hands to the filing-options dialog: the message
// type's working settings and what does not apply to this message.
struct OptionenAnfrage {
    std::string caption = optionenTitel();
    std::uint32_t attCount = 0;      // the message's attachments
    zt::common::TExportRec rec;      // the working settings, all fields
    bool fixedTarget = false;        // the target is the folder selected in ELO (-3)
    // The caller disables the controls that do not apply and clears the
    // matching fields of rec itself; the dialog shows rec's value in a
    // disabled control and hands it back unchanged.
    bool htmlEnabled = true;         // CBHtml
    bool memoEnabled = true;         // CBMemo
    // CBStamp: the attachment mode decides afresh whether it is enabled, so
    // the caller only unticks it (withStamp false). A caller that disables
    // it (the media types) sets this false; the mode's rule still applies.
    bool stampEnabled = true;
};

// What the dialog hands back. rec holds the controls' values on every way
// of closing; on Abort the filing function skips the message and ignores it.
struct OptionenAntwort {
    ModalErgebnis ergebnis = ModalErgebnis::Ok;
    zt::common::TExportRec rec;
};

// ---------------------------------------------------------------- structure options

// The three options of a structure transfer (registry key "structure").
struct StrukturOptionen {
    bool inclSubs = true;     // transfer the sub-archives too, recursively
    bool useRules = true;     // apply the filing rules to each message
    bool ignoreFlag = false;  // also list messages already marked archived

    friend bool operator==(const StrukturOptionen&, const StrukturOptionen&) = default;
};

// The options window. Its fields keep the presets until the user confirms
// with "&OK"; every other way of closing leaves them at the presets.
class StrukturOptionenFenster {
public:
    virtual ~StrukturOptionenFenster() = default;
    virtual void setInclSubs(bool wert) = 0;
    virtual void setUseRules(bool wert) = 0;
    virtual void setIgnoreFlag(bool wert) = 0;
    virtual bool inclSubs() const = 0;
    virtual bool useRules() const = 0;
    virtual bool ignoreFlag() const = 0;
    // Shows the window modally; the transfer starts only on Ok.
    virtual ModalErgebnis zeigeModal() = 0;

    StrukturOptionen optionen() const { return {inclSubs(), useRules(), ignoreFlag()}; }
};

// ---------------------------------------------------------------- progress

// The progress window of the structure transfer. The engine writes
// currentArchive, archiveTotal and messageTotal directly and reads the
// counters and done; the window raises a total that is smaller than its
// counter itself.
class FortschrittsFenster {
public:
    virtual ~FortschrittsFenster() = default;

    // The archive whose messages are being transferred (display name).
    virtual void setCurrentArchive(std::string name) = 0;
    virtual const std::string& currentArchive() const = 0;
    virtual void setArchiveTotal(std::int32_t n) = 0;
    virtual std::int32_t archiveTotal() const = 0;
    virtual void setMessageTotal(std::int32_t n) = 0;
    virtual std::int32_t messageTotal() const = 0;
    virtual std::int32_t archivesDone() const = 0;
    virtual std::int32_t messagesDone() const = 0;
    // The transfer is finished, or the user confirmed the abort. The engine
    // files no further message once it is set.
    virtual bool done() const = 0;

    // The archive whose structure is transferred; shown in the caption
    // "Übernahme des Archivs <name>".
    virtual void setzeArchiv(std::string_view name) = 0;
    // n archives processed: "n von <total> Archiven verarbeitet" and the bar.
    virtual void aktArchive(std::int32_t n) = 0;
    // n messages of currentArchive processed:
    // "n von <total> Nachrichten aus Archiv <currentArchive> verarbeitet".
    virtual void aktNachrichten(std::int32_t n) = 0;
    // The transfer is over: from now on the window closes without a question.
    virtual void setzeFertig() = 0;
    // Appends a line to the log; an empty line is dropped, " " is kept.
    virtual void schreibeLog(std::string_view zeile) = 0;

    // Shows the window without making it modal; the engine goes on working
    // and lets pending input be handled after each message
    // (zt::platform::ui().processMessages()), which is when the user's
    // "&Abbrechen" or close box takes effect.
    virtual void zeige() = 0;
    virtual bool sichtbar() const = 0;
    // The engine's wait at the end of the transfer: handles the user's input
    // until the window is no longer visible (the user closed it).
    virtual void warteBisGeschlossen() = 0;
};

// The bar of a progress: n of total in percent, rounded to the nearest
// integer with an exact half going to the even neighbour (12.5 -> 12,
// 37.5 -> 38); 0 when total is 0.
std::int32_t fortschrittInProzent(std::int32_t n, std::int32_t total);
// The two counting lines; total is the value before it is raised.
std::string archivZeile(std::int32_t n, std::int32_t total);
std::string nachrichtenZeile(std::int32_t n, std::int32_t total, std::string_view archiv);
// The progress window's caption before setzeArchiv; setzeArchiv appends
// " " and the name.
std::string fortschrittsTitel();
// The question asked when the user closes the progress window early.
std::string abbruchFrage();

// The counting every form of the progress window shares: the counters the
// engine reads and writes, the caption, the lines and bars of a count, and
// the question on an early close. The window shows what it hands back.
struct Fortschrittszaehlung {
    // What a count shows: its line (the total as it was) and its bar.
    struct Stand {
        std::string zeile;
        std::int32_t prozent = 0;
    };

    std::string topArchiveName;  // Windows-1252 names
    std::string currentArchive;
    std::int32_t archiveTotal = 0;
    std::int32_t archivesDone = 0;
    std::int32_t messageTotal = 0;
    std::int32_t messagesDone = 0;
    // The transfer is finished, or the user confirmed the abort.
    bool fertig = false;

    // The lines before the first count.
    static std::string ersteArchivZeile();
    static std::string ersteNachrichtenZeile();

    // Takes the archive whose structure is transferred; the caption to show.
    std::string beginneArchiv(std::string_view name);
    // n archives, or n messages of currentArchive, processed; a total smaller
    // than its counter is raised after the line was made.
    Stand zaehleArchive(std::int32_t n);
    Stand zaehleNachrichten(std::int32_t n);
    // The user closes the window: unless the transfer is over,
    // zt::platform::ui().confirmYesNo(abbruchFrage()) decides. fertig takes
    // the answer, which says whether the window may close.
    bool darfSchliessen();
};

// ---------------------------------------------------------------- the port

class Dialoge {
public:
    virtual ~Dialoge() = default;
    // Shows the filing-options dialog modally for one message. Its help
    // menu (the version box, the help file) is the dialog's own business.
    virtual OptionenAntwort zeigeOptionen(const OptionenAnfrage& anfrage) = 0;
    // New windows of the structure transfer, with their initial state:
    // options on their defaults, progress empty, counters 0, done false,
    // not visible.
    virtual std::shared_ptr<StrukturOptionenFenster> erzeugeStrukturOptionen() = 0;
    virtual std::shared_ptr<FortschrittsFenster> erzeugeFortschritt() = 0;
};

// The dialogs the engine shows. A program installs its own at start; until
// then (and after setzeDialoge(nullptr)) there are none, and dialoge()
// throws std::logic_error.
Dialoge& dialoge();
void setzeDialoge(std::shared_ptr<Dialoge> dialoge);

// The two windows of the structure transfer while the structure mode runs:
// the start-up creates them (through dialoge()) and frees them when the
// transfer is over; the transfer and the filing functions read and write
// them in between. Empty outside the structure mode.
extern std::shared_ptr<StrukturOptionenFenster> F_StructOpt;
extern std::shared_ptr<FortschrittsFenster> F_Transfer;

}  // namespace zt::engine
