/*
 * Tests the temporary-folder dialog TFTempordner, its tree model Ordnerbaum and the lister
 * listeUnterordner. The fixture provides a Scratch folder and a RecordingUi as the global Ui.
 * Dialog tests open on a folder in use or on HOME and wait with qWaitFor until the tree has listed
 * its way there. They then check what is expanded, current and scrolled into sight, and what
 * GewaehlterOrdner holds after OK or Abbruch. Listing tests use a fifo, device links and inotify
 * to show entries are not opened. A blocking lister shows that one slow folder holds up neither
 * other searches nor a destroyed tree.
 */
#include "zettory/gui/temp_folder_dialog.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QFile>
#include <QIcon>
#include <QPushButton>
#include <QTreeView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "zettory/test/modal.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/folder_listing.h"
#include "zettory/gui/folder_tree.h"
#include "zettory/gui/qt_ui.h"
#include "zettory/gui/widget_text.h"
#include "zettory/test/files.h"
#include "zettory/test/recording_ui.h"
#include "zettory/test/scratch.h"

namespace {

using namespace zt::text::literals;
using zt::gui::GewaehlterOrdner;
using zt::gui::Ordnerbaum;
using zt::gui::TFTempordner;
using zt::test::kind;

// A hung listing fails the test instead of holding it up.
constexpr int Geduld = 20000;

// decodeName turns the path's bytes into a QString as Qt decodes file names, so it compares with
// the model's paths.
QString alsQ(const std::filesystem::path& p) { return QFile::decodeName(p.c_str()); }

// The model is reached through the tree view, found by its object name.
Ordnerbaum* modell(QWidget* dialog) {
    return qobject_cast<Ordnerbaum*>(kind<QTreeView>(dialog, "STV_Ordner")->model());
}

// The folder's entry, once the tree has listed its way to it.
QModelIndex gelistet(Ordnerbaum* baum, const std::filesystem::path& ordner) {
    // suche starts a search with no callbacks. The wait polls eintrag until the folder has an
    // entry, or returns an invalid index once Geduld runs out.
    baum->suche(ordner, {}, {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return baum->eintrag(ordner).isValid(); }, Geduld)) << ordner;
    return baum->eintrag(ordner);
}

// dir() from Scratch is the folder each test works in; the RecordingUi catches any message the
// dialog shows.
class TempFolderDialog : public zt::test::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        ui = std::make_shared<zt::platform::RecordingUi>();
        zt::platform::setUi(ui);
    }
    void TearDown() override {
        zt::platform::setUi(nullptr);
        Scratch::TearDown();
    }

    // Makes the folder and selects it in the dialog's tree.
    static void waehle(QWidget* dialog, const std::filesystem::path& ordner) {
        std::filesystem::create_directories(ordner);
        // Choosing means making it the view's current index; nothing is clicked.
        kind<QTreeView>(dialog, "STV_Ordner")->setCurrentIndex(gelistet(modell(dialog), ordner));
    }

    std::shared_ptr<zt::platform::RecordingUi> ui;
};

TEST_F(TempFolderDialog, CreationClearsTheLastChoiceAndShowsTheCaption) {
    // A stale value, so the constructor can be seen clearing it.
    GewaehlterOrdner = "/alt";
    TFTempordner dialog;
    EXPECT_EQ(GewaehlterOrdner, "");
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Bitte wählen Sie den temoprären Ordner:"));
    ASSERT_NE(kind<QPushButton>(&dialog, "BB_Abbruch"), nullptr);
    EXPECT_EQ(kind<QPushButton>(&dialog, "BB_Abbruch")->text(), "Abbrechen");
    EXPECT_EQ(kind<QPushButton>(&dialog, "BB_OK")->text(), "OK");
}

// The folders the tree shows opened, from the top.
std::vector<QString> offen(const QTreeView* baum, QModelIndex bis) {
    std::vector<QString> pfade;
    for (; bis.isValid(); bis = bis.parent())
        if (baum->isExpanded(bis)) pfade.insert(pfade.begin(), alsQ(modell(baum->window())->pfad(bis)));
    return pfade;
}

// Waits until the dialog has opened its tree at `start`.
QModelIndex geoeffnetBei(QWidget* dialog, const std::filesystem::path& start) {
    auto* baum = kind<QTreeView>(dialog, "STV_Ordner");
    auto* ordner = modell(dialog);
    // Waits for the entry to exist and also to be expanded.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return ordner->eintrag(start).isValid() && baum->isExpanded(ordner->eintrag(start)); }, Geduld))
        << start;
    return ordner->eintrag(start);
}

// The user's home for as long as it lives.
class Zuhause {
public:
    // Saves the old HOME and sets the new one. The destructor puts the old value back, and
    // deleting copies keeps that to a single restore.
    explicit Zuhause(const std::filesystem::path& ordner) : vorher_(qgetenv("HOME")) {
        qputenv("HOME", QByteArray(ordner.c_str()));
    }
    ~Zuhause() { qputenv("HOME", vorher_); }
    Zuhause(const Zuhause&) = delete;
    Zuhause& operator=(const Zuhause&) = delete;

private:
    QByteArray vorher_;
};

TEST_F(TempFolderDialog, OpensAtTheFolderInUseOrAtHome) {
    const auto inBenutzung = dir() / "temp" / "zettory";
    std::filesystem::create_directories(inBenutzung);
    const auto home = dir() / "home" / "benutzer";
    std::filesystem::create_directories(home);
    const Zuhause zuhause(home);
    zt::test::writeFile(dir() / "notiz", "kein Ordner");
    const struct {
        std::filesystem::path ordner;
        // An existing folder in use is opened and chosen. A missing path, a regular file or an
        // empty path falls back to HOME with nothing chosen.
        std::filesystem::path start;
        bool gewaehlt;
    } faelle[] = {
        {inBenutzung, inBenutzung, true},
        {dir() / "weg", home, false},  // gone meanwhile
        {dir() / "notiz", home, false},
        {{}, home, false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.ordner.string());
        TFTempordner dialog(f.ordner);
        auto* baum = kind<QTreeView>(&dialog, "STV_Ordner");
        const QModelIndex start = geoeffnetBei(&dialog, f.start);
        ASSERT_TRUE(start.isValid());
        // Every folder from the top down to it is open, and it is too.
        std::vector<QString> erwartet;
        // Builds the expected list from the root down, so /a/b gives /, /a, /a/b. The loop stops
        // at the root, whose parent_path is the root again.
        for (auto p = f.start; ; p = p.parent_path()) {
            erwartet.insert(erwartet.begin(), alsQ(p));
            if (p == p.root_path()) break;
        }
        EXPECT_EQ(offen(baum, start), erwartet);
        // The folder in use is chosen: OK keeps it.
        EXPECT_EQ(baum->currentIndex() == start, f.gewaehlt);
        QTest::mouseClick(kind<QPushButton>(&dialog, "BB_OK"), Qt::LeftButton);
        // With nothing chosen, OK leaves GewaehlterOrdner empty.
        EXPECT_EQ(GewaehlterOrdner, f.gewaehlt ? inBenutzung.string() : "");
    }
}

TEST_F(TempFolderDialog, TheFolderInUseOrHomeIsScrolledIntoSight) {
    // Each far down a long list of folders, and deeper than the window is
    // wide; the window shown before or after its folder is found.
    auto tief = dir();
    // Twenty nested levels make the path deeper than the window is wide; sixty siblings push the
    // targets far down the list.
    for (int ebene = 0; ebene < 20; ++ebene) tief /= "ebene" + std::to_string(ebene);
    for (int i = 0; i < 60; ++i) std::filesystem::create_directories(tief / "viele" / ("Ablage " + std::to_string(i)));
    const auto inBenutzung = tief / "viele" / "zettory";
    const auto home = tief / "viele" / "zuhause";
    std::filesystem::create_directories(inBenutzung);
    std::filesystem::create_directories(home);
    const Zuhause zuhause(home);
    const struct {
        std::filesystem::path ordner, start;
        bool erstGezeigt;
    } faelle[] = {
        {inBenutzung, inBenutzung, true},
        {inBenutzung, inBenutzung, false},
        {{}, home, true},
        {{}, home, false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.start.filename().string() + (f.erstGezeigt ? ", gezeigt, dann gefunden" : ", gefunden, dann gezeigt"));
        TFTempordner dialog(f.ordner);
        // Shown first, the window exists before the search ends; shown later, the scroll must
        // still happen once it appears.
        if (f.erstGezeigt) dialog.show();
        const QModelIndex start = geoeffnetBei(&dialog, f.start);
        if (!f.erstGezeigt) dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* baum = kind<QTreeView>(&dialog, "STV_Ordner");
        // The target's rectangle must lie wholly inside the viewport, not merely touch it.
        EXPECT_TRUE(baum->viewport()->rect().contains(baum->visualRect(start)))
            << baum->visualRect(start).y() << " in " << baum->viewport()->height();
    }
}

// .cache is listed only because the folder in use lies under it; .config, hidden and off that way,
// must have no entry.
TEST_F(TempFolderDialog, AHiddenFolderShowsOnlyOnTheWayToTheFolderInUse) {
    const auto inBenutzung = dir() / ".cache" / "zettory";
    std::filesystem::create_directories(inBenutzung);
    std::filesystem::create_directories(dir() / ".config");
    TFTempordner dialog(inBenutzung);
    const QModelIndex start = geoeffnetBei(&dialog, inBenutzung);
    EXPECT_EQ(kind<QTreeView>(&dialog, "STV_Ordner")->currentIndex(), start);
    EXPECT_FALSE(modell(&dialog)->eintrag(dir() / ".config").isValid());
}

TEST_F(TempFolderDialog, FoldersShowAFolderIcon) {
    TFTempordner dialog(dir());
    auto* ordner = modell(&dialog);
    for (const std::filesystem::path& p : {dir(), std::filesystem::path("/")}) {
        const QModelIndex i = gelistet(ordner, p);
        ASSERT_TRUE(i.isValid()) << p;
        // Both a scratch folder and the root must carry an icon.
        EXPECT_FALSE(ordner->data(i, Qt::DecorationRole).value<QIcon>().isNull()) << p;
    }
}

TEST_F(TempFolderDialog, OkTakesTheSelectedFolder) {
    TFTempordner dialog;
    const auto ordner = dir() / "Ablage Müller";
    waehle(&dialog, ordner);
    QTest::mouseClick(kind<QPushButton>(&dialog, "BB_OK"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // GewaehlterOrdner holds the path converted with fromUtf8, so the name with an umlaut must
    // come through that conversion.
    EXPECT_EQ(GewaehlterOrdner, zt::text::fromUtf8(ordner.string()).value());
}

TEST_F(TempFolderDialog, OkWithoutSelectionConfirmsAnEmptyName) {
    TFTempordner dialog;
    // With nothing current, OK still accepts and stores an empty name.
    QTest::mouseClick(kind<QPushButton>(&dialog, "BB_OK"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(GewaehlterOrdner, "");
}

TEST_F(TempFolderDialog, AbbrechenLeavesTheChoiceEmpty) {
    TFTempordner dialog;
    waehle(&dialog, dir());
    QTest::mouseClick(kind<QPushButton>(&dialog, "BB_Abbruch"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(GewaehlterOrdner, "");
}

TEST_F(TempFolderDialog, FolderWhoseNameTheSystemCannotHoldIsRefused) {
    TFTempordner dialog;
    // Shown, so it can be seen to stay visible after OK.
    dialog.show();
    waehle(&dialog, dir() / "日本");
    // For this name OK must refuse: the dialog stays visible, nothing is stored, and exactly one
    // message asks for another folder.
    QTest::mouseClick(kind<QPushButton>(&dialog, "BB_OK"), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(GewaehlterOrdner, "");
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_NE(ui->messages()[0].find("Bitte wählen Sie einen anderen Ordner."_w), std::string::npos);
}

TEST_F(TempFolderDialog, QtUiAsksWithTheDialogAtTheFolderInUse) {
    // QtUi opens the dialog itself, and the callback meets it as the modal window.
    zt::gui::QtUi qtUi(">zettory< for SarvoSoftware");
    const auto inBenutzung = dir() / "voll";
    std::filesystem::create_directories(inBenutzung);
    // There before the dialog lists their folder.
    const auto ordner = dir() / "temp";
    std::filesystem::create_directories(ordner);
    zt::test::beiModalemFenster([&](QWidget* fenster) {
        ASSERT_NE(qobject_cast<TFTempordner*>(fenster), nullptr);
        const QModelIndex start = geoeffnetBei(fenster, inBenutzung);
        EXPECT_EQ(kind<QTreeView>(fenster, "STV_Ordner")->currentIndex(), start);
        waehle(fenster, ordner);
        QTest::mouseClick(kind<QPushButton>(fenster, "BB_OK"), Qt::LeftButton);
    });
    // OK gives the chosen path as a string; in the second run, Abbruch gives nullopt.
    EXPECT_EQ(qtUi.chooseTempFolder(inBenutzung), std::optional<std::string>(ordner.string()));

    zt::test::beiModalemFenster([&](QWidget* fenster) {
        waehle(fenster, ordner);
        QTest::mouseClick(kind<QPushButton>(fenster, "BB_Abbruch"), Qt::LeftButton);
    });
    EXPECT_EQ(qtUi.chooseTempFolder(inBenutzung), std::nullopt);
}

// A fifo kept open for writing, with a byte in it: whoever opens or reads
// it is not held up, and is seen.
class OffenerFifo {
public:
    // Opening with O_RDWR does not wait for a reader. The written byte lets a read return at once,
    // so a lister that touched the fifo would not hang.
    explicit OffenerFifo(const std::filesystem::path& pfad) {
        EXPECT_EQ(::mkfifo(pfad.c_str(), 0600), 0);
        fd_ = ::open(pfad.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::write(fd_, "x", 1), 1);
    }
    ~OffenerFifo() { ::close(fd_); }
    OffenerFifo(const OffenerFifo&) = delete;
    OffenerFifo& operator=(const OffenerFifo&) = delete;

private:
    int fd_ = -1;
};

// What was opened or read inside the folders watched.
class Zugriffe {
public:
    // Non-blocking, so gesehen stops once no event is queued instead of waiting.
    Zugriffe() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) { EXPECT_GE(fd_, 0); }
    ~Zugriffe() { ::close(fd_); }
    Zugriffe(const Zugriffe&) = delete;
    Zugriffe& operator=(const Zugriffe&) = delete;

    void beobachte(const std::filesystem::path& ordner) {
        // Only opens and reads are reported; events on the watched folder itself carry no name.
        EXPECT_GE(::inotify_add_watch(fd_, ordner.c_str(), IN_OPEN | IN_ACCESS), 0);
    }
    // The entries opened or read; the folders themselves, which are listed,
    // are not among them.
    std::vector<std::string> gesehen() {
        std::vector<std::string> namen;
        alignas(inotify_event) char puffer[4096];
        // Reads until the queue is empty, at which point the non-blocking read returns -1 and ends
        // the loop.
        for (ssize_t n; (n = ::read(fd_, puffer, sizeof puffer)) > 0;) {
            for (char* p = puffer; p < puffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                // An event with len 0 concerns the watched folder itself and is skipped.
                if (e->len > 0) namen.emplace_back(e->name);
                // Each record is the fixed header followed by len bytes of name, so this steps to
                // the next one.
                p += sizeof(inotify_event) + e->len;
            }
        }
        return namen;
    }

private:
    int fd_;
};

TEST_F(TempFolderDialog, ListingPassesOverFifosDevicesAndFilesWithoutOpeningThem) {
    namespace fs = std::filesystem;
    const auto ordner = dir() / "gemischt";
    const auto draussen = dir() / "draussen";
    for (const char* name : {"Ablage", "b", "C", ".versteckt"}) fs::create_directories(ordner / name);
    fs::create_directories(draussen);
    OffenerFifo rohr(ordner / "rohr");
    OffenerFifo rohrDraussen(draussen / "rohr");
    // Only the link to a folder counts as a folder. The links to devices, to the fifo outside and
    // the dangling one do not.
    fs::create_directory_symlink(ordner / "b", ordner / "link");
    fs::create_symlink("/dev/zero", ordner / "zero");
    fs::create_symlink("/dev/null", ordner / "null");
    fs::create_symlink(draussen / "rohr", ordner / "zum rohr");
    fs::create_symlink(ordner / "nirgends", ordner / "weg");
    zt::test::writeFile(ordner / "notiz", "Inhalt");
    Zugriffe zugriffe;
    zugriffe.beobachte(ordner);
    zugriffe.beobachte(draussen);

    auto namen = zt::gui::listeUnterordner(ordner);
    std::sort(namen.begin(), namen.end());
    // std::sort compares bytes, so the dot and upper case come before lower case.
    EXPECT_EQ(namen, (std::vector<std::string>{".versteckt", "Ablage", "C", "b", "link"}));

    // The dialog's tree, opened there as the user opens it: by their
    // letters whatever the case, without the hidden one.
    Ordnerbaum baum;
    QTreeView ansicht;
    ansicht.setModel(&baum);
    ansicht.show();
    const QModelIndex i = gelistet(&baum, ordner);
    ASSERT_TRUE(i.isValid());
    // Each ancestor is expanded as a user would, so the tree lists the folder's children.
    for (QModelIndex offen = i; offen.isValid(); offen = offen.parent()) ansicht.expand(offen);
    // Waits until the model has nothing more to fetch and shows at least one row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !baum.canFetchMore(i) && baum.rowCount(i) > 0; }, Geduld));
    std::vector<std::string> gezeigt;
    gezeigt.reserve(static_cast<std::size_t>(baum.rowCount(i)));
    for (int z = 0; z < baum.rowCount(i); ++z) gezeigt.push_back(baum.index(z, 0, i).data().toString().toStdString());
    // Unlike the raw listing, the tree sorts regardless of case (b before C) and leaves out the
    // hidden folder.
    EXPECT_EQ(gezeigt, (std::vector<std::string>{"Ablage", "b", "C", "link"}));

    // Nothing was opened or read in either folder, so the fifo, the device links and the file were
    // judged without being opened.
    EXPECT_EQ(zugriffe.gesehen(), std::vector<std::string>{});
}

// A listing that waits until the test lets it go on.
struct Sperre {
    // Shared by the test and the lister's thread. offen is guarded by the mutex, and fertig counts
    // listings that ran to their end.
    std::mutex mutex;
    std::condition_variable cv;
    bool offen = false;
    std::atomic<int> fertig = 0;

    void warte() {
        std::unique_lock<std::mutex> l(mutex);
        // The predicate covers spurious wake-ups and an oeffne that came first.
        cv.wait(l, [this] { return offen; });
    }
    void oeffne() {
        {
            // offen is set under the lock, and the waiters are woken after it is released.
            const std::lock_guard<std::mutex> l(mutex);
            offen = true;
        }
        cv.notify_all();
    }
};

// Lists a made-up tree. The root holds haengt and frei; haengt blocks until the Sperre opens and
// then gives unten; every other folder is empty.
Ordnerbaum::Auflister mitHaengendemOrdner(const std::shared_ptr<Sperre>& sperre) {
    // The lister holds the Sperre through a shared_ptr, so it stays alive after the tree goes, as
    // the next test needs.
    return [sperre](const std::filesystem::path& p) -> std::vector<std::string> {
        if (p == "/") return {"haengt", "frei"};
        if (p == "/haengt") {
            sperre->warte();
            ++sperre->fertig;
            return {"unten"};
        }
        return {};
    };
}

TEST(Ordnerbaum, AFolderThatDoesNotAnswerShowsLateAndHoldsNothingElseUp) {
    auto sperre = std::make_shared<Sperre>();
    Ordnerbaum baum(nullptr, mitHaengendemOrdner(sperre));
    bool unten = false;
    // The callback gets the found entry; it must not fire until haengt has been listed.
    baum.suche("/haengt/unten", [&](const QModelIndex&) { unten = true; }, {});

    // While "/haengt" is being listed, it shows empty, and another folder
    // is listed and found.
    bool frei = false;
    baum.suche("/frei", [&](const QModelIndex&) { frei = true; }, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return frei; }, Geduld));
    const QModelIndex haengt = baum.eintrag("/haengt");
    ASSERT_TRUE(haengt.isValid());
    // While its listing blocks, haengt has no rows.
    EXPECT_EQ(baum.rowCount(haengt), 0);
    EXPECT_FALSE(unten);

    // Once it answers, its folders come, and the search ends.
    sperre->oeffne();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unten; }, Geduld));
    EXPECT_EQ(baum.rowCount(haengt), 1);
    EXPECT_EQ(baum.pfad(baum.index(0, 0, haengt)), "/haengt/unten");
}

TEST(Ordnerbaum, ATreeThatGoesWhileAFolderIsListedHearsNothingMore) {
    auto sperre = std::make_shared<Sperre>();
    {
        Ordnerbaum baum(nullptr, mitHaengendemOrdner(sperre));
        // The tree is destroyed while haengt's listing is still blocked.
        baum.suche("/haengt/unten", {}, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return baum.eintrag("/haengt").isValid(); }, Geduld));
    }
    sperre->oeffne();
    // fertig reaching 1 shows the listing ran to its end after the tree was gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sperre->fertig == 1; }, Geduld));
    // Time for the listing to deliver; nothing is left to deliver to.
    QTest::qWait(50);
}

}  // namespace
