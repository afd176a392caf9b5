// The hidden main form: what its creation does with the start-up's result,
// the tray menu, the timer, the stop message from other programs, and a
// desktop without a notification area.
#include "zettory/shell/main_form.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <climits>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>
#include <gtest/gtest.h>

#include "zettory/engine/state.h"
#include "zettory/platform/instance.h"
#include "zettory/platform/termination.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/widget_text.h"
#include "zettory/test/recording_ui.h"
#include "zettory/test/scratch.h"

using namespace zt::text::literals;
namespace engine = zt::engine;
using zt::platform::InstanceMessage;
using zt::shell::TF_zettory;

namespace {

// The engine as the form sees it: a start-up that sets the mode and the
// interval, and runs that refuse to nest as the real ones do. `waehrendLauf`
// acts "between two messages" of a run, as the user does through the pump.
struct FakeEngine {
    bool timerMode = true;
    std::uint32_t intervall = 600000;
    std::function<void()> beimStart;
    std::function<void()> waehrendLauf;
    int laeufe = 0;
    int verweigert = 0;
    bool laeuft = false;
    std::vector<bool> stopFlagBeimStart;
    std::vector<std::int64_t> startFenster;

    zt::shell::Engine engine() {
        zt::shell::Engine e;
        e.starteProgramm = [this](std::uint32_t, std::int64_t fenster, std::int64_t) {
            startFenster.push_back(fenster);
            engine::TimerMode = timerMode;
            if (beimStart) beimStart();
            if (timerMode) engine::TimerInterval = intervall;
        };
        e.uebernehmeNachrichten = [this] {
            if (laeuft) {
                ++verweigert;
                return;
            }
            laeuft = true;
            ++laeufe;
            stopFlagBeimStart.push_back(engine::StopFlag);
            if (waehrendLauf) {
                auto aktion = std::move(waehrendLauf);
                aktion();
            }
            laeuft = false;
        };
        e.uebernahmeLaeuft = [this] { return laeuft; };
        e.timerModusVerlangt = [this] { return timerMode; };
        return e;
    }
};

class MainForm : public zt::test::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        frisch();
    }
    void TearDown() override {
        form.reset();
        zt::platform::setUi(nullptr);
        engine::TimerMode = false;
        engine::StopFlag = false;
        engine::TimerInterval = 0;
        Scratch::TearDown();
    }
    // A new program: no form, the engine's flags as at process start.
    void frisch() {
        form.reset();
        fake = FakeEngine{};
        engine::TimerMode = false;
        engine::StopFlag = false;
        engine::TimerInterval = 0;
        ui = std::make_shared<zt::platform::RecordingUi>();
        zt::platform::setUi(ui);
    }
    TF_zettory& erzeuge(std::unique_ptr<zt::platform::InstanceListener> bus = nullptr) {
        zt::shell::Anschluesse anschluesse;
        anschluesse.bus = std::move(bus);
        return erzeuge(std::move(anschluesse));
    }
    TF_zettory& erzeuge(zt::shell::Anschluesse anschluesse) {
        form = std::make_unique<TF_zettory>(fake.engine(), std::move(anschluesse));
        return *form;
    }
    // Lets the form handle its events until `genug` holds (or a long time
    // has passed, which the assertions after it then show).
    static void bis(const std::function<bool()>& genug) {
        QElapsedTimer uhr;
        uhr.start();
        while (!genug() && uhr.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Also while the form is still being created (during the start-up).
    static QAction* aktion(const char* name) {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == "F_zettory") return w->findChild<QAction*>(QString::fromLatin1(name));
        return nullptr;
    }
    QString menuText(const char* name) const { return aktion(name)->text(); }
    bool timerAn() const { return form->timer()->isActive(); }

    FakeEngine fake;
    std::shared_ptr<zt::platform::RecordingUi> ui;
    std::unique_ptr<TF_zettory> form;
};

TEST_F(MainForm, TheTimerRunsOnlyInTimerModeAboveTheBound) {
    const struct {
        bool timerMode;
        std::uint32_t intervall;
        bool timer;
    } faelle[] = {
        {true, 100000, false}, {true, 100001, true}, {true, 0, false}, {true, 4000000000u, true}, {false, 0, false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::to_string(f.timerMode) + " " + std::to_string(f.intervall));
        frisch();
        fake.timerMode = f.timerMode;
        fake.intervall = f.intervall;
        erzeuge();
        EXPECT_EQ(timerAn(), f.timer);
        EXPECT_EQ(ui->endRequested(), !f.timer);
        if (f.timer) {
            EXPECT_EQ(form->timer()->interval(), static_cast<int>(std::min<std::uint32_t>(f.intervall, INT_MAX)));
        }
    }
}

TEST_F(MainForm, ShowsTheNamesAndTextsOfTheSystem) {
    erzeuge();
    EXPECT_EQ(form->objectName(), "F_zettory");
    EXPECT_EQ(form->windowTitle(), "zettory - professionelles Kommunikationsmanagement");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->trayIcon()->toolTip(), "zettory - professionelles Kommunikationsmanagement");
    EXPECT_EQ(zt::gui::alsQString(zt::shell::anwendungsTitel()), ">zettory< for SarvoSoftware");
    EXPECT_EQ(menuText("men_Timer"), "Timer &stoppen");
    EXPECT_EQ(menuText("men_Export"), QString::fromUtf8("&Nachrichten jetzt übernehmen"));
    EXPECT_TRUE(aktion("men_Strich")->isSeparator());
    EXPECT_EQ(menuText("men_Ende"), "Be&enden");
    const auto order = form->menu()->actions();
    ASSERT_EQ(order.size(), 4);
    EXPECT_EQ(order[0], aktion("men_Timer"));
    EXPECT_EQ(order[3], aktion("men_Ende"));
    // The start-up got this program's handle on the bus (none here).
    EXPECT_EQ(fake.startFenster, std::vector<std::int64_t>{0});
}

TEST_F(MainForm, TheMenuOpensOnAPressInTimerModeOnly) {
    for (bool timerMode : {false, true}) {
        SCOPED_TRACE(timerMode);
        frisch();
        fake.timerMode = timerMode;
        erzeuge();
        // The tray host gets the menu to show on a right click itself: a
        // host of status-notifier items shows its own menu otherwise.
        QMenu* host = form->trayIcon()->contextMenu();
        ASSERT_EQ(host != nullptr, timerMode);
        if (host) {
            EXPECT_EQ(host->actions(), form->menu()->actions());
        }
        emit form->trayIcon()->activated(QSystemTrayIcon::DoubleClick);
        EXPECT_FALSE(form->menu()->isVisible());
        // A host that shows no menu itself asks the program on a right click.
        emit form->trayIcon()->activated(QSystemTrayIcon::Context);
        EXPECT_EQ(form->menu()->isVisible(), timerMode);
        form->menu()->hide();
        emit form->trayIcon()->activated(QSystemTrayIcon::Trigger);
        EXPECT_EQ(form->menu()->isVisible(), timerMode);
        form->menu()->hide();
    }
}

TEST_F(MainForm, TheBroadcastEndsATimerModeInstanceOfAnotherHandle) {
    auto bus = std::make_unique<zt::platform::InstanceListener>();
    const std::uint64_t eigen = bus->id();
    const std::uint32_t msg = zt::shell::BroadcastMsg();
    const std::uint32_t fremd = zt::platform::registerWindowMessage("another message");
    const struct {
        bool timerMode;
        std::uint32_t nachricht;
        std::uint64_t wParam;
        bool endet;
    } faelle[] = {
        {true, msg, 0, true},           // the stop tool
        {true, msg, eigen + 1, true},   // a newer instance
        {true, msg, eigen - 1, false},  // an older one, started with us: we survive
        {true, msg, eigen, false},      // our own broadcast at start
        {false, msg, 0, false},         // single message or structure mode
        {false, msg, eigen + 1, false},
        {true, fremd, 0, false},
    };
    fake.intervall = 0;  // ends after the start-up: nothing else to look at
    fake.timerMode = false;
    erzeuge(std::move(bus));
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::to_string(f.timerMode) + " " + std::to_string(f.wParam));
        ui = std::make_shared<zt::platform::RecordingUi>();
        zt::platform::setUi(ui);
        engine::TimerMode = f.timerMode;
        engine::StopFlag = false;
        form->DefaultHandler(InstanceMessage{f.nachricht, f.wParam, 99});
        EXPECT_EQ(engine::StopFlag, f.endet);
        EXPECT_EQ(ui->endRequested(), f.endet);
    }
}

TEST_F(MainForm, TheStopToolEndsARunningTimerInstanceThroughTheBus) {
    const auto ztend = binDir() / "ztend";
    ASSERT_TRUE(std::filesystem::exists(ztend)) << ztend;
    erzeuge(std::make_unique<zt::platform::InstanceListener>());
    ASSERT_TRUE(timerAn());
    QProcess tool;
    tool.start(QString::fromStdString(ztend.string()), {});
    bis([&] { return ui->endRequested() && tool.state() == QProcess::NotRunning; });
    EXPECT_TRUE(ui->endRequested());
    EXPECT_TRUE(engine::StopFlag);
    EXPECT_EQ(tool.exitCode(), 0);
    // Only "Be&enden" switches the timer off itself.
    EXPECT_TRUE(timerAn());

    // The sender has the program's answer: it was served by the program's
    // loop while the sender waited.
    frisch();
    erzeuge(std::make_unique<zt::platform::InstanceListener>());
    std::atomic<bool> fertig = false;
    zt::platform::BroadcastResult r;
    std::thread sender([&] {
        r = zt::platform::broadcastMessage(zt::platform::registerWindowMessage(zt::shell::BroadcastName), 0, 0);
        fertig = true;
    });
    bis([&] { return fertig.load(); });
    sender.join();
    EXPECT_EQ(r.delivered, 1);
    EXPECT_EQ(r.hung, 0);
    EXPECT_TRUE(ui->endRequested());
}

TEST_F(MainForm, EndSignalsEndTheProgramAsBeendenDoes) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Also in the middle of a run: it ends after its message.
        for (bool imLauf : {false, true}) {
            frisch();
            zt::shell::Anschluesse anschluesse;
            anschluesse.signale = std::make_unique<zt::platform::TerminationSignals>();
            erzeuge(std::move(anschluesse));
            ASSERT_TRUE(timerAn());
            bool stopImLauf = false;
            fake.waehrendLauf = [&] {
                ::raise(signal);
                bis([&] { return engine::StopFlag; });
                stopImLauf = engine::StopFlag;
            };
            if (imLauf)
                aktion("men_Export")->trigger();
            else
                ::raise(signal);
            bis([&] { return ui->endRequested(); });
            EXPECT_TRUE(ui->endRequested());
            EXPECT_TRUE(engine::StopFlag);
            EXPECT_EQ(stopImLauf, imLauf);
            if (!imLauf) {
                EXPECT_FALSE(timerAn());
            }
            form.reset();
        }
    }
}

TEST_F(MainForm, ATimerProgramThatCannotHearTheStopMessageSaysSo) {
    for (bool timerMode : {false, true}) {
        SCOPED_TRACE(timerMode);
        frisch();
        fake.timerMode = timerMode;
        const std::string grund = "Der Laufzeitordner /x gehört nicht allein diesem Benutzer."_w;
        zt::shell::Anschluesse anschluesse;
        anschluesse.busFehler = grund;
        erzeuge(std::move(anschluesse));
        const auto gesagt = ui->messages();
        if (timerMode) {
            ASSERT_EQ(gesagt.size(), 1u);
            EXPECT_EQ(gesagt[0], zt::shell::keinBusMeldung(grund));
            EXPECT_NE(gesagt[0].find("gehört nicht allein diesem Benutzer"_w), std::string::npos);
        } else {
            EXPECT_TRUE(gesagt.empty());
        }
        EXPECT_EQ(fake.startFenster.size(), 1u);
    }
}

TEST_F(MainForm, StoppingDuringATimerRunEndsItAndKeepsTheTimerOff) {
    erzeuge();
    fake.waehrendLauf = [this] {
        EXPECT_FALSE(timerAn());  // held off during its own run
        aktion("men_Timer")->trigger();
    };
    form->TimerTimer();
    EXPECT_TRUE(engine::StopFlag);
    EXPECT_FALSE(timerAn());
    EXPECT_EQ(menuText("men_Timer"), "Timer &starten");

    // A run now takes every message and leaves the timer and caption alone.
    aktion("men_Export")->trigger();
    EXPECT_EQ(fake.stopFlagBeimStart.back(), false);
    EXPECT_FALSE(engine::StopFlag);
    EXPECT_FALSE(timerAn());
    EXPECT_EQ(menuText("men_Timer"), "Timer &starten");

    // Starting again does not run at once.
    aktion("men_Timer")->trigger();
    EXPECT_TRUE(timerAn());
    EXPECT_EQ(form->timer()->interval(), 600000);
    EXPECT_EQ(fake.laeufe, 2);
    EXPECT_EQ(menuText("men_Timer"), "Timer &stoppen");
}

TEST_F(MainForm, AnExportRunRestoresTheTimerWhileCaptionAndFlagKeepTheChoice) {
    erzeuge();
    ASSERT_TRUE(timerAn());
    fake.waehrendLauf = [] { aktion("men_Timer")->trigger(); };  // "Timer &stoppen"
    aktion("men_Export")->trigger();
    EXPECT_TRUE(timerAn());
    EXPECT_TRUE(engine::StopFlag);
    EXPECT_EQ(menuText("men_Timer"), "Timer &starten");
    // The tick that follows transfers nothing and leaves the timer off.
    form->TimerTimer();
    EXPECT_EQ(fake.stopFlagBeimStart.back(), true);
    EXPECT_FALSE(timerAn());
}

TEST_F(MainForm, StoppingDuringTheFirstRunLeavesOneEmptyTick) {
    fake.beimStart = [] { engine::StopFlag = false; aktion("men_Timer")->trigger(); };
    erzeuge();
    EXPECT_TRUE(timerAn());
    EXPECT_TRUE(engine::StopFlag);
    form->TimerTimer();
    EXPECT_FALSE(timerAn());
    EXPECT_EQ(menuText("men_Timer"), "Timer &starten");
}

TEST_F(MainForm, ARunAskedForDuringARunFollowsItInsteadOfNesting) {
    erzeuge();
    fake.waehrendLauf = [] { aktion("men_Export")->trigger(); };
    form->TimerTimer();
    EXPECT_EQ(fake.laeufe, 1);
    EXPECT_EQ(fake.verweigert, 0);
    // Done once the run in progress has ended, with the menu's own rules.
    engine::StopFlag = true;
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.laeufe, 2);
    EXPECT_EQ(fake.stopFlagBeimStart.back(), false);
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.laeufe, 2);

    // Not when the program is ending meanwhile.
    fake.waehrendLauf = [] {
        aktion("men_Export")->trigger();
        aktion("men_Ende")->trigger();
    };
    form->TimerTimer();
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.laeufe, 3);
    EXPECT_TRUE(ui->endRequested());
    EXPECT_FALSE(timerAn());
}

TEST_F(MainForm, EndingDuringARunStopsItAndEndsTheProgram) {
    erzeuge();
    fake.waehrendLauf = [] { aktion("men_Ende")->trigger(); };
    aktion("men_Export")->trigger();
    EXPECT_TRUE(engine::StopFlag);
    EXPECT_TRUE(ui->endRequested());
    // The export run put its noted state back; the loop ends before a tick.
    EXPECT_TRUE(timerAn());
}

TEST_F(MainForm, AFailedStartUpIsShownAndEndsTheProgramUnlessInTimerMode) {
    for (bool timerMode : {false, true}) {
        SCOPED_TRACE(timerMode);
        frisch();
        fake.timerMode = timerMode;
        fake.beimStart = [] { throw std::runtime_error("Fehler bei Bereichsprüfung"_w); };
        erzeuge();
        EXPECT_EQ(ui->messages(), std::vector<std::string>{"Fehler bei Bereichsprüfung"_w});
        EXPECT_EQ(ui->endRequested(), !timerMode);
        EXPECT_FALSE(timerAn());
        if (timerMode) {
            // Stopping and starting again gives the timer its first interval.
            aktion("men_Timer")->trigger();
            aktion("men_Timer")->trigger();
            EXPECT_TRUE(timerAn());
            EXPECT_EQ(form->timer()->interval(), 600000);
        }
    }
}

TEST_F(MainForm, AStartUpWhoseFirstRunFailedStillStartsTheTimer) {
    fake.beimStart = [] {
        engine::TimerInterval = 600000;
        throw std::runtime_error("Fehler im ersten Lauf");
    };
    erzeuge();
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Fehler im ersten Lauf"});
    EXPECT_FALSE(ui->endRequested());
    EXPECT_TRUE(timerAn());
    EXPECT_EQ(form->timer()->interval(), 600000);
}

TEST_F(MainForm, AFailedRunIsShownAndTheTimerGoesOnUnlessStopped) {
    const struct {
        const char* name;
        bool stoppen;
    } faelle[] = {{"failed", false}, {"failed after Timer stoppen", true}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        frisch();
        erzeuge();
        fake.waehrendLauf = [&] {
            if (f.stoppen) aktion("men_Timer")->trigger();
            throw std::runtime_error("kaputt");
        };
        form->timer()->setInterval(1);
        form->timer()->start();
        bis([&] { return !ui->messages().empty(); });
        EXPECT_EQ(ui->messages(), std::vector<std::string>{"kaputt"});
        EXPECT_EQ(timerAn(), !f.stoppen);
        EXPECT_FALSE(ui->endRequested());
        EXPECT_EQ(menuText("men_Timer"), f.stoppen ? "Timer &starten" : "Timer &stoppen");
    }

    // A run from the menu that fails gives the timer back as it was.
    frisch();
    erzeuge();
    fake.waehrendLauf = [] { throw std::runtime_error("kaputt"); };
    aktion("men_Export")->trigger();
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"kaputt"});
    EXPECT_TRUE(timerAn());
}

TEST_F(MainForm, TimerStartenDuringARunFromTheMenuKeepsTheTimerRunning) {
    erzeuge();
    aktion("men_Timer")->trigger();  // "Timer &stoppen"
    ASSERT_FALSE(timerAn());
    fake.waehrendLauf = [] {
        aktion("men_Timer")->trigger();  // "Timer &starten"
        EXPECT_FALSE(engine::StopFlag);
    };
    aktion("men_Export")->trigger();
    // The menu offers "Timer &stoppen", and the timer runs.
    EXPECT_EQ(menuText("men_Timer"), "Timer &stoppen");
    EXPECT_TRUE(timerAn());
    EXPECT_FALSE(engine::StopFlag);
    EXPECT_EQ(form->timer()->interval(), 600000);
    EXPECT_EQ(fake.laeufe, 1);
}

TEST_F(MainForm, ARunAskedForDuringTheStartUpFollowsIt) {
    // Before the start-up is done there is no run context to work on.
    fake.beimStart = [] { aktion("men_Export")->trigger(); };
    erzeuge();
    EXPECT_EQ(fake.laeufe, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.laeufe, 1);
    EXPECT_TRUE(timerAn());
}

// A box that stays open while `waehrend` acts, as the user reads it.
class OffeneBoxUi : public zt::platform::RecordingUi {
public:
    std::function<void()> waehrend;
    void message(std::string_view text) override {
        RecordingUi::message(text);
        if (waehrend) std::exchange(waehrend, nullptr)();
    }
};

TEST_F(MainForm, WithoutANotificationAreaATimerProgramSaysSoOnceFilesOnAndShowsItsIconWhenOneComes) {
    bool da = false;
    auto mitInfobereich = [&] {
        zt::shell::Anschluesse a;
        a.infobereichDa = [&da] { return da; };
        return a;
    };
    auto schaue = [&] {
        form->pruefeInfobereich();
        QCoreApplication::processEvents();
    };
    erzeuge(mitInfobereich());
    EXPECT_FALSE(form->trayIcon()->isVisible());
    EXPECT_TRUE(form->infobereichUhr()->isActive());
    // The desktop may still be bringing its area up: nothing said at once.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui->messages().empty());

    // Not in the middle of a run, which the box would hold up.
    fake.waehrendLauf = schaue;
    form->TimerTimer();
    EXPECT_TRUE(ui->messages().empty());

    // Between runs: said once, however often the watch looks; the timer
    // files on.
    schaue();
    schaue();
    EXPECT_EQ(ui->messages(), std::vector<std::string>{zt::shell::keinInfobereichMeldung()});
    EXPECT_NE(ui->messages()[0].find("ztend"), std::string::npos);
    EXPECT_TRUE(timerAn());
    form->TimerTimer();
    EXPECT_EQ(fake.laeufe, 2);
    EXPECT_TRUE(timerAn());
    EXPECT_FALSE(form->trayIcon()->isVisible());

    // The area comes: the icon shows, the watch ends, nothing more is said.
    da = true;
    schaue();
    EXPECT_TRUE(form->trayIcon()->isVisible());
    EXPECT_FALSE(form->infobereichUhr()->isActive());
    EXPECT_EQ(ui->messages().size(), 1u);

    // With an area from the start: the icon at once, no watch, no box.
    frisch();
    erzeuge(mitInfobereich());
    EXPECT_TRUE(form->trayIcon()->isVisible());
    EXPECT_FALSE(form->infobereichUhr()->isActive());

    // A program that ends after its start-up (one message, an archive
    // tree) neither watches nor tells.
    da = false;
    frisch();
    fake.timerMode = false;
    erzeuge(mitInfobereich());
    ASSERT_TRUE(ui->endRequested());
    EXPECT_FALSE(form->infobereichUhr()->isActive());
    schaue();
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(MainForm, TheWatchForTheAreaCountsFromTheStartAndIsNeverEarly) {
    zt::shell::Anschluesse a;
    a.infobereichDa = [] { return false; };
    // A start-up whose first run takes its time.
    fake.beimStart = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
    erzeuge(std::move(a));
    const QTimer* uhr = form->infobereichUhr();
    ASSERT_TRUE(uhr->isActive());
    // The desktop has its ten seconds from the start, the start-up's time
    // among them, and not a moment less.
    EXPECT_LE(uhr->remainingTime(), zt::shell::InfobereichPruefung - 250);
    EXPECT_EQ(uhr->timerType(), Qt::PreciseTimer);
}

TEST_F(MainForm, TheIconComesWhileTheBoxSayingThereIsNoAreaIsStillOpen) {
    bool da = false;
    zt::shell::Anschluesse a;
    a.infobereichDa = [&da] { return da; };
    auto box = std::make_shared<OffeneBoxUi>();
    zt::platform::setUi(box);
    ui = box;
    erzeuge(std::move(a));
    // The watch finds no area and says so; while the box is open, the
    // area comes.
    bool gesehen = false;
    box->waehrend = [&] {
        da = true;
        bis([&] { return form->trayIcon()->isVisible(); });
        gesehen = form->trayIcon()->isVisible();
    };
    form->infobereichUhr()->setInterval(1);
    bis([&] { return !box->messages().empty(); });
    EXPECT_EQ(box->messages(), std::vector<std::string>{zt::shell::keinInfobereichMeldung()});
    EXPECT_TRUE(gesehen);
}

}  // namespace
