#pragma once
// The main form of the main program: a window that is never shown. It owns
// the notification-area icon with its menu, the timer that repeats the
// transfer run in timer mode, and the handling of the instance message by
// which the stop tool or a newly started main program ends a running
// timer-mode instance. Its creation runs the whole start-up.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "zettory/platform/instance.h"
#include "zettory/platform/termination.h"

class QAction;
class QMenu;
class QSocketNotifier;
class QSystemTrayIcon;
class QTimer;

namespace zt::shell {

// The application's title: the caption of plain message boxes (Windows-1252).
std::string anwendungsTitel();
// The main form's caption and the icon's tip (Windows-1252).
std::string hauptfensterTitel();
// The name of the instance message all programs register.
inline constexpr const char* BroadcastName = "zettory broadcast message";

// The instance message's number in this program; registered once at start.
std::uint32_t BroadcastMsg();

// Whether the instance message from `absender` ends the timer-mode program
// whose handle is `eigen`: the stop tool sends 0, and a program started
// after this one has the larger handle. So a new start ends the program that
// runs, and of two started at the same moment the later one survives; a
// program never ends on its own broadcast nor on that of an older one.
bool stopptDiesesProgramm(std::uint64_t absender, std::uint64_t eigen);

// The runs' bound for the timer: it starts only above this interval.
inline constexpr std::uint32_t MindestIntervall = 100000;
// How often a program without a notification area looks for one, in
// milliseconds; also the time from the program's start that a desktop that
// is still starting (the program in its autostart) has to bring one up
// before the user is told.
inline constexpr int InfobereichPruefung = 10000;
// The timer's interval until the start-up gives one.
inline constexpr int EntwurfsIntervall = 600000;

// The engine operations the main form calls; the program uses the engine's
// own, tests put stand-ins in.
struct Engine {
    std::function<void(std::uint32_t nachricht, std::int64_t fenster, std::int64_t wert)> starteProgramm;
    std::function<void()> uebernehmeNachrichten;
    std::function<bool()> uebernahmeLaeuft;
    // Whether the command line asks for timer mode; known before the
    // start-up reads it. Without one: no.
    std::function<bool()> timerModusVerlangt;

    static Engine echt();
};

// What the program hears from outside: the stop message of other programs
// (the bus) and the system's request to end (the signals). Either may be
// missing; the program then runs without it.
struct Anschluesse {
    std::unique_ptr<zt::platform::InstanceListener> bus;
    // Why the bus could not be opened (Windows-1252); told to the user in
    // timer mode. Empty when there was no failure (a form without a bus).
    std::string busFehler;
    // Shared: the program keeps them beyond the form, to its exit.
    std::shared_ptr<zt::platform::TerminationSignals> signale;
    // Whether the desktop has a notification area for the icon now. Without
    // it the form takes one to be there.
    std::function<bool()> infobereichDa;

    // Opens both and asks Qt for the notification area, as the program does
    // at its start.
    static Anschluesse oeffne();
};

// The text that tells the user in timer mode that the program cannot hear
// the stop message, with the reason (Windows-1252).
std::string keinBusMeldung(const std::string& grund);
// The text that tells the user in timer mode that the program runs without
// its icon and how it is ended (Windows-1252).
std::string keinInfobereichMeldung();

class TF_zettory : public QWidget {
    Q_OBJECT
public:
    // Creates the form: its icon, menu and timer, its ears, and then runs
    // FormCreate (the start-up).
    TF_zettory(Engine engine, Anschluesse anschluesse);
    ~TF_zettory() override;

    // The "window handle" the start-up sends with its broadcast: the
    // instance id of this program's end of the bus, 0 without one.
    std::int64_t fensterHandle() const;

    // Handles one instance message, as the bus delivers it.
    void DefaultHandler(const zt::platform::InstanceMessage& nachricht);

    // Looks for the notification area while the icon has none (every
    // InfobereichPruefung milliseconds): shows the icon once there is one;
    // until then, in timer mode, tells the user once, between runs.
    void pruefeInfobereich();

    // The menu's handlers, also for tests (the actions call them).
    void TimerTimer();
    void men_TimerClick();
    void men_ExportClick();
    void men_EndeClick();

    QTimer* timer() const { return Timer; }
    QMenu* menu() const { return mnuIconPopup; }
    QSystemTrayIcon* trayIcon() const { return icon_; }
    QTimer* infobereichUhr() const { return infobereichUhr_; }
    // The menu the tray host shows itself (a right click); timer mode only.
    QMenu* trayMenu() const { return mnuTrayMenue; }

private:
    void baueSteuerelemente();
    void verbinde();
    void FormCreate();
    void FormDestroy();
    // The icon goes into the notification area, or the program watches
    // for one to come, from its start for as long as it stays.
    bool infobereichDa() const;
    void zeigeSymbol();
    void beobachteInfobereich();
    void sageOhneInfobereich();

    // Opens the menu on a press on the icon; in timer mode only.
    void iconGedrueckt(int grund);
    void nimmNachrichtenAn();
    void nimmSignalAn();
    void beendeProgramm();
    // Runs one transfer run; a failure is shown and does not leave the
    // caller, who must put the timer right whatever the run did.
    void uebernimm();
    // A run asked for from the menu while another one goes on is done once
    // that one has ended; see men_ExportClick.
    void holeNachgeholteUebernahmeNach();

    Engine engine_;
    std::unique_ptr<zt::platform::InstanceListener> bus_;
    std::string busFehler_;
    std::shared_ptr<zt::platform::TerminationSignals> signale_;
    QSocketNotifier* busMelder_ = nullptr;
    // Calls the bus again when a peer that said too little runs out of time.
    QSocketNotifier* signalMelder_ = nullptr;
    bool timerModus_ = false;
    std::function<bool()> infobereichDa_;
    QTimer* infobereichUhr_ = nullptr;
    bool ohneInfobereichGesagt_ = false;

    QTimer* Timer = nullptr;
    QMenu* mnuIconPopup = nullptr;
    QAction* men_Timer = nullptr;
    QAction* men_Export = nullptr;
    QAction* men_Strich = nullptr;
    QAction* men_Ende = nullptr;
    QMenu* mnuTrayMenue = nullptr;
    QSystemTrayIcon* icon_ = nullptr;

    bool uebernahmeNachholen_ = false;
    bool startLaeuft_ = false;
    // "Timer &starten" was chosen during a run of "&Nachrichten jetzt
    // übernehmen"; the timer then runs on after it.
    bool timerGestartetImLauf_ = false;
};

}  // namespace zt::shell
