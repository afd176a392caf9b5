/*
 * Tests the about box TF_Info and its two text helpers. The fixture pins the clock to a fixed date
 * so the year is known, and restores the system clock afterwards. The helpers are checked on their
 * own, with no dialog. The dialog tests cover the picture, texts and fixed size for each program,
 * and that the year label keeps its right edge. They also cover the link's colours on enter and
 * leave, the link handing its address to the desktop, and OK closing the modal box.
 */
#include "zettory/gui/info_dialog.h"

#include <memory>

#include <QDesktopServices>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "zettory/test/link_opener.h"
#include "zettory/test/modal.h"
#include "zettory/platform/clock.h"
#include "zettory/platform/text.h"
#include "zettory/gui/widget_text.h"

namespace {

using namespace zt::text::literals;
using zt::gui::TF_Info;
using zt::test::kind;

class InfoDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // December 2026 makes the expected year line "© 2002 - 2026".
        uhr = std::make_shared<zt::platform::FixedClock>(zt::platform::DateTime{2026, 12, 14, 10, 0, 0});
        zt::platform::setClock(uhr);
    }
    // Later tests get the real date back.
    void TearDown() override { zt::platform::setClock(zt::platform::systemClock()); }

    std::shared_ptr<zt::platform::FixedClock> uhr;
};

TEST(VersionLine, FromTheBuildsVersionText) {
    const std::pair<const char*, const char*> faelle[] = {
        {"2.0.2.46", "Version: 2.0.2.46"},
        {"1.0.0", "Version: 1.0.0.0"},
        {"7", "Version: 7.0.0.0"},
        {"65535.0.0.1", "Version: 65535.0.0.1"},
        {"65536.0.0.0", "Version:"},
        {"", "Version:"},
        {"1..2", "Version:"},
        {"1.2.", "Version:"},
        {"1.2.3.4.5", "Version:"},
        {"1.2-rc", "Version:"},
        {"-1.0", "Version:"},
    };
    for (const auto& [version, zeile] : faelle) EXPECT_EQ(zt::gui::versionsZeile(version), zeile) << version;
}

TEST(CopyrightLine, NamesTheYearsSince2002) {
    // A single year while the current year is 2002 itself, and a range from 2002 after that.
    EXPECT_EQ(zt::gui::copyrightZeile(2002), "© 2002"_w);
    EXPECT_EQ(zt::gui::copyrightZeile(2003), "© 2002 - 2003"_w);
    EXPECT_EQ(zt::gui::copyrightZeile(2026), "© 2002 - 2026"_w);
}

TEST_F(InfoDialog, ShowsPictureVersionYearsAndLink) {
    TF_Info box(TF_Info::Programm::Hauptprogramm);
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("Über >zettory< for SarvoSoftware"));
    const auto* bild = kind<QLabel>(&box, "InfoImage");
    ASSERT_NE(bild, nullptr);
    EXPECT_FALSE(bild->pixmap().isNull());
    EXPECT_EQ(bild->pixmap().size(), QSize(600, 250));
    // ZETTORY_TEST_VERSION is pasted next to a literal, so the build must define it as a string
    // literal.
    EXPECT_EQ(kind<QLabel>(&box, "L_Version")->text(), QStringLiteral("Version: " ZETTORY_TEST_VERSION));
    EXPECT_EQ(kind<QLabel>(&box, "L_copyright")->text(), QString::fromUtf8("© 2002 - 2026"));
    EXPECT_EQ(kind<QLabel>(&box, "L_Link")->text(), "https://zettory.invalid/");
    EXPECT_EQ(kind<QPushButton>(&box, "B_OK")->text(), "&OK");

    // The shorter year line keeps its right edge.
    const auto* jahre = kind<QLabel>(&box, "L_copyright");
    // Right edge and width are taken before the year changes, for comparison afterwards.
    const int rechts = jahre->geometry().right();
    const int breite = jahre->width();
    // Moving the clock back to 2002 shortens the text to a single year. setCopyright has to read
    // the clock again for this to show.
    uhr->set({2002, 5, 1, 0, 0, 0});
    box.setCopyright();
    EXPECT_EQ(jahre->text(), QString::fromUtf8("© 2002"));
    EXPECT_EQ(jahre->geometry().right(), rechts);
    EXPECT_LT(jahre->width(), breite);
}

TEST_F(InfoDialog, EachProgramKeepsItsSizeAndLabelBackground) {
    struct Fall {
        TF_Info::Programm programm;
        QSize groesse;
        bool weiss;
    };
    // The main program keeps 626x354 with unfilled labels; the configuration program keeps 626x326
    // with white-filled labels.
    for (const Fall& f : {Fall{TF_Info::Programm::Hauptprogramm, {626, 354}, false},
                          Fall{TF_Info::Programm::Konfiguration, {626, 326}, true}}) {
        TF_Info box(f.programm);
        box.show();
        // A resize after show must not change the size, so each box is fixed at its program's
        // size.
        box.resize(900, 500);
        EXPECT_EQ(box.size(), f.groesse);
        for (const char* name : {"L_Version", "L_Link"}) {
            const auto* label = kind<QLabel>(&box, name);
            EXPECT_EQ(label->autoFillBackground(), f.weiss) << name;
            if (f.weiss) {
                EXPECT_EQ(label->palette().color(QPalette::Window), QColor(Qt::white)) << name;
            }
        }
    }
}

TEST_F(InfoDialog, LinkLightsUpOpensThePageAndGoesBlack) {
    TF_Info box(TF_Info::Programm::Hauptprogramm);
    box.show();
    auto* link = kind<QLabel>(&box, "L_Link");

    // Sent straight to the label, so no real pointer movement is needed.
    QEnterEvent hinein(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(link, &hinein);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(255, 102, 51));

    zt::test::Oeffner browser;
    // The https handler catches the open so no browser starts, and it is removed again before the
    // check.
    QDesktopServices::setUrlHandler("https", &browser, "oeffne");
    QTest::mouseClick(link, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(browser.geoeffnet, QList<QUrl>{QUrl("https://zettory.invalid/")});

    QEvent hinaus(QEvent::Leave);
    QCoreApplication::sendEvent(link, &hinaus);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(InfoDialog, OkClosesTheModalBox) {
    TF_Info box(TF_Info::Programm::Konfiguration);
    // The callback presses OK once exec shows the box, so exec returns Accepted.
    zt::test::beiModalemFenster([](QWidget* fenster) {
        QTest::mouseClick(kind<QPushButton>(fenster, "B_OK"), Qt::LeftButton);
    });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
}

}  // namespace
