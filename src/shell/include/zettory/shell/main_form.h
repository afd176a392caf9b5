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

// The runs' bound for the timer: it starts only above this interval.
inline constexpr std::uint32_t MindestIntervall = 100000;
// The timer's interval until the start-up gives one.
inline constexpr int EntwurfsIntervall = 600000;

// The engine operations the main form calls; the program uses the engine's
// own, tests put stand-ins in.
struct Engine {
    std::function<void(std::uint32_t nachricht, std::int64_t fenster, std::int64_t wert)> starteProgramm;
    std::function<void()> uebernehmeNachrichten;
    std::function<bool()> uebernahmeLaeuft;

    static Engine echt();
};

class TF_zettory : public QWidget {
    Q_OBJECT
public:
    // Creates the form: its icon, menu and timer, its end of the instance
    // bus, and then runs FormCreate (the start-up). `bus` may be null: the
    // program then runs without hearing other programs.
    TF_zettory(Engine engine, std::unique_ptr<zt::platform::InstanceListener> bus);
    ~TF_zettory() override;

    // The "window handle" the start-up sends with its broadcast: the
    // instance id of this program's end of the bus, 0 without one.
    std::int64_t fensterHandle() const;

    // Handles one instance message, as the bus delivers it.
    void DefaultHandler(const zt::platform::InstanceMessage& nachricht);

    // The menu's handlers, also for tests (the actions call them).
    void TimerTimer();
    void men_TimerClick();
    void men_ExportClick();
    void men_EndeClick();

    QTimer* timer() const { return Timer; }
    QMenu* menu() const { return mnuIconPopup; }
    QSystemTrayIcon* trayIcon() const { return icon_; }

private:
    void baueSteuerelemente();
    void verbinde();
    void FormCreate();
    void FormDestroy();

    // Opens the menu on a press on the icon; in timer mode only.
    void iconGedrueckt(int grund);
    void nimmNachrichtenAn();
    void beendeProgramm();
    // A run asked for from the menu while another one goes on is done once
    // that one has ended; see men_ExportClick.
    void holeNachgeholteUebernahmeNach();

    Engine engine_;
    std::unique_ptr<zt::platform::InstanceListener> bus_;
    QSocketNotifier* busMelder_ = nullptr;

    QTimer* Timer = nullptr;
    QMenu* mnuIconPopup = nullptr;
    QAction* men_Timer = nullptr;
    QAction* men_Export = nullptr;
    QAction* men_Strich = nullptr;
    QAction* men_Ende = nullptr;
    QSystemTrayIcon* icon_ = nullptr;

    bool uebernahmeNachholen_ = false;
};

}  // namespace zt::shell
