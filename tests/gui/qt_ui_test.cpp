#include "zettory/gui/qt_ui.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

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

void druecke(const QString& knopf, Box& gesehen) {
    zt::test::beiModalemFenster([knopf, &gesehen](QWidget* fenster) {
        auto* box = qobject_cast<QMessageBox*>(fenster);
        ASSERT_NE(box, nullptr);
        gesehen.titel = box->windowTitle();
        gesehen.text = box->text();
        for (QAbstractButton* b : box->buttons()) gesehen.knoepfe << b->text();
        gesehen.knoepfe.sort();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == knopf) QTest::mouseClick(b, Qt::LeftButton);
    });
}

TEST(QtUiBoxes, PlainMessageCarriesTheTitleAndOk) {
    QtUi ui(Titel);
    Box box;
    druecke("OK", box);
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
        const bool antwort = f.jaNein ? ui.confirmYesNo(text) : ui.confirmOkCancel(text, f.caption);
        EXPECT_EQ(antwort, f.antwort);
        EXPECT_EQ(box.titel, f.titel);
        EXPECT_EQ(box.text, QString::fromUtf8("Bitte schließen Sie alle Dialoge in ELO!"));
        EXPECT_EQ(box.knoepfe, f.knoepfe);
    }
}

TEST(QtUiEnd, RequestBeforeTheLoopRunsStillEndsIt) {
    QtUi ui(Titel);
    ui.requestEnd();
    // A pump before the loop must not use the request up.
    ui.processMessages();
    bool festgefahren = false;
    QTimer::singleShot(3000, [&] {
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
    QTimer::singleShot(0, [&] { ui.requestEnd(); });
    bool festgefahren = false;
    QTimer::singleShot(3000, [&] {
        festgefahren = true;
        QCoreApplication::exit(1);
    });
    EXPECT_EQ(ui.exec(), 0);
    EXPECT_FALSE(festgefahren);
}

}  // namespace
