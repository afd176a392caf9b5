#include "zettory/gui/temp_folder_dialog.h"

#include <filesystem>
#include <memory>
#include <vector>

#include <QDir>
#include <QFileSystemModel>
#include <QIcon>
#include <QPushButton>
#include <QTreeView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "zettory/test/modal.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/qt_ui.h"
#include "zettory/gui/widget_text.h"
#include "zettory/test/recording_ui.h"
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

// The folders the tree shows opened, from the top.
std::vector<QString> offen(const QTreeView* baum, QModelIndex bis) {
    const auto* modell = qobject_cast<QFileSystemModel*>(baum->model());
    std::vector<QString> pfade;
    for (; bis.isValid(); bis = bis.parent())
        if (baum->isExpanded(bis)) pfade.insert(pfade.begin(), modell->filePath(bis));
    return pfade;
}

TEST_F(TempFolderDialog, OpensAtTheFolderInUseOrAtHome) {
    const auto inBenutzung = dir() / "temp" / "zettory";
    std::filesystem::create_directories(inBenutzung);
    const QString home = QDir::homePath();
    const struct {
        std::filesystem::path ordner;
        QString start;
        bool gewaehlt;
    } faelle[] = {
        {inBenutzung, QString::fromStdString(inBenutzung.string()), true},
        {dir() / "weg", home, false},  // gone meanwhile
        {{}, home, false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.ordner.string());
        TFTempordner dialog(f.ordner);
        auto* baum = kind<QTreeView>(&dialog, "STV_Ordner");
        auto* modell = qobject_cast<QFileSystemModel*>(baum->model());
        const QModelIndex start = modell->index(f.start);
        ASSERT_TRUE(start.isValid());
        // Every folder from the top down to it is open, and it is too.
        std::vector<QString> erwartet;
        for (QModelIndex i = start; i.isValid(); i = i.parent()) erwartet.insert(erwartet.begin(), modell->filePath(i));
        EXPECT_EQ(offen(baum, start), erwartet);
        // The folder in use is chosen: OK keeps it.
        EXPECT_EQ(baum->currentIndex() == start, f.gewaehlt);
        QTest::mouseClick(kind<QPushButton>(&dialog, "BB_OK"), Qt::LeftButton);
        EXPECT_EQ(GewaehlterOrdner, f.gewaehlt ? inBenutzung.string() : "");
    }
}

TEST_F(TempFolderDialog, FoldersShowAFolderIcon) {
    TFTempordner dialog(dir());
    auto* modell = qobject_cast<QFileSystemModel*>(kind<QTreeView>(&dialog, "STV_Ordner")->model());
    for (const QString& ordner : {QString::fromStdString(dir().string()), QDir::rootPath()}) {
        const QModelIndex i = modell->index(ordner);
        ASSERT_TRUE(i.isValid()) << ordner.toStdString();
        EXPECT_FALSE(modell->data(i, Qt::DecorationRole).value<QIcon>().isNull()) << ordner.toStdString();
    }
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

TEST_F(TempFolderDialog, QtUiAsksWithTheDialogAtTheFolderInUse) {
    zt::gui::QtUi qtUi(">zettory< for SarvoSoftware");
    const auto inBenutzung = dir() / "voll";
    std::filesystem::create_directories(inBenutzung);
    const auto ordner = dir() / "temp";
    zt::test::beiModalemFenster([&](QWidget* fenster) {
        ASSERT_NE(qobject_cast<TFTempordner*>(fenster), nullptr);
        auto* baum = kind<QTreeView>(fenster, "STV_Ordner");
        EXPECT_EQ(qobject_cast<QFileSystemModel*>(baum->model())->filePath(baum->currentIndex()),
                  QString::fromStdString(inBenutzung.string()));
        waehle(fenster, ordner);
        QTest::mouseClick(kind<QPushButton>(fenster, "BB_OK"), Qt::LeftButton);
    });
    EXPECT_EQ(qtUi.chooseTempFolder(inBenutzung), std::optional<std::string>(ordner.string()));

    zt::test::beiModalemFenster([&](QWidget* fenster) {
        waehle(fenster, ordner);
        QTest::mouseClick(kind<QPushButton>(fenster, "BB_Abbruch"), Qt::LeftButton);
    });
    EXPECT_EQ(qtUi.chooseTempFolder(inBenutzung), std::nullopt);
}

}  // namespace
