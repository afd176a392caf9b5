// The rule list on the page "Allgemein" and the dialog "Ablageregel".
#include <filesystem>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "config_fixture.h"
#include "zettory/config/ui/radio_group.h"

namespace zt::config::test {
namespace {

using zt::common::TRegel;

class Regelliste : public KonfigTest {
protected:
    // Stores settings with every type's Mask set to 3 and the given rules, then opens the window
    // on them.
    std::unique_ptr<TFAdmin> mitRegeln(std::vector<TRegel> regeln) {
        TEinstellungen w;
        for (auto& t : w.typen) t.Mask = 3;
        w.regeln = std::move(regeln);
        speichere(w);
        return oeffne();
    }
    static QListWidget* liste(TFAdmin& f) { return f.ctl<QListWidget>(QStringLiteral("LB_Regeln")); }
    static QPushButton* knopf(TFAdmin& f, const char* n) { return f.ctl<QPushButton>(QString::fromLatin1(n)); }
    static std::vector<std::string> namen(TFAdmin& f) {
        std::vector<std::string> out;
        out.reserve(f.Regeln.size());
        for (const auto& r : f.Regeln) out.push_back(r.Name);
        std::vector<std::string> zeilen;
        zeilen.reserve(static_cast<std::size_t>(liste(f)->count()));
        for (int i = 0; i < liste(f)->count(); ++i) zeilen.push_back(text(liste(f)->item(i)->text()));
        // The list widget must show the same names in the same order as the rule table. Every call
        // checks this.
        EXPECT_EQ(out, zeilen) << "the list must show the rule table line for line";
        return out;
    }
    // Which of up, down, change, delete are enabled.
    static std::string knoepfe(TFAdmin& f) {
        std::string s;
        // For example, "1011" means down is greyed while up, change and delete are enabled.
        for (const char* n : {"B_RUp", "B_RDown", "B_RChange", "B_RDelete"}) s += knopf(f, n)->isEnabled() ? '1' : '0';
        return s;
    }
    static QLineEdit* feld(TF_Regel& d, const char* n) { return d.findChild<QLineEdit*>(QString::fromLatin1(n)); }
    static QComboBox* ablage(TF_Regel& d) { return d.findChild<QComboBox*>(QStringLiteral("CB_Ablage")); }
    static void ok(TF_Regel& d) { d.findChild<QPushButton*>(QStringLiteral("B_OK"))->click(); }
};

TEST_F(Regelliste, ANewRuleAsksForItsFolderBeforeItIsAdded) {
    auto f = mitRegeln({{"A", "a", 0, 0}});
    eloDialoge->folderChoices = {meier};
    bool gezeigt = false;
    spieleRegel([&](TF_Regel& d) {
        gezeigt = true;
        // A new rule opens with the name "neue Regel", source item 0, folder choice 0 and no ELO
        // path.
        EXPECT_EQ(text(feld(d, "E_Name")->text()), "neue Regel");
        EXPECT_EQ(d.findChild<RadioGroup*>(QStringLiteral("RG_Quelle"))->itemIndex(), 0);
        EXPECT_EQ(ablage(d)->currentIndex(), 0);
        EXPECT_TRUE(feld(d, "E_ELO")->text().isEmpty());

        ok(d);
        // OK is refused first for the missing search text, and the dialog stays open.
        EXPECT_EQ(ui->messages().back(), "Bitte geben Sie den Text ein, nach dem gesucht werden soll");
        feld(d, "E_Text")->setText(QStringLiteral("Meier"));
        d.findChild<RadioGroup*>(QStringLiteral("RG_Quelle"))->setItemIndex(3);
        // OK without a folder opens ELO's folder dialog and stays open.
        ok(d);
        // The folder dialog returns meier from folderChoices and fills E_ELO. The dialog still
        // counts as rejected until the next OK accepts it.
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(text(feld(d, "E_ELO")->text()), "Firma // Kunden // Meier");
        ok(d);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    knopf(*f, "B_RAdd")->click();
    ASSERT_TRUE(gezeigt);
    EXPECT_EQ(namen(*f), (std::vector<std::string>{"A", "neue Regel"}));
    EXPECT_EQ(f->Regeln[1], (TRegel{"neue Regel", "Meier", 3, meier}));
    // The new rule is appended and becomes the current row. Being last, it greys the down button.
    EXPECT_EQ(liste(*f)->currentRow(), 1);
    EXPECT_EQ(knoepfe(*f), "1011");
    // Only one folder dialog was opened across the three OK clicks.
    EXPECT_EQ(eloDialoge->folderCaptions().size(), 1u);
}

TEST_F(Regelliste, F1InTheDialogOpensTheHelpOfTheRuleDialog) {
    auto f = mitRegeln({});
    spieleRegel([&](TF_Regel& d) {
        QApplication::setActiveWindow(&d);
        QTest::keyClick(feld(d, "E_Name"), Qt::Key_F1);
        d.findChild<QPushButton*>(QStringLiteral("B_Abbrechen"))->click();
    });
    knopf(*f, "B_RAdd")->click();
    ASSERT_EQ(dialoge->hilfe.size(), 1u);
    // F1 in the name field opens the rule dialog's help page, and that file must exist.
    EXPECT_EQ(dialoge->hilfe[0].filename(), "kontext-1001.html");
    EXPECT_TRUE(std::filesystem::is_regular_file(dialoge->hilfe[0])) << dialoge->hilfe[0];
}

TEST_F(Regelliste, TheDialogRefusesAnEmptyNameAndCancelAddsNothing) {
    auto f = mitRegeln({});
    spieleRegel([&](TF_Regel& d) {
        feld(d, "E_Name")->clear();
        ok(d);
        EXPECT_EQ(ui->messages().back(), "Bitte geben Sie einen Namen für diese Regel an"_w);
        EXPECT_TRUE(d.isVisible());
        // A character the stored rules cannot hold is refused, not lost.
        feld(d, "E_Name")->setText(QString::fromUtf8("Kunde \u20AC \u4E2D"));
        feld(d, "E_Text")->setText(QStringLiteral("x"));
        ablage(d)->setCurrentIndex(1);
        ok(d);
        // A name with characters the stored rules cannot hold is refused with a message mentioning
        // "Zeichen", and the dialog stays open.
        EXPECT_NE(ui->messages().back().find("Zeichen"), std::string::npos);
        EXPECT_TRUE(d.isVisible());
        d.findChild<QPushButton*>(QStringLiteral("B_Abbrechen"))->click();
    });
    knopf(*f, "B_RAdd")->click();
    EXPECT_TRUE(f->Regeln.empty());
    EXPECT_EQ(liste(*f)->count(), 0);
    // After cancel there is no row, so all four buttons are greyed.
    EXPECT_EQ(knoepfe(*f), "0000");
}

TEST_F(Regelliste, EditingKeepsTheFolderAcrossAnotherActionAndChangesTheLine) {
    auto f = mitRegeln({{"A", "a", 0, meier}, {"B", "b", 5, 0}});
    liste(*f)->setCurrentRow(0);
    spieleRegel([&](TF_Regel& d) {
        EXPECT_EQ(text(feld(d, "E_ELO")->text()), "Firma // Kunden // Meier");
        // Each choice is sent as activated together with setting the index. Going to the postbox
        // and back to ELO must keep the meier folder.
        emit ablage(d)->activated(1);
        ablage(d)->setCurrentIndex(1);
        emit ablage(d)->activated(0);
        ablage(d)->setCurrentIndex(0);
        feld(d, "E_Name")->setText(QStringLiteral("A2"));
        ok(d);
    });
    knopf(*f, "B_RChange")->click();
    EXPECT_EQ(f->Regeln[0], (TRegel{"A2", "a", 0, meier}));
    EXPECT_EQ(namen(*f)[0], "A2");

    // The second rule goes to the postbox; "nicht übernehmen" makes it -1.
    liste(*f)->setCurrentRow(1);
    spieleRegel([&](TF_Regel& d) {
        // A rule with Dest 0 opens with the folder combo on index 1.
        EXPECT_EQ(ablage(d)->currentIndex(), 1);
        ablage(d)->setCurrentIndex(2);
        emit ablage(d)->activated(2);
        ok(d);
    });
    // A double-click opens the same dialog as the change button.
    emit liste(*f)->itemDoubleClicked(liste(*f)->item(1));
    EXPECT_EQ(f->Regeln[1].Dest, -1);
}

TEST_F(Regelliste, EditingANameKeepsEverythingElseOfTheRule) {
    // The stored rules know no length limit; only typing stops at 255.
    const std::string lang(300, 'x');
    struct Fall {
        const char* name;
        bool minimieren;
    };
    for (const Fall& fall : {Fall{"restored from minimised", true}, Fall{"longer than typing allows", false}}) {
        SCOPED_TRACE(fall.name);
        // Name and text are 300 characters long, more than a typed entry allows, yet only the new
        // name may change on save.
        auto f = mitRegeln({{lang, lang, 0, 0}});
        liste(*f)->setCurrentRow(0);
        spieleRegel([&](TF_Regel& d) {
            feld(d, "E_Name")->setText(QStringLiteral("B"));
            if (fall.minimieren) {
                // Minimising and restoring the dialog before OK must not drop the edited name.
                d.showMinimized();
                d.showNormal();
            }
            ok(d);
        });
        knopf(*f, "B_RChange")->click();
        EXPECT_EQ(f->Regeln[0], (TRegel{"B", lang, 0, 0}));
    }
}

TEST_F(Regelliste, ADoubleClickWithoutASelectedLineOpensNothing) {
    auto f = mitRegeln({{"A", "a", 0, 0}});
    bool gezeigt = false;
    spieleRegel([&](TF_Regel&) { gezeigt = true; });
    liste(*f)->setCurrentRow(-1);
    // With no current row, even a double-click without an item must not open the dialog.
    emit liste(*f)->itemDoubleClicked(nullptr);
    EXPECT_FALSE(gezeigt);
}

TEST_F(Regelliste, DeletingAndMovingKeepTableListAndButtonsInStep) {
    struct Fall {
        const char* name;
        int zeile;
        const char* knopf;
        std::vector<std::string> danach;
        int auswahl;
        std::string knoepfe;
    };
    const std::vector<TRegel> drei{{"A", "a", 0, 0}, {"B", "b", 1, -1}, {"C", "c", 2, 0}};
    // In three lines the result row decides the buttons. Deleting the middle line leaves row 1 as
    // the last, so down is greyed ("1011"). Moving the first line down leaves row 1 in the middle,
    // so all four are enabled ("1111").
    for (const auto& fall : std::vector<Fall>{
             {"delete the middle line", 1, "B_RDelete", {"A", "C"}, 1, "1011"},
             {"delete the last line", 2, "B_RDelete", {"A", "B"}, 1, "1011"},
             {"move the first line down", 0, "B_RDown", {"B", "A", "C"}, 1, "1111"},
             {"move the last line up", 2, "B_RUp", {"A", "C", "B"}, 1, "1111"},
         }) {
        SCOPED_TRACE(fall.name);
        auto f = mitRegeln(drei);
        liste(*f)->setCurrentRow(fall.zeile);
        knopf(*f, fall.knopf)->click();
        EXPECT_EQ(namen(*f), fall.danach);
        EXPECT_EQ(liste(*f)->currentRow(), fall.auswahl);
        EXPECT_EQ(knoepfe(*f), fall.knoepfe);
    }

    auto f = mitRegeln({{"A", "a", 0, 0}});
    liste(*f)->setCurrentRow(0);
    // A single line can move neither up nor down.
    EXPECT_EQ(knoepfe(*f), "0011");
    knopf(*f, "B_RDelete")->click();
    EXPECT_TRUE(f->Regeln.empty());
    EXPECT_EQ(liste(*f)->currentRow(), -1);
    EXPECT_EQ(knoepfe(*f), "0000");
    // After the last rule is deleted, add stays enabled while the others are greyed.
    EXPECT_TRUE(knopf(*f, "B_RAdd")->isEnabled());
}

TEST_F(Regelliste, TheOrderOfTheListIsTheOrderSaved) {
    auto f = mitRegeln({{"A", "a", 0, 0}, {"B", "b", 1, -1}});
    liste(*f)->setCurrentRow(1);
    knopf(*f, "B_RUp")->click();
    // BB_ueber writes the settings, and reading them back shows the moved order B, A.
    knopf(*f, "BB_ueber")->click();
    EXPECT_TRUE(ui->messages().empty());
    const auto regeln = ladeEinstellungen().regeln;
    ASSERT_EQ(regeln.size(), 2u);
    EXPECT_EQ(regeln[0].Name, "B");
    EXPECT_EQ(regeln[1].Name, "A");
}

}  // namespace
}  // namespace zt::config::test
