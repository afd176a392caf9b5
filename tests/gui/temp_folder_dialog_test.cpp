#include "zettory/gui/temp_folder_dialog.h"

#include <filesystem>
#include <memory>

#include <QFileSystemModel>
#include <QPushButton>
#include <QTreeView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "zettory/test/modal.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/qt_ui.h"
#include "zettory/gui/widget_text.h"
#include "zettory/test/scratch.h"

namespace {

using namespace zt::text::literals;
using zt::gui::GewaehlterOrdner;
using zt::gui::TFTempordner;
using zt::test::kind;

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
        auto* baum = kind<QTreeView>(dialog, "STV_Ordner");
        auto* modell = qobject_cast<QFileSystemModel*>(baum->model());
        baum->setCurrentIndex(modell->index(QString::fromStdString(ordner.string())));
    }

    std::shared_ptr<zt::platform::RecordingUi> ui;
};

TEST_F(TempFolderDialog, CreationClearsTheLastChoiceAndShowsTheCaption) {
    GewaehlterOrdner = "/alt";
    TFTempordner dialog;
    EXPECT_EQ(GewaehlterOrdner, "");
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Bitte wählen Sie den temoprären Ordner:"));
    ASSERT_NE(kind<QPushButton>(&dialog, "BB_Abbruch"), nullptr);
    EXPECT_EQ(kind<QPushButton>(&dialog, "BB_Abbruch")->text(), "Abbrechen");
    EXPECT_EQ(kind<QPushButton>(&dialog, "BB_OK")->text(), "OK");
}

TEST_F(TempFolderDialog, OkTakesTheSelectedFolder) {
    TFTempordner dialog;
    const auto ordner = dir() / "Ablage Müller";
    waehle(&dialog, ordner);
    QTest::mouseClick(kind<QPushButton>(&dialog, "BB_OK"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(GewaehlterOrdner, zt::text::fromUtf8(ordner.string()).value());
}

TEST_F(TempFolderDialog, OkWithoutSelectionConfirmsAnEmptyName) {
    TFTempordner dialog;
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
    dialog.show();
    waehle(&dialog, dir() / "日本");
    QTest::mouseClick(kind<QPushButton>(&dialog, "BB_OK"), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(GewaehlterOrdner, "");
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_NE(ui->messages()[0].find("Bitte wählen Sie einen anderen Ordner."_w), std::string::npos);
}

TEST_F(TempFolderDialog, QtUiAsksWithTheDialog) {
    zt::gui::QtUi qtUi(">zettory< for SarvoSoftware");
    const auto ordner = dir() / "temp";
    zt::test::beiModalemFenster([&](QWidget* fenster) {
        ASSERT_NE(qobject_cast<TFTempordner*>(fenster), nullptr);
        waehle(fenster, ordner);
        QTest::mouseClick(kind<QPushButton>(fenster, "BB_OK"), Qt::LeftButton);
    });
    EXPECT_EQ(qtUi.chooseTempFolder(), std::optional<std::string>(ordner.string()));

    zt::test::beiModalemFenster([&](QWidget* fenster) {
        waehle(fenster, ordner);
        QTest::mouseClick(kind<QPushButton>(fenster, "BB_Abbruch"), Qt::LeftButton);
    });
    EXPECT_EQ(qtUi.chooseTempFolder(), std::nullopt);
}

}  // namespace
