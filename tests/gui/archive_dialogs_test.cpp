#include <memory>
#include <optional>

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "zettory/test/modal.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/archive_dialogs.h"

namespace {

using namespace zt::text::literals;
using zt::test::kind;

TEST(ArchiveFolderDialog, GivesTheFolderIdTypedOrNothing) {
    zt::gui::QtArchiveDialogs dialoge;
    QString titel;
    zt::test::beiModalemFenster([&](QWidget* f) {
        titel = f->windowTitle();
        auto* ordner = kind<QSpinBox>(f, "SE_Ordner");
        ASSERT_NE(ordner, nullptr);
        EXPECT_EQ(ordner->minimum(), 1);
        ordner->setValue(4711);
        QTest::mouseClick(kind<QPushButton>(f, "B_OK"), Qt::LeftButton);
    });
    EXPECT_EQ(dialoge.chooseFolder("Bitte wählen Sie das Ablageziel"_w), std::optional<std::int32_t>(4711));
    EXPECT_EQ(titel, QString::fromUtf8("Bitte wählen Sie das Ablageziel"));

    for (bool schliessKnopf : {false, true}) {
        zt::test::beiModalemFenster([schliessKnopf](QWidget* f) {
            if (schliessKnopf)
                f->close();
            else
                QTest::mouseClick(kind<QPushButton>(f, "B_Abbrechen"), Qt::LeftButton);
        });
        EXPECT_EQ(dialoge.chooseFolder("Bitte wählen Sie das Archivziel"_w), std::nullopt);
    }
}

TEST(ArchiveKeywordDialog, AsksThroughTheUi) {
    auto ui = std::make_shared<zt::platform::RecordingUi>();
    zt::platform::setUi(ui);
    ui->confirmations = {true, false};
    zt::gui::QtArchiveDialogs dialoge;
    EXPECT_TRUE(dialoge.editKeywords(12));
    EXPECT_FALSE(dialoge.editKeywords(12));
    ASSERT_EQ(ui->events().size(), 2u);
    EXPECT_EQ(ui->events()[0].kind, zt::platform::UiEvent::Kind::ConfirmOkCancel);
    EXPECT_NE(ui->events()[0].text.find("Dokuments 12 "), std::string::npos);
    zt::platform::setUi(nullptr);
}

}  // namespace
