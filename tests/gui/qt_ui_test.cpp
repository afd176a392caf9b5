/*
 * Tests QtUi, the Qt side of the program's Ui. The box tests answer each message box through
 * beiModalemFenster and compare title, text and sorted button labels. The tray case checks whether
 * other windows stay usable while a box is up. The end tests show that requestEnd ends exec
 * whether it comes before or during the loop. Once it is requested, it closes an open box as by
 * its default button, lets later boxes and zeigeModal return at once, and makes chooseTempFolder
 * give nothing. A single-shot guard exits the loop with 1, so a hang fails rather than blocks.
 */
#include "zettory/gui/qt_ui.h"

#include <functional>
#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "zettory/gui/modal.h"
#include "zettory/platform/ui.h"
#include "zettory/test/modal.h"
#include "zettory/platform/text.h"

namespace {

using namespace zt::text::literals;
using zt::gui::QtUi;

const std::string Titel = ">zettory< for SarvoSoftware";

// What a message box showed, and a press on one of its buttons.
struct Box {
    QString titel, text;
    QStringList knoepfe;
};

// Registers the press before the call that opens the box. Labels are sorted so the comparison does
// not depend on Qt's button order.
void druecke(const QString& knopf, Box& gesehen) {
    zt::test::beiModalemFenster([knopf, &gesehen](QWidget* fenster) {
        auto* box = qobject_cast<QMessageBox*>(fenster);
        ASSERT_NE(box, nullptr);
        gesehen.titel = box->windowTitle();
        gesehen.text = box->text();
        for (QAbstractButton* b : box->buttons()) gesehen.knoepfe << b->text();
        gesehen.knoepfe.sort();
        // Only a button whose text matches is clicked; if none matches, nothing is pressed here.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == knopf) QTest::mouseClick(b, Qt::LeftButton);
    });
}

TEST(QtUiBoxes, PlainMessageCarriesTheTitleAndOk) {
    QtUi ui(Titel);
    Box box;
    druecke("OK", box);
    // The "\n\r" in the input must come out as a single "\n".
    ui.message("Die Nachricht konnte nicht in den Papierkorb verschoben werden!\n\rZweite Zeile"_w);
    EXPECT_EQ(box.titel, QString::fromStdString(Titel));
    EXPECT_EQ(box.text, QString::fromUtf8("Die Nachricht konnte nicht in den Papierkorb verschoben werden!\nZweite Zeile"));
    EXPECT_EQ(box.knoepfe, QStringList{"OK"});
}

TEST(QtUiBoxes, ConfirmationsAnswerByTheButtonPressed) {
    QtUi ui(Titel);
    struct Fall {
        const char* name;
        bool jaNein;
        const char* caption;
        QString knopf;
        bool antwort;
        QString titel;
        QStringList knoepfe;
    };
    const QString bestaetigung = QString::fromUtf8("Bestätigung");
    const QString titel = QString::fromStdString(Titel);
    // Yes/No boxes carry the fixed title Bestätigung. OK/Cancel boxes carry the Ui's title unless
    // a caption is given, as in the last case.
    const Fall faelle[] = {
        {"ja", true, "", "&Ja", true, bestaetigung, {"&Ja", "&Nein"}},
        {"nein", true, "", "&Nein", false, bestaetigung, {"&Ja", "&Nein"}},
        {"ok", false, "", "OK", true, titel, {"&Abbrechen", "OK"}},
        {"abbrechen", false, "", "&Abbrechen", false, titel, {"&Abbrechen", "OK"}},
        {"own caption", false, "Frage", "OK", true, "Frage", {"&Abbrechen", "OK"}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Box box;
        druecke(f.knopf, box);
        const std::string text = "Bitte schließen Sie alle Dialoge in ELO!"_w;
        // An empty caption means the Ui's own title.
        const bool antwort = f.jaNein ? ui.confirmYesNo(text) : ui.confirmOkCancel(text, f.caption);
        EXPECT_EQ(antwort, f.antwort);
        EXPECT_EQ(box.titel, f.titel);
        EXPECT_EQ(box.text, QString::fromUtf8("Bitte schließen Sie alle Dialoge in ELO!"));
        EXPECT_EQ(box.knoepfe, f.knoepfe);
    }
}

TEST(QtUiEnd, RequestBeforeTheLoopRunsStillEndsIt) {
    QtUi ui(Titel);
    // Asked for before exec, the end must still be in force when exec starts.
    ui.requestEnd();
    // A pump before the loop must not use the request up.
    ui.processMessages();
    bool festgefahren = false;
    QObject wache;
    // If exec has not returned within three seconds, the guard exits with 1 and flags the hang.
    // Tying the timer to wache cancels it once wache goes out of scope.
    QTimer::singleShot(3000, &wache, [&] {
        festgefahren = true;
        QCoreApplication::exit(1);
    });
    EXPECT_EQ(ui.exec(), 0);
    EXPECT_FALSE(festgefahren);
    EXPECT_TRUE(ui.endRequested());
}

TEST(QtUiEnd, RequestWhileTheLoopRunsEndsIt) {
    QtUi ui(Titel);
    EXPECT_FALSE(ui.endRequested());
    // Fires once the loop handles events, so the request arrives while exec runs.
    QTimer::singleShot(0, [&] { ui.requestEnd(); });
    bool festgefahren = false;
    QObject wache;
    QTimer::singleShot(3000, &wache, [&] {
        festgefahren = true;
        QCoreApplication::exit(1);
    });
    EXPECT_EQ(ui.exec(), 0);
    EXPECT_FALSE(festgefahren);
}

TEST(QtUiEnd, AnEndRequestClosesTheOpenBoxAsByItsDefaultButton) {
    // Before the program's loop runs, as in the start-up, and while it runs.
    for (bool schleife : {false, true}) {
        SCOPED_TRACE(schleife);
        const struct {
            const char* name;
            std::function<bool(QtUi&)> frage;
        } boxen[] = {
            {"message", [](QtUi& ui) { ui.message("Fehler"); return true; }},
            {"Ja/Nein", [](QtUi& ui) { return ui.confirmYesNo("Wirklich?"); }},
            {"OK/Abbrechen", [](QtUi& ui) { return ui.confirmOkCancel("Bitte schließen Sie alle Dialoge in ELO!"_w); }},
        };
        for (const auto& b : boxen) {
            SCOPED_TRACE(b.name);
            auto ui = std::make_shared<QtUi>(Titel);
            zt::platform::setUi(ui);
            bool antwort = false;
            bool zurueck = false;
            // The first call is ended by the callback's request. The second call and zeigeModal
            // show that nothing waits afterwards.
            auto zeige = [&] {
                antwort = b.frage(*ui);
                zurueck = true;
                // Once the end was asked for, no box waits for a click.
                EXPECT_TRUE(b.frage(*ui));
                QDialog dialog;
                // zeigeModal returns the code given as its second argument, here 7, and leaves the
                // dialog hidden.
                EXPECT_EQ(zt::gui::zeigeModal(dialog, 7), 7);
                EXPECT_FALSE(dialog.isVisible());
            };
            // The callback asks for the end instead of pressing a button.
            zt::test::beiModalemFenster([&](QWidget*) { ui->requestEnd(); });
            bool festgefahren = false;
            QObject wache;
            QTimer::singleShot(10000, &wache, [&] {
                festgefahren = true;
                QCoreApplication::exit(1);
            });
            if (schleife) {
                QTimer::singleShot(0, zeige);
                EXPECT_EQ(ui->exec(), 0);
            } else {
                zeige();
            }
            EXPECT_TRUE(zurueck);
            // A true answer from every box means each was closed as by its affirmative default.
            EXPECT_TRUE(antwort);
            EXPECT_FALSE(festgefahren);
            zt::platform::setUi(nullptr);
        }
    }
}

TEST(QtUiEnd, AnEndRequestClosesADialogByItsWayOut) {
    auto ui = std::make_shared<QtUi>(Titel);
    zt::platform::setUi(ui);
    QDialog dialog;
    zt::test::beiModalemFenster([&](QWidget* fenster) {
        EXPECT_EQ(fenster, &dialog);
        ui->requestEnd();
    });
    // With the end requested, zeigeModal returns the given 3 instead of waiting for the dialog's
    // own result.
    EXPECT_EQ(zt::gui::zeigeModal(dialog, 3), 3);
    // After the end request the folder dialog gives nothing.
    EXPECT_EQ(ui->chooseTempFolder({}), std::nullopt);
    zt::platform::setUi(nullptr);
}

TEST(QtUiBoxes, ABoxOfTheTrayProgramLeavesItsOtherWindowsUsable) {
    const struct {
        QtUi::AndereFenster andere;
        bool bedienbar;
    } faelle[] = {{QtUi::AndereFenster::Gesperrt, false}, {QtUi::AndereFenster::Bedienbar, true}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.bedienbar);
        QtUi ui(Titel, f.andere);
        // A window of its own, as the icon in an XEmbed tray is.
        QPushButton symbol(QStringLiteral("z"));
        symbol.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        symbol.show();
        int gedrueckt = 0;
        QObject::connect(&symbol, &QPushButton::clicked, [&] { ++gedrueckt; });
        zt::test::beiModalemFenster([&](QWidget* box) {
            // The click goes to the symbol's own window while the box is up; done(0) then closes
            // the box so message returns.
            QTest::mouseClick(symbol.windowHandle(), Qt::LeftButton, {}, symbol.rect().center());
            static_cast<QDialog*>(box)->done(0);
        });
        ui.message("Fehler");
        // The click is counted only when other windows stay usable.
        EXPECT_EQ(gedrueckt, f.bedienbar ? 1 : 0);
    }
}

}  // namespace
