// The settings window over a stand-in world: loading, the pages' reactions,
// the checks, saving, export and import, and the start without ELO or server.
#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "config_fixture.h"
#include "zettory/test/files.h"
#include "zettory/config/store/settings_file.h"
#include "zettory/config/ui/archive_tree.h"
#include "zettory/config/ui/radio_group.h"
#include "zettory/config/ui/single_instance.h"
#include "zettory/config/ui/timer_field.h"
#include "zettory/test/recording_ui.h"

namespace zt::config::test {
namespace {

// Looks up a child control of the window by its object name through TFAdmin::ctl. The names here
// are plain ASCII literals, so converting them from Latin-1 keeps them unchanged.
template <class T>
T* c(const TFAdmin& f, const char* name) {
    return f.ctl<T>(QString::fromLatin1(name));
}

// The page control. Its tab indices are the TFAdmin::Seite* constants that the tests compare with
// and pass to isTabVisible and setCurrentIndex.
QTabWidget* seiten(const TFAdmin& f) { return c<QTabWidget>(f, "PC_Seiten"); }

// Fixture for the window tests. Each test writes settings with speichere, opens the window with
// oeffne, works the controls, and reads the stored result back with ladeEinstellungen. Messages
// the window shows are read from ui.
class Fenster : public KonfigTest {
protected:
    // Values every page passes the checks with, and a few that need the
    // window's reactions to show.
    TEinstellungen beispiel() {
        // Starts from a default-built TEinstellungen, so any member not set below keeps its
        // default value both here and in the expectations built from it.
        TEinstellungen w;
        auto& a = w.allgemein;
        a.useExchangeFolder = true;
        a.useOutbox = true;
        a.sameValues = false;
        a.useWv = false;
        // Shows as "4" in the timer field once loaded.
        a.TimerInt = 210000;
        // The archive the folder tree must select after loading.
        a.Source = alt;
        a.stdDest = meier;
        a.Status = 2;
        a.MoveToTrash = true;
        a.ignoreFlag = true;
        // Every type first gets mask 7 and target lieferanten; the eMail, Fax and Outbox entries
        // below then override parts of that.
        for (auto& t : w.typen) {
            t.Mask = 7;
            t.stdDest = lieferanten;
        }
        auto& m = w.typen[Email];
        m.Mask = 3;
        m.stdDest = kunden;
        m.TypeID = 2;
        m.FromID = 1;
        m.ToID = 3;  // the mask has three fields: no entry for field 3
        m.CcID = 0;
        m.Status = 0;
        m.stdMethod = 5;
        m.withStamp = false;
        m.HTML = false;
        m.MoveToTrash = true;
        // A target of -1 loads as a ticked postbox with an empty path, and saves back as 0.
        w.typen[Fax].stdDest = -1;
        auto& o = w.typen[Outbox];
        // Target 0 with mode 1 shows the window's reaction on loading: a ticked postbox does not
        // allow modes below 2, so the mode becomes 2.
        o.stdDest = 0;
        o.stdMethod = 1;
        // Two rules; the second has target -1. The rule list and TFAdmin::Regeln must both show
        // two entries after loading.
        w.regeln = {{"Meier", "meier@example.org", 0, meier}, {"Werbung", "Angebot", 4, -1}};
        return w;
    }

    // A fresh record of the messages (and of the end request).
    void vergiss() {
        // A new recorder replaces the old one, so message counts and endRequested start from
        // nothing after this call.
        ui = std::make_shared<zt::platform::RecordingUi>();
        zt::platform::setUi(ui);
    }

    // Lists every entry below the folder, recursively, as a sorted relative path. Two listings
    // match only if nothing was created or removed in between.
    static std::vector<std::string> dateienIn(const std::filesystem::path& ordner) {
        std::vector<std::string> namen;
        for (const auto& e : std::filesystem::recursive_directory_iterator(ordner))
            namen.push_back(e.path().lexically_relative(ordner).string());
        std::sort(namen.begin(), namen.end());
        return namen;
    }

    // Storing has to come first, because the window reads the stored settings when it opens.
    std::unique_ptr<TFAdmin> mitBeispiel() {
        speichere(beispiel());
        return oeffne();
    }
};

TEST_F(Fenster, LoadingFromTheRegistryFillsThePagesAndLists) {
    // Opening with valid settings must show no message at all.
    auto f = mitBeispiel();
    EXPECT_EQ(text(f->windowTitle()), ">zettory< for SarvoSoftware Standardeinstellungen für ELOoffice"_w);
    EXPECT_TRUE(ui->messages().empty());

    // eMail: mask by number, fields by position, target by path.
    EXPECT_EQ(text(c<QComboBox>(*f, "CB_mMaske")->currentText()), "Post");
    // The field combos hold one entry more than the mask has fields: index 0 means no field, and
    // field n sits at index n+1. So TypeID 2 gives 3, FromID 1 gives 2, CcID 0 gives 1, and ToID
    // 3, which the mask lacks, falls to 0.
    EXPECT_EQ(c<QComboBox>(*f, "CB_mTyp")->count(), 4);
    EXPECT_EQ(c<QComboBox>(*f, "CB_mTyp")->currentIndex(), 3);
    EXPECT_EQ(c<QComboBox>(*f, "CB_mFrom")->currentIndex(), 2);
    EXPECT_EQ(c<QComboBox>(*f, "CB_mTo")->currentIndex(), 0);
    EXPECT_EQ(c<QComboBox>(*f, "CB_mCc")->currentIndex(), 1);
    EXPECT_EQ(c<QComboBox>(*f, "CB_mStatus")->currentIndex(), 0);
    // The target shows as the folder path joined with " // ". The folder's number is kept in the
    // "tag" property, and saving reads it from there.
    EXPECT_EQ(text(c<QLineEdit>(*f, "E_mZiel")->text()), "Firma // Kunden");
    EXPECT_EQ(c<QLineEdit>(*f, "E_mZiel")->property("tag").toInt(), kunden);
    EXPECT_FALSE(c<QCheckBox>(*f, "CB_mPostbox")->isChecked());
    // Mode 5 keeps the stamp box enabled. With withStamp false the box is unticked, so item 0
    // carries the text without the stamp.
    EXPECT_EQ(c<RadioGroup>(*f, "RG_mArt")->itemIndex(), 5);
    EXPECT_TRUE(c<QCheckBox>(*f, "CB_mStamp")->isEnabled());
    EXPECT_FALSE(c<QCheckBox>(*f, "CB_mStamp")->isChecked());
    EXPECT_EQ(text(c<RadioGroup>(*f, "RG_mArt")->itemText(0)), "Anhänge ohne Archiveintrag"_w);
    EXPECT_TRUE(c<QCheckBox>(*f, "CB_mDelete")->isChecked());

    // Fax: a target of -1 shows as the postbox; SarvoMail's mask 7 exists.
    EXPECT_TRUE(c<QCheckBox>(*f, "CB_fPostbox")->isChecked());
    EXPECT_EQ(text(c<QLineEdit>(*f, "E_fZiel")->text()), "");
    EXPECT_FALSE(c<QPushButton>(*f, "B_fZiel")->isEnabled());
    EXPECT_EQ(text(c<QComboBox>(*f, "CB_tMaske")->currentText()), "Faxe");
    EXPECT_EQ(c<QComboBox>(*f, "CB_tZeit")->count(), 5);

    // Sent items: postbox with mode 1 is moved to mode 2 by the reactions.
    EXPECT_TRUE(c<QCheckBox>(*f, "CB_oPostbox")->isChecked());
    EXPECT_EQ(c<RadioGroup>(*f, "RG_oArt")->itemIndex(), 2);
    // The outbox target is picked from a combo of folders rather than from a path. Two entries are
    // listed, and the combo stays disabled while the postbox is ticked.
    auto* ziel = c<QComboBox>(*f, "CB_oZiel");
    ASSERT_EQ(ziel->count(), 2);
    EXPECT_EQ(text(ziel->itemText(0)), "Kunden");
    EXPECT_FALSE(ziel->isEnabled());
    EXPECT_EQ(text(c<QLabel>(*f, "L_oZiel")->text()), "Ablageziel im Archiv Firma:");

    // General, exchange and structure values, and the rule list.
    EXPECT_EQ(text(c<TimerFeld>(*f, "SE_Timer")->text()), "4");
    EXPECT_FALSE(c<QCheckBox>(*f, "CB_Wv")->isChecked());
    EXPECT_TRUE(c<QCheckBox>(*f, "CB_ignoreFlag")->isChecked());
    EXPECT_EQ(text(c<QLineEdit>(*f, "E_aZiel")->text()), "Firma // Kunden // Meier");
    EXPECT_EQ(c<QComboBox>(*f, "CB_aStatus")->currentIndex(), 2);
    EXPECT_TRUE(c<QCheckBox>(*f, "CB_aDelete")->isChecked());
    // The list box and TFAdmin::Regeln must hold the same rules in the same order.
    auto* regeln = c<QListWidget>(*f, "LB_Regeln");
    ASSERT_EQ(regeln->count(), 2);
    EXPECT_EQ(text(regeln->item(1)->text()), "Werbung");
    EXPECT_EQ(f->Regeln.size(), 2u);

    // The stored Source archive is selected in the tree, and it is the only selected item.
    auto* baum = c<QTreeWidget>(*f, "TV_aOrdner");
    ASSERT_EQ(baum->selectedItems().size(), 1);
    EXPECT_EQ(archivIdVon(baum->selectedItems().front()), alt);

    // With sameValues off and both the exchange folder and the outbox on, every per-type page is
    // visible and the first type page is titled "eMail".
    for (int s : {TFAdmin::SeiteAustausch, TFAdmin::SeiteFax, TFAdmin::SeitePostausgang})
        EXPECT_TRUE(seiten(*f)->isTabVisible(s)) << s;
    EXPECT_EQ(text(seiten(*f)->tabText(TFAdmin::SeiteEMail)), "eMail");
}

TEST_F(Fenster, SwitchesShowAndHideTheirPages) {
    // sameValues on hides the per-type pages and renames the eMail tab. The two switches turned
    // off hide the exchange and sent-items pages.
    auto w = beispiel();
    w.allgemein.sameValues = true;
    w.allgemein.useExchangeFolder = false;
    w.allgemein.useOutbox = false;
    w.allgemein.TimerInt = 99999;
    speichere(w);
    auto f = oeffne();
    // With one set of values for all types, the eMail page is titled "alle Nachrichten".
    EXPECT_EQ(text(seiten(*f)->tabText(TFAdmin::SeiteEMail)), "alle Nachrichten");
    for (int s : {TFAdmin::SeiteAustausch, TFAdmin::SeiteFax, TFAdmin::SeiteVideo, TFAdmin::SeitePostausgang})
        EXPECT_FALSE(seiten(*f)->isTabVisible(s)) << s;
    // With the outbox switched off, its mask combo is disabled as well.
    EXPECT_FALSE(c<QComboBox>(*f, "CB_oMaske")->isEnabled());
    EXPECT_EQ(text(c<TimerFeld>(*f, "SE_Timer")->text()), "10");

    // Changing the boxes shows the pages again at once, without saving or reopening the window.
    c<QCheckBox>(*f, "CB_gleich")->setChecked(false);
    c<QCheckBox>(*f, "CB_oUse")->setChecked(true);
    EXPECT_TRUE(seiten(*f)->isTabVisible(TFAdmin::SeiteFax));
    EXPECT_TRUE(seiten(*f)->isTabVisible(TFAdmin::SeitePostausgang));
    EXPECT_TRUE(c<QComboBox>(*f, "CB_oMaske")->isEnabled());
    EXPECT_EQ(text(seiten(*f)->tabText(TFAdmin::SeiteEMail)), "eMail");
}

TEST_F(Fenster, TargetsWithoutAPathShowAsThePostbox) {
    auto w = beispiel();
    // Target 0 on the general page ticks its postbox and disables its folder button.
    w.allgemein.stdDest = 0;
    w.typen[Voice].stdDest = 99999;  // a folder ELO gives no path for
    w.typen[Outbox].stdDest = meier;  // below the top level: not in the list
    w.typen[Outbox].stdMethod = 0;
    speichere(w);
    auto f = oeffne();
    EXPECT_TRUE(c<QCheckBox>(*f, "CB_aPostbox")->isChecked());
    EXPECT_FALSE(c<QPushButton>(*f, "B_aZiel")->isEnabled());
    EXPECT_TRUE(c<QCheckBox>(*f, "CB_vPostbox")->isChecked());
    EXPECT_EQ(c<QLineEdit>(*f, "E_vZiel")->text(), QString());
    // The passing tick of the postbox moved the sent items' mode 0 to 2.
    EXPECT_FALSE(c<QCheckBox>(*f, "CB_oPostbox")->isChecked());
    EXPECT_EQ(c<QComboBox>(*f, "CB_oZiel")->currentIndex(), -1);
    EXPECT_EQ(c<RadioGroup>(*f, "RG_oArt")->itemIndex(), 2);

    // After ticking the outbox postbox, "apply" saves. Both targets without a path come back as 0.
    c<QCheckBox>(*f, "CB_oPostbox")->setChecked(true);
    c<QPushButton>(*f, "BB_ueber")->click();
    const auto gelesen = ladeEinstellungen();
    EXPECT_EQ(gelesen.allgemein.stdDest, 0);
    EXPECT_EQ(gelesen.typen[Voice].stdDest, 0);
}

TEST_F(Fenster, StoredNumbersWithoutAnEntryKeepTheEarlierSelection) {
    // Each value below has no matching entry in its combo. The window keeps whatever selection the
    // combo had before loading: index 0 for the type and sender fields, 1 for status, and none at
    // all (-1) for mask 42.
    auto w = beispiel();
    auto& v = w.typen[Voice];
    v.TypeID = 2147483647;  // the largest number a stored field can hold
    v.FromID = -5;
    v.Status = 7;
    v.Mask = 42;
    speichere(w);
    auto f = oeffne();
    for (const char* n : {"CB_vTyp", "CB_vFrom"}) EXPECT_EQ(c<QComboBox>(*f, n)->currentIndex(), 0) << n;
    EXPECT_EQ(c<QComboBox>(*f, "CB_vStatus")->currentIndex(), 1);
    EXPECT_EQ(c<QComboBox>(*f, "CB_vMaske")->currentIndex(), -1);
}

TEST_F(Fenster, AttachmentModesAndThePostboxHoldEachOtherInLine) {
    auto f = mitBeispiel();
    // One case per page letter and mode. stempelAn says whether the stamp box must be enabled in
    // that mode.
    struct Fall {
        char seite;
        int modus;
        bool stempelAn;
    };
    // On the eMail page the stamp is enabled in modes 0 and 5. On the sent-items page it is
    // enabled in mode 0 but not in 5.
    for (const Fall& fall : {Fall{'m', 0, true}, Fall{'m', 1, false}, Fall{'m', 3, false}, Fall{'m', 5, true},
                             Fall{'o', 0, true}, Fall{'o', 5, false}}) {
        const QString l(QChar::fromLatin1(fall.seite));
        auto* art = f->ctl<RadioGroup>("RG_" + l + "Art");
        auto* postbox = f->ctl<QCheckBox>("CB_" + l + "Postbox");
        // Each case first enables and ticks the postbox, so it does not depend on the state the
        // previous case left.
        postbox->setEnabled(true);
        postbox->setChecked(true);
        art->setItemIndex(fall.modus);
        EXPECT_EQ(f->ctl<QCheckBox>("CB_" + l + "Stamp")->isEnabled(), fall.stempelAn) << fall.seite << fall.modus;
        // Modes 0 and 1 untick and disable the postbox. Modes 2 and above leave it ticked and
        // enabled.
        const bool ohnePostbox = fall.modus < 2;
        EXPECT_EQ(postbox->isChecked(), !ohnePostbox) << fall.seite << fall.modus;
        EXPECT_EQ(postbox->isEnabled(), !ohnePostbox) << fall.seite << fall.modus;
        // The reverse reaction: ticking the postbox while in mode 0 or 1 sets the mode to 2.
        if (ohnePostbox) {
            // Ticking the postbox again moves the mode to 2.
            postbox->setEnabled(true);
            postbox->setChecked(true);
            EXPECT_EQ(art->itemIndex(), 2);
        }
    }
    // The stamp box renames item 0 and leaves the mode.
    auto* art = c<RadioGroup>(*f, "RG_oArt");
    art->setItemIndex(0);
    // Unticking the stamp changes only item 0's text. The selected mode stays at 0.
    c<QCheckBox>(*f, "CB_oStamp")->setChecked(false);
    EXPECT_EQ(text(art->itemText(0)), "Anhänge ohne Archiveintrag"_w);
    c<QCheckBox>(*f, "CB_oStamp")->setChecked(true);
    EXPECT_EQ(text(art->itemText(0)), "Anhänge ohne Archiveintrag mit Stempel"_w);
    EXPECT_EQ(art->itemIndex(), 0);
}

TEST_F(Fenster, PickingAMaskResetsTheIndexFieldsButSelectingItInCodeDoesNot) {
    auto f = mitBeispiel();
    auto* maske = c<QComboBox>(*f, "CB_mMaske");
    // setCurrentIndex does not emit QComboBox::activated, so the index fields keep their loaded
    // selection (type still at 3).
    maske->setCurrentIndex(2);
    EXPECT_EQ(c<QComboBox>(*f, "CB_mTyp")->currentIndex(), 3);
    // Emitting activated copies what a user's pick does. The index fields go back to index 0 and
    // are refilled from the new mask, with 5 entries each.
    emit maske->activated(2);
    for (const char* n : {"CB_mTyp", "CB_mFrom", "CB_mCc", "CB_mMarker"}) {
        EXPECT_EQ(c<QComboBox>(*f, n)->currentIndex(), 0) << n;
        EXPECT_EQ(c<QComboBox>(*f, n)->count(), 5) << n;
    }
}

TEST_F(Fenster, ChoosingATargetTakesOnlyAFolderWithAPath) {
    auto f = mitBeispiel();
    auto* ziel = c<QLineEdit>(*f, "E_vZiel");
    // The folder dialog answers from this queue, one entry per click. A missing choice and folder
    // 99999, which has no path, both leave the field as it was. meier is taken together with its
    // number in "tag".
    eloDialoge->folderChoices = {std::nullopt, 99999, meier};
    for (int i = 0; i < 2; ++i) {
        c<QPushButton>(*f, "B_vZiel")->click();
        EXPECT_EQ(text(ziel->text()), "Firma // Lieferanten");
    }
    c<QPushButton>(*f, "B_vZiel")->click();
    EXPECT_EQ(text(ziel->text()), "Firma // Kunden // Meier");
    EXPECT_EQ(ziel->property("tag").toInt(), meier);
}

TEST_F(Fenster, ChecksRefuseMissingTargetsMasksAndExchangeArchive) {
    struct Fall {
        const char* name;
        // speichern changes the settings before they are stored; aendern changes the open window.
        // Either may be empty. An empty meldung means the check must pass, and seite is then -1.
        std::function<void(TEinstellungen&)> speichern;
        std::function<void(TFAdmin&)> aendern;
        std::string meldung;
        int seite;
    };
    const std::string ziel = "Das Ablageziel muß definiert sein!"_w;
    const std::string maske = "Die Ablagemaske muß definiert sein!"_w;
    const std::string austausch = "Der Brisel Austauschordner muß definiert sein!"_w;
    // Selects the tree item tiefe levels below the first top-level item, taking the last child at
    // each level. Clearing the selection first leaves exactly one item selected.
    auto waehle = [](TFAdmin& f, int tiefe) {
        auto* baum = c<QTreeWidget>(f, "TV_aOrdner");
        QTreeWidgetItem* k = baum->topLevelItem(0);
        for (int i = 0; i < tiefe; ++i) k = k->child(k->childCount() - 1);
        baum->clearSelection();
        k->setSelected(true);
    };
    const std::vector<Fall> faelle{
        {"unknown mask on SarvoMail", [](TEinstellungen& w) { w.typen[Sarvomail].Mask = 42; }, {}, maske,
         TFAdmin::SeiteSarvoMail},
        {"hidden pages are not checked",
         [](TEinstellungen& w) {
             // Mask 42 fails on its own, but with sameValues on that page is hidden, so the check
             // must pass.
             w.typen[Sarvomail].Mask = 42;
             w.allgemein.sameValues = true;
         },
         {}, "", -1},
        {"sent items into a folder below the top level",
         [this](TEinstellungen& w) { w.typen[Outbox].stdDest = meier; }, {}, ziel, TFAdmin::SeitePostausgang},
        {"postbox unticked without a target", {},
         [](TFAdmin& f) {
             c<QLineEdit>(f, "E_dZiel")->clear();
             c<QCheckBox>(f, "CB_dPostbox")->setChecked(false);
         },
         ziel, TFAdmin::SeiteVideo},
        {"tree root", {}, [&](TFAdmin& f) { waehle(f, 0); }, austausch, TFAdmin::SeiteAustausch},
        {"inbox itself", {}, [&](TFAdmin& f) { waehle(f, 1); }, austausch, TFAdmin::SeiteAustausch},
        {"sub-archive", {}, [&](TFAdmin& f) { waehle(f, 2); }, "", -1},
        {"exchange switched off", {},
         [&](TFAdmin& f) {
             waehle(f, 0);
             c<QCheckBox>(f, "CB_aUse")->setChecked(false);
         },
         "", -1},
    };
    // The recorder is not reset between cases, so counts are taken relative to the size before
    // each check.
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        auto w = beispiel();
        if (fall.speichern) fall.speichern(w);
        speichere(w);
        // Each case opens a new window over freshly stored settings, so no change carries over
        // from the previous case.
        auto f = oeffne();
        if (fall.aendern) fall.aendern(*f);
        // The general page is brought to front first. A failing check must then switch to the
        // failing page, which the last assertion sees.
        seiten(*f)->setCurrentIndex(TFAdmin::SeiteAllgemein);
        const auto vorher = ui->messages().size();
        // checkForm returns true exactly when the case expects no message.
        EXPECT_EQ(f->checkForm(), fall.meldung.empty());
        if (fall.meldung.empty()) {
            EXPECT_EQ(ui->messages().size(), vorher);
        } else {
            ASSERT_EQ(ui->messages().size(), vorher + 1);
            EXPECT_EQ(ui->messages().back(), fall.meldung);
            EXPECT_EQ(seiten(*f)->currentIndex(), fall.seite);
        }
    }
}

TEST_F(Fenster, OkSavesWhatTheWindowShowsAndCloses) {
    auto f = mitBeispiel();
    // The outbox postbox is unticked so the target combo can be saved. Its index 1 saves as
    // lieferanten.
    c<QCheckBox>(*f, "CB_oPostbox")->setChecked(false);
    c<QComboBox>(*f, "CB_oZiel")->setCurrentIndex(1);
    c<QComboBox>(*f, "CB_oMaske")->setCurrentIndex(1);
    // activated resets the outbox's index fields. Bcc index 3 then saves as field 2.
    emit c<QComboBox>(*f, "CB_oMaske")->activated(1);
    c<QComboBox>(*f, "CB_oBcc")->setCurrentIndex(3);
    c<TimerFeld>(*f, "SE_Timer")->setText("1");
    // OK saves, shows the restart message and hides the window.
    c<QCheckBox>(*f, "CB_useRules")->setChecked(false);
    c<QPushButton>(*f, "BB_OK")->click();

    EXPECT_EQ(ui->messages().back(), "Um die neuen Einstellungen zu verwenden, muss zettory neu gestartet werden.");
    EXPECT_FALSE(f->isVisible());

    auto erwartet = beispiel();
    auto& a = erwartet.allgemein;
    // The timer value "1" is raised to the 2-minute minimum, which is 120000 when stored.
    a.TimerInt = 120000;  // fewer than 2 minutes count as 2
    a.useWorkflow = false;
    a.useRules = false;
    auto& o = erwartet.typen[Outbox];
    o.stdDest = lieferanten;
    o.Mask = 3;
    o.BccID = 2;
    o.stdMethod = 2;
    // eMail's ToID 3 loaded as index 0, the no-field entry, and saves as -1.
    erwartet.typen[Email].ToID = -1;
    erwartet.typen[Fax].stdDest = 0;  // the postbox shown for -1 saves as 0
    const auto gelesen = ladeEinstellungen();
    EXPECT_EQ(gelesen.allgemein, erwartet.allgemein);
    // Each type's values are compared on their own, so a failure names the type index.
    for (std::size_t i = 0; i < TypAnzahl; ++i) EXPECT_EQ(gelesen.typen[i], erwartet.typen[i]) << i;
    EXPECT_EQ(gelesen.regeln, erwartet.regeln);
}

TEST_F(Fenster, AFieldIsSavedByItsPlaceEvenWhenAnotherFieldHasTheSameName) {
    auto f = mitBeispiel();
    // The fax mask names fields 0 and 1 both "Nummer".
    c<QComboBox>(*f, "CB_fFrom")->setCurrentIndex(2);
    c<QPushButton>(*f, "BB_ueber")->click();
    EXPECT_EQ(ladeEinstellungen().typen[Fax].FromID, 1);
}

TEST_F(Fenster, OneSetForAllTypesSavesTheEmailPageIntoEveryTypeAndShowsItAfterwards) {
    auto f = mitBeispiel();
    c<QCheckBox>(*f, "CB_gleich")->setChecked(true);
    // "apply" saves like OK but leaves the window open.
    c<QPushButton>(*f, "BB_ueber")->click();
    EXPECT_TRUE(f->isVisible());
    const auto gelesen = ladeEinstellungen();
    const auto& m = gelesen.typen[Email];
    // With sameValues on, every other type gets the eMail page's mask, target and sender field.
    for (auto i : {Fax, Sarvomail, Sms, Voice, Video}) {
        EXPECT_EQ(gelesen.typen[i].Mask, m.Mask);
        EXPECT_EQ(gelesen.typen[i].stdDest, m.stdDest);
        EXPECT_EQ(gelesen.typen[i].FromID, m.FromID);
    }
    // Unticking shows the pages again, now filled with the values copied from eMail.
    c<QCheckBox>(*f, "CB_gleich")->setChecked(false);
    EXPECT_EQ(text(c<QComboBox>(*f, "CB_sMaske")->currentText()), "Post");
    EXPECT_EQ(c<QComboBox>(*f, "CB_sFrom")->currentIndex(), 2);
    EXPECT_EQ(text(c<QLineEdit>(*f, "E_sZiel")->text()), "Firma // Kunden");
}

TEST_F(Fenster, AFailedSaveIsReportedAndTheWindowStays) {
    auto f = mitBeispiel();
    zt::platform::RegistryFaults regeln;
    // Only writes under this one key fail. The other keys may still be written.
    regeln.failWrite = {"Software\\Kelvorn\\zettory\\fax"};
    zt::platform::setCurrentRegistry(zt::platform::faultyRegistry(registry, regeln));
    const std::string fehler =
        "Die Werte konnten nicht gespeichert werden.\n\rMöglicherweise besitzen Sie keine ausreichenden Rechte."_w;
    // Both buttons report the failed write and keep the window open.
    for (const char* knopf : {"BB_OK", "BB_ueber"}) {
        c<QPushButton>(*f, knopf)->click();
        EXPECT_EQ(ui->messages().back(), fehler) << knopf;
        EXPECT_TRUE(f->isVisible());
    }
}

TEST_F(Fenster, ATimerTooLargeForTheIntervalSavesNothing) {
    auto f = mitBeispiel();
    const auto vorher = ladeEinstellungen();
    auto* timer = c<TimerFeld>(*f, "SE_Timer");
    // The timer field's value is multiplied by 60000 when stored. 35791 × 60000 = 2147460000 fits
    // in 2147483647, but 35792 × 60000 = 2147520000 does not. So 35792 is refused, and the message
    // names 35791 as the largest value.
    timer->setText("35792");
    // A changed box gives the save something to write. Settings equal to the earlier ones then
    // prove nothing was written.
    c<QCheckBox>(*f, "CB_Wv")->setChecked(true);
    c<QPushButton>(*f, "BB_OK")->click();
    EXPECT_NE(ui->messages().back().find("35791"), std::string::npos);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(ladeEinstellungen(), vorher);

    // The largest accepted value is stored exactly, with no clamping.
    timer->setText("35791");
    c<QPushButton>(*f, "BB_ueber")->click();
    EXPECT_EQ(ladeEinstellungen().allgemein.TimerInt, 2147460000);
}

TEST_F(Fenster, TheTimerTakesDigitsOnlyAndNothingElseIsSavedAsSomeInterval) {
    auto f = mitBeispiel();
    auto* timer = c<TimerFeld>(*f, "SE_Timer");
    // A letter typed for a digit does not get into the field.
    timer->clear();
    QTest::keyClicks(timer, QStringLiteral("1O"));
    EXPECT_EQ(text(timer->text()), "1");

    const auto vorher = ladeEinstellungen();
    const std::string keineZahl =
        "Bitte geben Sie die Minuten des Zeitintervalls als ganze Zahl ein. Es wurde nichts gespeichert."_w;
    for (const auto& [eingabe, meldung] : std::vector<std::pair<QString, std::string>>{
             {"1O", keineZahl}, {"", keineZahl}, {" 5", keineZahl}, {"99999999999", "35791"}}) {
        SCOPED_TRACE(text(eingabe));
        timer->setText(eingabe);
        // Toggling makes each round a real change, so an accidental save would show in the final
        // comparison.
        c<QCheckBox>(*f, "CB_Wv")->toggle();
        for (const char* knopf : {"BB_OK", "BB_ueber"}) {
            // A new recorder for each button, so exactly one message is expected per click.
            vergiss();
            c<QPushButton>(*f, knopf)->click();
            ASSERT_EQ(ui->messages().size(), 1u) << knopf;
            EXPECT_NE(ui->messages()[0].find(meldung), std::string::npos) << ui->messages()[0];
            EXPECT_TRUE(f->isVisible());
        }
    }
    EXPECT_EQ(ladeEinstellungen(), vorher);
}

TEST_F(Fenster, AnExportRefusedByTheTimerWritesNoFile) {
    auto f = mitBeispiel();
    const auto datei = dir() / "zu-gross.zt";
    // The file dialog answers with this path.
    dialoge->datei = datei;
    // Export runs the same timer check as saving. The refused value leaves no file behind, and
    // IniDatei stays empty.
    c<TimerFeld>(*f, "SE_Timer")->setText("35792");
    c<QAction>(*f, "MMExportieren")->trigger();
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_NE(ui->messages()[0].find("35791"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(datei));
    EXPECT_TRUE(f->IniDatei.empty());
}

TEST_F(Fenster, LeavingTheTimerFieldBringsItIntoRange) {
    auto f = mitBeispiel();
    auto* timer = c<TimerFeld>(*f, "SE_Timer");
    for (const auto& [ein, aus] : std::vector<std::pair<QString, std::string>>{{"", "10"}, {"0", "2"}, {"-7", "2"}, {"7", "7"}}) {
        timer->setText(ein);
        // Leaving the field is called directly. Empty becomes 10, 0 and negative values become 2,
        // and a value in range stays as it is.
        f->SE_TimerExit();
        EXPECT_EQ(text(timer->text()), aus) << text(ein);
    }
}

TEST_F(Fenster, EndingAsksWhetherToSave) {
    auto f = mitBeispiel();
    const auto vorher = ladeEinstellungen();
    c<QCheckBox>(*f, "CB_Wv")->setChecked(true);
    // The question's answers are taken in order: Abbrechen keeps the window open, then Nein closes
    // it without saving.
    dialoge->antworten = {Antwort::Abbrechen, Antwort::Nein};
    f->MMEndeClick();
    EXPECT_TRUE(f->isVisible());
    f->MMEndeClick();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(ladeEinstellungen(), vorher);
}

TEST_F(Fenster, EndingAnsweredJaSavesAsOkDoes) {
    // Ja with a page that fails its check: the message, nothing saved, the
    // window stays.
    auto w = beispiel();
    // Mask 42 fails the check, so the first Ja must not save.
    w.typen[Sarvomail].Mask = 42;
    speichere(w);
    const auto vorher = ladeEinstellungen();
    auto f = oeffne();
    c<QCheckBox>(*f, "CB_Wv")->setChecked(true);
    // Ja runs the same check and save as OK.
    dialoge->antworten = {Antwort::Ja};
    f->MMEndeClick();
    EXPECT_EQ(ui->messages().back(), "Die Ablagemaske muß definiert sein!"_w);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(ladeEinstellungen(), vorher);

    // Ja once the page is mended: saved, the restart message, the window closes.
    c<QComboBox>(*f, "CB_tMaske")->setCurrentIndex(0);
    dialoge->antworten = {Antwort::Ja};
    f->MMEndeClick();
    EXPECT_EQ(ui->messages().back(), "Um die neuen Einstellungen zu verwenden, muss zettory neu gestartet werden.");
    EXPECT_FALSE(f->isVisible());
    const auto gespeichert = ladeEinstellungen();
    EXPECT_TRUE(gespeichert.allgemein.useWv);
    EXPECT_EQ(gespeichert.typen[Sarvomail].Mask, 0);
}

TEST_F(Fenster, InhaltOpensTheHelpIndexAndF1TheHelpOfThePageInFront) {
    auto f = mitBeispiel();
    // F1 is only handled in the active window, so the window is made active first.
    QApplication::setActiveWindow(f.get());
    auto* seiten = f->ctl<QTabWidget>(QStringLiteral("PC_Seiten"));
    // Every page: its own context number, or its named place for the two
    // pages that have none (where each leads is the help's own test).
    const std::vector<std::pair<int, std::string>> erwartet{
        {TFAdmin::SeiteAllgemein, "kontext-1000.html"},   {TFAdmin::SeiteAustausch, "kontext-1002.html"},
        {TFAdmin::SeiteEMail, "kontext-1004.html"},       {TFAdmin::SeiteFax, "kontext-1005.html"},
        {TFAdmin::SeiteSarvoMail, "kontext-1006.html"},   {TFAdmin::SeiteSms, "kontext-1007.html"},
        {TFAdmin::SeiteVoice, "kontext-1008.html"},       {TFAdmin::SeiteVideo, "kontext-video.html"},
        {TFAdmin::SeitePostausgang, "kontext-1009.html"}, {TFAdmin::SeiteArchivstruktur, "kontext-archivstruktur.html"},
    };
    for (const auto& [seite, datei] : erwartet) {
        // Some pages may be hidden by the loaded switches. Each one is made visible first so that
        // it can be brought to front.
        seiten->setTabVisible(seite, true);
        seiten->setCurrentIndex(seite);
        dialoge->hilfe.clear();
        // F1 is sent to the page in front, and each press must open exactly one help file.
        QTest::keyClick(seiten->currentWidget(), Qt::Key_F1);
        ASSERT_EQ(dialoge->hilfe.size(), 1u) << seite;
        EXPECT_EQ(dialoge->hilfe[0].filename(), datei) << seite;
        // The path has to exist as a regular file, not just carry the right name.
        EXPECT_TRUE(std::filesystem::is_regular_file(dialoge->hilfe[0])) << dialoge->hilfe[0];
    }
    dialoge->hilfe.clear();
    // The menu's help entry opens the index rather than a page's own help.
    f->findChild<QAction*>(QStringLiteral("MMHilfe"))->trigger();
    ASSERT_EQ(dialoge->hilfe.size(), 1u);
    EXPECT_EQ(dialoge->hilfe[0].filename(), "index.html");
    EXPECT_TRUE(std::filesystem::is_regular_file(dialoge->hilfe[0])) << dialoge->hilfe[0];
}

// --- start without ELO or without the server ------------------------------------------

TEST_F(Fenster, WithoutALoggedOnEloClientTheProgramEndsAfterItsMessage) {
    speichere(beispiel());
    // The archive client is logged off before the window opens. The window shows only its message,
    // asks the program to end, and loads nothing, so the mask combo stays empty.
    elo->logOff();
    auto f = oeffne();
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Bitte starten Sie ELO"});
    EXPECT_TRUE(ui->endRequested());
    EXPECT_EQ(c<QComboBox>(*f, "CB_mMaske")->count(), 0);
}

TEST_F(Fenster, SettingsThatCannotBeReadEndTheProgramInsteadOfBeingOverwritten) {
    speichere(beispiel());
    zt::platform::RegistryFaults regeln;
    // A single stored value fails to read. The program must end rather than go on with values that
    // a later save would write over the stored ones.
    regeln.failRead = {{"Software\\Kelvorn\\zettory\\email", "Mask"}};
    zt::platform::setCurrentRegistry(zt::platform::faultyRegistry(registry, regeln));
    auto f = oeffne();
    EXPECT_EQ(ui->messages(),
              std::vector<std::string>{"Die Einstellungen konnten nicht aus der Registrierung gelesen werden."});
    EXPECT_TRUE(ui->endRequested());
}

TEST_F(Fenster, ARegistryFileThatCannotBeReadIsNamedAsSuchAndLeftAlone) {
    const auto kaputt = dir() / "kaputt.reg";
    // A truncated registry file. The second case is a folder at the path where a registry file is
    // expected.
    zt::test::writeFile(kaputt, "WINE REGISTRY Version 2\n[Software\\Kelvorn\n\"halb");
    const auto ordner = dir() / "ordner.reg";
    std::filesystem::create_directory(ordner);
    for (const auto& datei : {kaputt, ordner}) {
        SCOPED_TRACE(datei.filename().string());
        // Each case starts with a new recorder, so its single message is checked on its own.
        vergiss();
        zt::platform::setCurrentRegistry(zt::platform::fileRegistry(datei.string()));
        const auto vorher = dateienIn(dir());
        auto f = oeffne();
        EXPECT_EQ(ui->messages(),
                  std::vector<std::string>{"Die Einstellungen konnten nicht aus der Registrierung gelesen werden."});
        EXPECT_TRUE(ui->endRequested());
        // Reading fails without creating or deleting any file in the folder. The truncated file's
        // content must also stay the same.
        EXPECT_EQ(dateienIn(dir()), vorher);
    }
    EXPECT_EQ(zt::test::readFile(kaputt), "WINE REGISTRY Version 2\n[Software\\Kelvorn\n\"halb");
}

TEST_F(Fenster, WithoutTheServerTheTreeStaysEmptyAndTheStoredArchiveIsKept) {
    auto w = beispiel();
    // The exchange folder is switched off, so the unreachable server is reported but does not
    // block saving.
    w.allgemein.useExchangeFolder = false;
    speichere(w);
    // With the server unreachable, the window shows one message, does not end, and the archive
    // tree stays empty.
    server->setSetting("reachable", "0");
    auto f = oeffne();
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Es konnte nicht auf den Quorvex-Server zugegriffen werden."});
    EXPECT_FALSE(ui->endRequested());
    EXPECT_EQ(c<QTreeWidget>(*f, "TV_aOrdner")->topLevelItemCount(), 0);

    // With nothing selected in the empty tree, OK keeps the stored Source rather than clearing it.
    c<QPushButton>(*f, "BB_OK")->click();
    EXPECT_EQ(ladeEinstellungen().allgemein.Source, alt);
}

TEST_F(Fenster, WithoutTheServerTheExchangeArchiveInUseIsKeptAndTheRestSaved) {
    auto w = beispiel();
    speichere(w);
    server->setSetting("reachable", "0");
    auto f = oeffne();
    ASSERT_EQ(ui->messages(), std::vector<std::string>{"Es konnte nicht auf den Quorvex-Server zugegriffen werden."});
    c<QCheckBox>(*f, "CB_Wv")->setChecked(true);
    // With the exchange folder on but no tree, "apply" still saves the other values and keeps the
    // stored archive. No further message is shown.
    c<QPushButton>(*f, "BB_ueber")->click();
    EXPECT_EQ(ui->messages().size(), 1u);
    auto gespeichert = ladeEinstellungen();
    EXPECT_TRUE(gespeichert.allgemein.useWv);
    EXPECT_TRUE(gespeichert.allgemein.useExchangeFolder);
    EXPECT_EQ(gespeichert.allgemein.Source, alt);

    c<QCheckBox>(*f, "CB_Wv")->setChecked(false);
    c<QPushButton>(*f, "BB_OK")->click();
    EXPECT_EQ(ui->messages().back(), "Um die neuen Einstellungen zu verwenden, muss zettory neu gestartet werden.");
    gespeichert = ladeEinstellungen();
    EXPECT_FALSE(gespeichert.allgemein.useWv);
    EXPECT_EQ(gespeichert.allgemein.Source, alt);

    // Without a stored archive there is none to keep: the message says why
    // none can be chosen, and nothing is saved.
    w.allgemein.Source.clear();
    speichere(w);
    const auto vorher = ladeEinstellungen();
    vergiss();
    auto g = oeffne();
    c<QCheckBox>(*g, "CB_Wv")->setChecked(true);
    c<QPushButton>(*g, "BB_OK")->click();
    EXPECT_EQ(ui->messages().back(),
              "Der Brisel Austauschordner muß definiert sein!\n\rEs konnte nicht auf den Quorvex-Server zugegriffen werden."_w);
    EXPECT_TRUE(g->isVisible());
    EXPECT_EQ(ladeEinstellungen(), vorher);
}

// --- export and import ----------------------------------------------------------------------

TEST_F(Fenster, ExportAndImportCarryTheSettingsButNotTheStructureValues) {
    auto f = mitBeispiel();
    const auto datei = dir() / "einstellungen.zt";
    dialoge->datei = datei;
    // Exporting writes the file but does not make it the window's IniDatei.
    f->MMExportierenClick();
    EXPECT_TRUE(f->IniDatei.empty());
    ASSERT_TRUE(std::filesystem::exists(datei));
    // sammleWerte gathers the window's current values into a TEinstellungen, the same shape that
    // is stored and compared.
    const TEinstellungen exportiert = f->sammleWerte();

    // A different window state, then the import brings the file's values back.
    auto w = beispiel();
    w.typen[Email].Mask = 0;
    w.typen[Email].stdMethod = 3;
    w.allgemein.Source = projekte;
    w.allgemein.ignoreFlag = false;
    w.regeln = {{"Andere", "x", 1, 0}};
    // Different stored values, so only the import can bring the exported ones back into the second
    // window.
    speichere(w);
    auto g = oeffne();
    g->MMImportierenClick();
    // Importing the same file a second time gives no message and no further change.
    g->MMImportierenClick();
    EXPECT_TRUE(ui->messages().empty());
    auto importiert = g->sammleWerte();
    // ignoreFlag is not imported; the box keeps the value that was loaded. It is copied over
    // before comparing so the rest can be compared whole.
    importiert.allgemein.ignoreFlag = exportiert.allgemein.ignoreFlag;
    EXPECT_FALSE(c<QCheckBox>(*g, "CB_ignoreFlag")->isChecked());
    EXPECT_EQ(importiert, exportiert);
    EXPECT_EQ(c<QComboBox>(*g, "CB_mMaske")->count(), 3);
    EXPECT_EQ(c<QComboBox>(*g, "CB_oZiel")->count(), 2);
    EXPECT_EQ(c<QListWidget>(*g, "LB_Regeln")->count(), 2);
    ASSERT_EQ(c<QTreeWidget>(*g, "TV_aOrdner")->selectedItems().size(), 1);
    // The tree selects the exported archive alt, not the projekte that the second window loaded.
    EXPECT_EQ(archivIdVon(c<QTreeWidget>(*g, "TV_aOrdner")->selectedItems().front()), alt);
    // Nothing reaches the registry until the user saves.
    EXPECT_EQ(ladeEinstellungen().regeln, w.regeln);
}

TEST_F(Fenster, ImportingAFileThatDoesNotExistChangesNothing) {
    auto f = mitBeispiel();
    const auto vorher = f->sammleWerte();
    dialoge->datei = dir() / "fehlt.zt";
    f->MMImportierenClick();
    // A file that does not exist is ignored silently, and the window's values stay the same.
    EXPECT_EQ(f->sammleWerte(), vorher);
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(Fenster, ImportingAFileWithoutSettingsOrThatCannotBeReadIsRefusedBeforeTheWindowChanges) {
    auto f = mitBeispiel();
    const auto vorher = f->sammleWerte();
    const auto gespeichert = ladeEinstellungen();
    const int zeilen = c<QListWidget>(*f, "LB_Regeln")->count();
    const auto fremd = dir() / "notizen.zt";
    // A file with sections, but none holding the settings.
    zt::test::writeFile(fremd, "[ANDERES]\r\nuseOutbox=0\r\n[COMMON]\r\n");
    const auto ordner = dir() / "ordner.zt";
    std::filesystem::create_directory(ordner);
    // A fifo is refused at once, not waited on.
    const auto fifo = dir() / "fifo.zt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string keine = " enthält keine Einstellungen von zettory."_w;
    for (const auto& [datei, grund] : std::vector<std::pair<std::filesystem::path, std::string>>{
             {fremd, keine}, {ordner, " kann nicht gelesen werden."}, {fifo, " kann nicht gelesen werden."}}) {
        SCOPED_TRACE(datei.filename().string());
        vergiss();
        dialoge->datei = datei;
        f->MMImportierenClick();
        // Each message names the file and the reason, then says nothing was imported. The window,
        // the rule list, IniDatei and the stored settings all stay the same.
        EXPECT_EQ(ui->messages(), std::vector<std::string>{"Die Datei "_w + datei.string() + grund +
                                                            "\n\rEs wurden keine Einstellungen importiert."});
        EXPECT_EQ(f->sammleWerte(), vorher);
        EXPECT_EQ(c<QListWidget>(*f, "LB_Regeln")->count(), zeilen);
        EXPECT_TRUE(f->IniDatei.empty());
        EXPECT_EQ(ladeEinstellungen(), gespeichert);
    }
}

TEST_F(Fenster, AnExportTheFileRefusesIsReportedAndTheWindowGoesOn) {
    auto f = mitBeispiel();
    // Export into folders that do not exist. The message begins with "In ", and the window stays
    // usable with IniDatei still empty.
    dialoge->datei = dir() / "gibt" / "es" / "nicht.zt";
    c<QAction>(*f, "MMExportieren")->trigger();
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("In ", 0), 0u) << ui->messages()[0];
    EXPECT_TRUE(f->IniDatei.empty());
}

// --- single instance ----------------------------------------------------------------------

TEST_F(Fenster, OnlyOneInstanceRunsAtATime) {
    // The returned handle holds the single-instance claim for as long as it lives.
    auto erste = pruefeEinzigeInstanz();
    ASSERT_TRUE(erste);
    EXPECT_TRUE(ui->messages().empty());
    // A second claim while the first is held fails and shows the already-running message.
    EXPECT_FALSE(pruefeEinzigeInstanz());
    EXPECT_EQ(ui->messages().back(),
              "Diese Anwendung läuft bereits!\n\rUm Konflikte zu vermeiden, lässt sich nur eine Instanz zur Zeit ausführen."_w);
    // Releasing the first claim lets a new one succeed.
    erste.reset();
    EXPECT_TRUE(pruefeEinzigeInstanz());
}

}  // namespace
}  // namespace zt::config::test
