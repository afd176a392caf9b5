#include "zettory/shell/main_form.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>

#include "zettory/engine/command_line.h"
#include "zettory/engine/startup.h"
#include "zettory/engine/state.h"
#include "zettory/engine/transfer_run.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/handler_guard.h"
#include "zettory/gui/program_icon.h"
#include "zettory/gui/widget_text.h"

namespace zt::shell {

using zt::gui::alsQString;
using zt::gui::imHandler;

using namespace zt::text::literals;
namespace engine = zt::engine;

namespace {

const QString TimerStoppen = QStringLiteral("Timer &stoppen");
const QString TimerStarten = QStringLiteral("Timer &starten");

}  // namespace

std::string anwendungsTitel() { return ">zettory< for SarvoSoftware"_w; }

std::string hauptfensterTitel() { return "zettory - professionelles Kommunikationsmanagement"_w; }

std::uint32_t BroadcastMsg() {
    static const std::uint32_t nummer = zt::platform::registerWindowMessage(BroadcastName);
    return nummer;
}

Engine Engine::echt() {
    return Engine{engine::starteProgramm, engine::uebernehmeNachrichten, engine::uebernahmeLaeuft,
                  engine::verlangtTimerModus};
}

Anschluesse Anschluesse::oeffne() {
    Anschluesse a;
    // The signals first: whoever sees the program on the bus may already
    // send it one, and it must then end in its own steps, not at once.
    try {
        a.signale = std::make_unique<zt::platform::TerminationSignals>();
    } catch (const std::runtime_error&) {
        // The signals then end the program at once, as they do any program.
    }
    try {
        a.bus = std::make_unique<zt::platform::InstanceListener>();
    } catch (const std::runtime_error& e) {
        a.busFehler = *e.what() ? e.what() : "Der Nachrichtenanschluss kann nicht angelegt werden."_w;
    }
    a.infobereichDa = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    return a;
}

bool stopptDiesesProgramm(std::uint64_t absender, std::uint64_t eigen) { return absender == 0 || absender > eigen; }

std::string keinBusMeldung(const std::string& grund) {
    return "Die Aufforderung zum Beenden kann nicht empfangen werden: ztend und ein neuer Start mit /T "
           "beenden dieses Programm nicht, und es kann neben einem anderen laufen.\n\r"_w +
           grund;
}

std::string keinInfobereichMeldung() {
    return "Der Desktop hat keinen Benachrichtigungsbereich: zettory läuft ohne Symbol und Menü weiter und "
           "überträgt wie eingestellt.\n\rZum Beenden geben Sie den Befehl ztend ein."_w;
}

TF_zettory::TF_zettory(Engine engine, Anschluesse anschluesse)
    : engine_(std::move(engine)),
      bus_(std::move(anschluesse.bus)),
      busFehler_(std::move(anschluesse.busFehler)),
      signale_(std::move(anschluesse.signale)),
      infobereichDa_(std::move(anschluesse.infobereichDa)) {
    timerModus_ = engine_.timerModusVerlangt && engine_.timerModusVerlangt();
    // A stop must end the program also while its thread is held up in a call
    // that never returns: the bus's own thread sees it arrive and starts the
    // end watchdog, which ends the program if it does not end in time.
    if (bus_ && timerModus_) {
        bus_->onArrival([eigen = bus_->id()](std::string_view name, std::uint64_t absender) {
            if (name == BroadcastName && stopptDiesesProgramm(absender, eigen)) zt::platform::EndWatchdog::arm();
        });
    }
    baueSteuerelemente();
    verbinde();
    FormCreate();
    beobachteInfobereich();
}

TF_zettory::~TF_zettory() { FormDestroy(); }

void TF_zettory::baueSteuerelemente() {
    setObjectName(QStringLiteral("F_zettory"));
    setWindowTitle(alsQString(hauptfensterTitel()));

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // Intervals of minutes: a coarse timer could be late by seconds.
    Timer->setTimerType(Qt::PreciseTimer);
    Timer->setInterval(EntwurfsIntervall);

    mnuIconPopup = new QMenu(this);
    mnuIconPopup->setObjectName(QStringLiteral("mnuIconPopup"));
    men_Timer = mnuIconPopup->addAction(TimerStoppen);
    men_Timer->setObjectName(QStringLiteral("men_Timer"));
    men_Export = mnuIconPopup->addAction(alsQString("&Nachrichten jetzt übernehmen"_w));
    men_Export->setObjectName(QStringLiteral("men_Export"));
    men_Strich = mnuIconPopup->addSeparator();
    men_Strich->setObjectName(QStringLiteral("men_Strich"));
    men_Ende = mnuIconPopup->addAction(QStringLiteral("Be&enden"));
    men_Ende->setObjectName(QStringLiteral("men_Ende"));

    icon_ = new QSystemTrayIcon(this);
    icon_->setObjectName(QStringLiteral("IconData"));
    icon_->setIcon(zt::gui::programmSymbol());
    icon_->setToolTip(alsQString(hauptfensterTitel()));

    // The same entries once more, for the tray host to show itself on a
    // right click: a host of status-notifier items shows only a menu it was
    // given (else its own), and an XEmbed tray opens the given one on a
    // right press. A menu of its own, so that opening the form's menu by
    // hand never meets a menu that the host has taken over.
    if (timerModus_) {
        mnuTrayMenue = new QMenu(this);
        mnuTrayMenue->setObjectName(QStringLiteral("mnuTrayMenue"));
        mnuTrayMenue->addActions(mnuIconPopup->actions());
        icon_->setContextMenu(mnuTrayMenue);
    }

    if (bus_) {
        busMelder_ = new QSocketNotifier(bus_->fileDescriptor(), QSocketNotifier::Read, this);
        busMelder_->setObjectName(QStringLiteral("BusMelder"));
    }
    if (signale_) signalMelder_ = new QSocketNotifier(signale_->fileDescriptor(), QSocketNotifier::Read, this);

    infobereichUhr_ = new QTimer(this);
    infobereichUhr_->setObjectName(QStringLiteral("InfobereichUhr"));
    // The desktop is given its full time: a coarse timer may come a
    // twentieth of its interval early.
    infobereichUhr_->setTimerType(Qt::PreciseTimer);
    infobereichUhr_->setInterval(InfobereichPruefung);
}

void TF_zettory::verbinde() {
    connect(Timer, &QTimer::timeout, this, [this] { imHandler([this] { TimerTimer(); }); });
    connect(men_Timer, &QAction::triggered, this, [this] { imHandler([this] { men_TimerClick(); }); });
    connect(men_Export, &QAction::triggered, this, [this] { imHandler([this] { men_ExportClick(); }); });
    connect(men_Ende, &QAction::triggered, this, [this] { imHandler([this] { men_EndeClick(); }); });
    // The menu is opened by hand and not attached to the icon: it belongs to
    // timer mode only, and a tray host would show an attached menu always.
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason grund) { iconGedrueckt(static_cast<int>(grund)); });
    if (busMelder_) {
        connect(busMelder_, &QSocketNotifier::activated, this, [this] { imHandler([this] { nimmNachrichtenAn(); }); });
    }
    if (signalMelder_)
        connect(signalMelder_, &QSocketNotifier::activated, this, [this] { imHandler([this] { nimmSignalAn(); }); });
    connect(infobereichUhr_, &QTimer::timeout, this, [this] { imHandler([this] { pruefeInfobereich(); }); });
}

void TF_zettory::FormCreate() {
    // Without a notification area (no tray host) the program still runs its
    // start-up and timer; the icon comes when the area does. The watch for
    // it counts from the start, not from the end of the start-up, whose
    // first run may take long.
    zeigeSymbol();
    if (!icon_->isVisible()) infobereichUhr_->start();

    // Two timer programs could otherwise run side by side unseen.
    if (timerModus_ && !bus_ && !busFehler_.empty()) zt::platform::ui().message(keinBusMeldung(busFehler_));
    // Told to end already (a signal while that box was open).
    if (zt::platform::ui().endRequested()) return;

    bool gescheitert = true;
    startLaeuft_ = true;
    imHandler([this, &gescheitert] {
        engine_.starteProgramm(BroadcastMsg(), fensterHandle(), y());
        gescheitert = false;
    });
    startLaeuft_ = false;
    if (gescheitert) {
        // The failure has been shown. A timer-mode program stays, with its
        // menu and its ear for the stop message; any other would be left
        // with nothing that could end it, so it ends.
        if (!engine::TimerMode) {
            zt::platform::ui().requestEnd();
            return;
        }
        // A start-up that failed in its first run had read its interval: the
        // timer runs on as after any failed run, so an unattended program
        // does not silently stop filing. Without an interval it waits for
        // the menu.
        if (engine::TimerInterval <= MindestIntervall || engine::StopFlag) return;
    }
    if (engine::TimerInterval > MindestIntervall) {
        Timer->setInterval(static_cast<int>(std::min<std::uint32_t>(engine::TimerInterval, INT_MAX)));
        Timer->start();
        holeNachgeholteUebernahmeNach();
    } else {
        zt::platform::ui().requestEnd();
    }
}

bool TF_zettory::infobereichDa() const { return !infobereichDa_ || infobereichDa_(); }

void TF_zettory::zeigeSymbol() {
    if (infobereichDa()) icon_->show();
}

void TF_zettory::beobachteInfobereich() {
    // Only a program that stays needs its icon later.
    if (icon_->isVisible() || zt::platform::ui().endRequested()) infobereichUhr_->stop();
}

void TF_zettory::pruefeInfobereich() {
    if (infobereichDa()) {
        infobereichUhr_->stop();
        // Qt hands the icon to the notification area as it is shown; shown
        // while there was none, it would have stayed out of sight.
        icon_->show();
        return;
    }
    // A program that nobody can see must say how it is ended; once, in
    // timer mode. From a call of its own: Qt does not call the watch again
    // while this call runs, and the watch must go on while the box is open.
    if (ohneInfobereichGesagt_ || !(timerModus_ || engine::TimerMode)) return;
    ohneInfobereichGesagt_ = true;
    QTimer::singleShot(0, this, [this] { imHandler([this] { sageOhneInfobereich(); }); });
}

void TF_zettory::sageOhneInfobereich() {
    if (zt::platform::ui().endRequested() || icon_->isVisible()) return;
    // Not in the middle of a run, which the box would hold up; the watch's
    // next look tries again.
    if (startLaeuft_ || engine_.uebernahmeLaeuft()) {
        ohneInfobereichGesagt_ = false;
        return;
    }
    zt::platform::ui().message(keinInfobereichMeldung());
}

void TF_zettory::FormDestroy() {
    if (icon_) icon_->hide();
    // Their descriptors close with the members, before the form's children go.
    delete busMelder_;
    busMelder_ = nullptr;
    delete signalMelder_;
    signalMelder_ = nullptr;
}

std::int64_t TF_zettory::fensterHandle() const { return bus_ ? static_cast<std::int64_t>(bus_->id()) : 0; }

void TF_zettory::iconGedrueckt(int grund) {
    const auto g = static_cast<QSystemTrayIcon::ActivationReason>(grund);
    if (!engine::TimerMode && !timerModus_) return;
    // A right click on an XEmbed tray has opened the host's menu already;
    // a host that was given no menu, or does not show menus, asks us.
    if (g == QSystemTrayIcon::Context && mnuTrayMenue && mnuTrayMenue->isVisible()) return;
    if (g == QSystemTrayIcon::Trigger || g == QSystemTrayIcon::Context) mnuIconPopup->popup(QCursor::pos());
}

void TF_zettory::nimmNachrichtenAn() {
    // A peer that has said only part of its frame is given up on by the
    // listener's own thread.
    bus_->poll([this](const zt::platform::InstanceMessage& m) { DefaultHandler(m); });
}

void TF_zettory::nimmSignalAn() {
    // Ends as "Be&enden" does: after the message being filed, in every mode.
    if (signale_->take()) men_EndeClick();
}

void TF_zettory::DefaultHandler(const zt::platform::InstanceMessage& nachricht) {
    if (nachricht.message != BroadcastMsg() || nachricht.message == 0) return;
    // Our own broadcast at start carries our own handle; the stop tool's
    // carries 0, another instance's its own.
    if (engine::TimerMode && stopptDiesesProgramm(nachricht.wParam, static_cast<std::uint64_t>(fensterHandle())))
        beendeProgramm();
}

void TF_zettory::beendeProgramm() {
    engine::StopFlag = true;
    zt::platform::ui().requestEnd();
}

void TF_zettory::uebernimm() {
    imHandler([this] { engine_.uebernehmeNachrichten(); });
}

void TF_zettory::TimerTimer() {
    Timer->stop();
    // A tick during a run (the timer was started again from the menu while
    // the run went on) does nothing: the engine refuses a second run, and
    // the timer goes on as usual. A run that failed has been shown; the
    // timer goes on all the same, or the program would stop filing without
    // a word while its menu still offers "Timer &stoppen".
    uebernimm();
    if (!engine::StopFlag) Timer->start();
    holeNachgeholteUebernahmeNach();
}

void TF_zettory::men_TimerClick() {
    if (men_Timer->text() == TimerStoppen) {
        Timer->stop();
        engine::StopFlag = true;
        men_Timer->setText(TimerStarten);
        timerGestartetImLauf_ = false;
    } else {
        // An enabled timer is left to run its interval out.
        if (!Timer->isActive()) Timer->start();
        engine::StopFlag = false;
        men_Timer->setText(TimerStoppen);
        timerGestartetImLauf_ = true;
    }
}

void TF_zettory::men_ExportClick() {
    // The run in progress serves one run context and one message list, so
    // runs never nest; and before the start-up is done there is no run
    // context to work on. The user asked for a run now: it is made as soon
    // as the run in progress (or the start-up) has ended, as if chosen then.
    if (engine_.uebernahmeLaeuft() || startLaeuft_) {
        uebernahmeNachholen_ = true;
        return;
    }
    const bool warAn = Timer->isActive();
    Timer->stop();
    engine::StopFlag = false;
    timerGestartetImLauf_ = false;
    uebernimm();
    // The timer as it was before the run; but a "Timer &starten" chosen
    // during the run holds, or the menu would offer "Timer &stoppen" for a
    // timer that no longer runs.
    if (warAn || timerGestartetImLauf_) {
        if (!Timer->isActive()) Timer->start();
    } else {
        Timer->stop();
    }
    timerGestartetImLauf_ = false;
    holeNachgeholteUebernahmeNach();
}

void TF_zettory::men_EndeClick() {
    Timer->stop();
    engine::StopFlag = true;
    zt::platform::ui().requestEnd();
}

void TF_zettory::holeNachgeholteUebernahmeNach() {
    if (!uebernahmeNachholen_) return;
    uebernahmeNachholen_ = false;
    // A program that is ending makes no further run.
    if (zt::platform::ui().endRequested()) return;
    QTimer::singleShot(0, this, [this] { imHandler([this] { men_ExportClick(); }); });
}

}  // namespace zt::shell
