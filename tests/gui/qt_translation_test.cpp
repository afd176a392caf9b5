/*
 * Checks that ladeQtUebersetzung installs Qt's own German texts once and makes German the default
 * locale. It looks at texts Qt itself produces: a line edit's context menu, native key names and
 * Qt's own save dialog. At its end the test removes and deletes each installed translator and sets
 * the default locale to C, so the binary's other tests see Qt untranslated.
 */
#include "zettory/gui/qt_translation.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Collects the texts in order, for comparison and for listing in a failure message.
QStringList texte(const QList<QAction*>& eintraege) {
    QStringList t;
    for (const QAction* e : eintraege) t << e->text();
    return t;
}

QStringList texte(const QList<QPushButton*>& knoepfe) {
    QStringList t;
    for (const QPushButton* k : knoepfe) t << k->text();
    return t;
}

TEST(QtTexte, FileDialogContextMenuAndKeyNamesSpeakGerman) {
    ASSERT_TRUE(zt::gui::ladeQtUebersetzung());
    // Once is enough; a second call installs nothing more.
    EXPECT_TRUE(zt::gui::ladeQtUebersetzung());
    // The translator is found as a child of qApp, so it must be parented there; a count of one
    // shows the second call added none.
    EXPECT_EQ(qApp->findChildren<QTranslator*>().size(), 1);

    QLineEdit feld(QStringLiteral("Text"));
    // The context menu returned belongs to the caller, so unique_ptr deletes it.
    const std::unique_ptr<QMenu> menue(feld.createStandardContextMenu());
    const QStringList eintraege = texte(menue->actions());
    // Action texts carry the shortcut after a tab, so the German key name is checked along with
    // the German action text.
    EXPECT_TRUE(eintraege.contains(QString::fromUtf8("&Kopieren\tStrg+C"))) << eintraege.join('|').toStdString();
    EXPECT_TRUE(eintraege.contains(QString::fromUtf8("Alles auswählen\tStrg+A"))) << eintraege.join('|').toStdString();
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_E).toString(QKeySequence::NativeText), QStringLiteral("Strg+E"));

    QFileDialog speichern;
    // Only Qt's own dialog has the widgets and texts looked up below.
    speichern.setOption(QFileDialog::DontUseNativeDialog);
    speichern.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(speichern.windowTitle(), QStringLiteral("Speichern unter"));
    EXPECT_TRUE(texte(speichern.findChildren<QPushButton*>()).contains(QStringLiteral("S&peichern")));
    // fileNameLabel is the object name Qt gives that label in its own file dialog.
    EXPECT_EQ(speichern.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text(), QStringLiteral("Datei&name:"));
    EXPECT_EQ(QLocale().language(), QLocale::German);

    // The other tests of this program keep Qt as it was.
    for (QTranslator* katalog : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(katalog);
        delete katalog;
    }
    QLocale::setDefault(QLocale::c());
}

}  // namespace
