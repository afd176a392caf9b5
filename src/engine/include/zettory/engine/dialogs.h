#pragma once
// The three windows through which the engine talks to the user while it
// files: the filing-options dialog of the interactive single-message mode,
// and the options and progress windows of the structure transfer. The engine
// holds no Qt: it sees these plain ports, the main program installs the Qt
// forms (zt::shell::QtDialoge), and the engine's tests install
// ScriptedDialoge, which answers from a script and records what it was shown.
//
// All texts are Windows-1252, as everywhere in the engine. Everything runs on
// the GUI thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// ---------------------------------------------------------------- scripted

// The options window for tests: the answers come from the ScriptedDialoge
// that created it.
class ScriptedStrukturOptionen : public StrukturOptionenFenster {
public:
    void setInclSubs(bool wert) override { optionen_.inclSubs = wert; }
    void setUseRules(bool wert) override { optionen_.useRules = wert; }
    void setIgnoreFlag(bool wert) override { optionen_.ignoreFlag = wert; }
    bool inclSubs() const override { return optionen_.inclSubs; }
    bool useRules() const override { return optionen_.useRules; }
    bool ignoreFlag() const override { return optionen_.ignoreFlag; }
    ModalErgebnis zeigeModal() override;

    // The presets shown, one entry per zeigeModal.
    const std::vector<StrukturOptionen>& gezeigt() const { return gezeigt_; }

private:
    friend class ScriptedDialoge;
    struct Antwort {
        ModalErgebnis ergebnis;
        std::optional<StrukturOptionen> eingabe;
    };
    std::function<Antwort()> naechsteAntwort_;
    StrukturOptionen optionen_;
    std::vector<StrukturOptionen> gezeigt_;
};

// The progress window for tests: counts as the real one does (with the same
// Fortschrittszaehlung) and records the lines and the caption; the user's
// close is simulated by benutzerSchliesst().
class ScriptedFortschritt : public FortschrittsFenster {
public:
    void setCurrentArchive(std::string name) override { zaehlung_.currentArchive = std::move(name); }
    const std::string& currentArchive() const override { return zaehlung_.currentArchive; }
    void setArchiveTotal(std::int32_t n) override { zaehlung_.archiveTotal = n; }
    std::int32_t archiveTotal() const override { return zaehlung_.archiveTotal; }
    void setMessageTotal(std::int32_t n) override { zaehlung_.messageTotal = n; }
    std::int32_t messageTotal() const override { return zaehlung_.messageTotal; }
    std::int32_t archivesDone() const override { return zaehlung_.archivesDone; }
    std::int32_t messagesDone() const override { return zaehlung_.messagesDone; }
    bool done() const override { return zaehlung_.fertig; }

    void setzeArchiv(std::string_view name) override { caption_ = zaehlung_.beginneArchiv(name); }
    void aktArchive(std::int32_t n) override;
    void aktNachrichten(std::int32_t n) override;
    void setzeFertig() override { zaehlung_.fertig = true; }
    void schreibeLog(std::string_view zeile) override;

    void zeige() override;
    bool sichtbar() const override { return sichtbar_; }
    // Simulates the user closing the window once (benutzerSchliesst); a
    // window that is then still open is closed anyway, so a test whose
    // script says "&Nein" cannot hang.
    void warteBisGeschlossen() override;

    // The user presses "&Abbrechen" or the close box: unless done is set,
    // zt::platform::ui().confirmYesNo(abbruchFrage()) decides; done := whether
    // the window may close; a window that may close is hidden.
    void benutzerSchliesst();
    // Called at the end of every aktNachrichten, so a test can act "while"
    // the transfer runs (for instance close the window after the k-th message).
    std::function<void(ScriptedFortschritt&)> nachAktNachrichten;

    const std::string& caption() const { return caption_; }
    const std::vector<std::string>& log() const { return log_; }
    const std::string& archivLabel() const { return archivLabel_; }
    const std::string& nachrichtenLabel() const { return nachrichtenLabel_; }
    std::int32_t archivBalken() const { return archivBalken_; }
    std::int32_t nachrichtenBalken() const { return nachrichtenBalken_; }
    int malGezeigt() const { return malGezeigt_; }

private:
    Fortschrittszaehlung zaehlung_;
    bool sichtbar_ = false;
    int malGezeigt_ = 0;
    std::string caption_ = fortschrittsTitel();
    std::string archivLabel_ = Fortschrittszaehlung::ersteArchivZeile();
    std::string nachrichtenLabel_ = Fortschrittszaehlung::ersteNachrichtenZeile();
    std::int32_t archivBalken_ = 0;
    std::int32_t nachrichtenBalken_ = 0;
    std::vector<std::string> log_;
};

// Answers from a script, in order, and records what it was shown. When a
// script runs out, the answer is Ok with the values as shown (the request's
// rec; the presets), as RecordingUi answers OK.
class ScriptedDialoge : public Dialoge {
public:
    // One answer of the filing-options dialog: how it is closed and, when
    // given, the settings the user leaves in it (else the request's rec
    // comes back as it was; the script does not mimic the dialog's own
    // adjustments).
    struct OptionenSkript {
        ModalErgebnis ergebnis = ModalErgebnis::Ok;
        std::optional<zt::common::TExportRec> rec;
    };
    // One answer of the structure options: how the window is closed and,
    // when given, the boxes' states at that moment (kept only on Ok).
    struct StrukturSkript {
        ModalErgebnis ergebnis = ModalErgebnis::Ok;
        std::optional<StrukturOptionen> eingabe;
    };

    std::deque<OptionenSkript> optionenAntworten;
    std::deque<StrukturSkript> strukturAntworten;

    ScriptedDialoge() = default;
    ScriptedDialoge(const ScriptedDialoge&) = delete;
    ScriptedDialoge& operator=(const ScriptedDialoge&) = delete;
    // Windows that outlive it answer Ok with the presets from then on.
    ~ScriptedDialoge() override;

    OptionenAntwort zeigeOptionen(const OptionenAnfrage& anfrage) override;
    std::shared_ptr<StrukturOptionenFenster> erzeugeStrukturOptionen() override;
    std::shared_ptr<FortschrittsFenster> erzeugeFortschritt() override;

    // Every filing-options request, in order.
    const std::vector<OptionenAnfrage>& optionenAnfragen() const { return optionenAnfragen_; }
    // The windows created, in order; they stay readable after the engine
    // freed its own references.
    const std::vector<std::shared_ptr<ScriptedStrukturOptionen>>& strukturFenster() const {
        return strukturFenster_;
    }
    const std::vector<std::shared_ptr<ScriptedFortschritt>>& fortschrittsFenster() const {
        return fortschrittsFenster_;
    }

private:
    std::vector<OptionenAnfrage> optionenAnfragen_;
    std::vector<std::shared_ptr<ScriptedStrukturOptionen>> strukturFenster_;
    std::vector<std::shared_ptr<ScriptedFortschritt>> fortschrittsFenster_;
};

}  // namespace zt::engine
