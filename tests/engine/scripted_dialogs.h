#pragma once
// The engine's dialogs for its tests: they answer from a script and record
// what they were shown, instead of the Qt forms the main program installs.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zettory/engine/dialogs.h"

namespace zt::engine {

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
