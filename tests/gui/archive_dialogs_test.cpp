/*
 * Drives the archive dialogs from outside. Each test registers, through
 * zt::test::beiModalemFenster, what to do with the next modal window, and then makes the call that
 * opens it. The callback inspects and operates the window, and its results are read only after the
 * call returns. The folder test checks the title, the tree built from parent numbers, that OK
 * starts disabled, and that only OK yields a folder number. The keyword test checks that
 * editKeywords asks through the global Ui and returns its answer.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "zettory/test/modal.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/archive_dialogs.h"
#include "zettory/test/recording_ui.h"

namespace {

using namespace zt::text::literals;
using zt::test::kind;

// A modal window asks the Ui whether the program is ending.
class ArchiveFolderDialog : public ::testing::Test {
protected:
    // A fresh RecordingUi is set before the dialog object exists, so the modal window finds it
    // when it consults the Ui.
    void SetUp() override { zt::platform::setUi(std::make_shared<zt::platform::RecordingUi>()); }
    // Clearing the global Ui keeps this recorder out of the other tests in the same binary.
    void TearDown() override { zt::platform::setUi(nullptr); }
};

TEST_F(ArchiveFolderDialog, GivesTheFolderChosenInTheTreeOrNothing) {
    zt::gui::QtArchiveDialogs dialoge;
    // A folder whose parent is not in the list stands at the top.
    const std::string muellerName = "Müller"_w;
    // Parent 0 and the absent 99 both put a folder at the top, so the top holds 11 and 14. Folder
    // 12 hangs under 11, and 13 under 12, giving Kunden > muellerName > 2026.
    const std::vector<zt::platform::ArchiveFolder> ordner{
        {11, 0, "Kunden"}, {12, 11, muellerName}, {13, 12, "2026"}, {14, 99, "Verwaist"}};
    QString titel;
    QStringList oben, unterMueller;
    // Starts true, so a callback that stops before the check cannot let the expectation pass.
    bool okVorDerWahl = true;
    zt::test::beiModalemFenster([&](QWidget* f) {
        titel = f->windowTitle();
        auto* baum = kind<QTreeWidget>(f, "TV_Ordner");
        ASSERT_NE(baum, nullptr);
        for (int i = 0; i < baum->topLevelItemCount(); ++i) oben << baum->topLevelItem(i)->text(0);
        // Top entry 0 is Kunden and its first child is the muellerName folder, so the top level
        // must keep the list's order.
        QTreeWidgetItem* mueller = baum->topLevelItem(0)->child(0);
        for (int i = 0; i < mueller->childCount(); ++i) unterMueller << mueller->child(i)->text(0);
        // The focus frame on a row, as the tree puts it on the first row when
        // it gets the focus, is no choice.
        baum->selectionModel()->setCurrentIndex(baum->model()->index(0, 0), QItemSelectionModel::NoUpdate);
        // Read after a focus-only move, so a current index without a selection must still leave OK
        // disabled.
        okVorDerWahl = kind<QPushButton>(f, "B_OK")->isEnabled();
        baum->setCurrentItem(mueller->child(0));
        QTest::mouseClick(kind<QPushButton>(f, "B_OK"), Qt::LeftButton);
    });
    // The call blocks in the modal window until the callback has chosen the child "2026" and
    // pressed OK, so it yields that folder's number, 13.
    EXPECT_EQ(dialoge.chooseFolder("Bitte wählen Sie das Ablageziel"_w, ordner), std::optional<std::int32_t>(13));
    EXPECT_EQ(titel, QString::fromUtf8("Bitte wählen Sie das Ablageziel"));
    EXPECT_EQ(oben, (QStringList{QStringLiteral("Kunden"), QStringLiteral("Verwaist")}));
    EXPECT_EQ(unterMueller, QStringList{QStringLiteral("2026")});
    EXPECT_FALSE(okVorDerWahl) << "OK before any folder is chosen";

    // Both ways out, the cancel button and closing the window itself, must yield nullopt.
    for (bool schliessKnopf : {false, true}) {
        zt::test::beiModalemFenster([schliessKnopf](QWidget* f) {
            if (schliessKnopf)
                f->close();
            else
                QTest::mouseClick(kind<QPushButton>(f, "B_Abbrechen"), Qt::LeftButton);
        });
        EXPECT_EQ(dialoge.chooseFolder("Bitte wählen Sie das Archivziel"_w, ordner), std::nullopt);
    }
}

TEST(ArchiveKeywordDialog, AsksThroughTheUi) {
    auto ui = std::make_shared<zt::platform::RecordingUi>();
    zt::platform::setUi(ui);
    // Answers are used in order: the first editKeywords gets true, the second false.
    ui->confirmations = {true, false};
    zt::gui::QtArchiveDialogs dialoge;
    EXPECT_TRUE(dialoge.editKeywords(12));
    EXPECT_FALSE(dialoge.editKeywords(12));
    ASSERT_EQ(ui->events().size(), 2u);
    EXPECT_EQ(ui->events()[0].kind, zt::platform::UiEvent::Kind::ConfirmOkCancel);
    // The document number passed in must appear in the question, followed by a space.
    EXPECT_NE(ui->events()[0].text.find("Dokuments 12 "), std::string::npos);
    zt::platform::setUi(nullptr);
}

}  // namespace
