// Every caption in the windows of both programs is shown whole: each label,
// check box, radio button, push button, group title, list entry and page tab
// fits the room its window gives it, with the desktop's font at 96 dpi and
// with the same font at 120 dpi. And the settings window fits a 1024 x 768
// screen at 96 dpi and more, however long the names it shows: its buttons
// on the screen, every tab in sight where there is room, and pages that
// scroll where the screen is lower than they would like.
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>

#include "config_fixture.h"
#include "zettory/config/ui/dialog_port.h"
#include "zettory/gui/archive_dialogs.h"
#include "zettory/gui/elided_label.h"
#include "zettory/gui/info_dialog.h"
#include "zettory/gui/qt_ui.h"
#include "zettory/gui/window_geometry.h"
#include "zettory/gui/temp_folder_dialog.h"
#include "zettory/shell/options_dialog.h"
#include "zettory/shell/struct_options_dialog.h"
#include "zettory/shell/transfer_dialog.h"
#include "zettory/test/modal.h"

namespace zt::config::test {
namespace fenstergroesse {

std::string text(const QString& s) { return s.toStdString(); }

// What the user reads of a caption: its mnemonic marks are not drawn.
int textBreite(const QWidget* w, const QString& beschriftung) {
    return w->fontMetrics().size(Qt::TextShowMnemonic, beschriftung).width();
}

QString wer(const QWidget* w) {
    return QString::fromLatin1(w->metaObject()->className()) + u' ' +
           (w->objectName().isEmpty() ? QStringLiteral("(ohne Namen)") : w->objectName());
}

// The captions of one window, as it stands, that do not fit their room.
class Zuschnitte {
public:
    void pruefe(QWidget* fenster, const std::string& wo) {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        for (QWidget* w : fenster->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            if (auto* label = qobject_cast<QLabel*>(w)) pruefeLabel(label, wo);
            else if (auto* knopf = qobject_cast<QAbstractButton*>(w)) pruefeKnopf(knopf, wo);
            else if (auto* liste = qobject_cast<QComboBox*>(w)) pruefeListe(liste, wo);
            else if (auto* tabs = qobject_cast<QTabBar*>(w)) pruefeTabs(tabs, wo);
            if (auto* gruppe = qobject_cast<QGroupBox*>(w)) pruefeGruppe(gruppe, wo);
        }
        ++fenster_;
    }

    int fenster() const { return fenster_; }
    int geprueft() const { return geprueft_; }
    const std::vector<std::string>& fehler() const { return fehler_; }

private:
    void melde(const std::string& wo, const QWidget* w, const QString& beschriftung, int braucht, int hat) {
        ++geprueft_;
        if (braucht <= hat) return;
        fehler_.push_back(wo + ": " + text(wer(w)) + " \"" + text(beschriftung) + "\" braucht " +
                          std::to_string(braucht) + " px, hat " + std::to_string(hat));
    }

    void pruefeLabel(QLabel* label, const std::string& wo) {
        if (label->text().isEmpty() || !label->pixmap().isNull()) return;
        if (label->wordWrap()) {
            melde(wo, label, label->text(), label->heightForWidth(label->width()), label->height());
            return;
        }
        const QRect platz = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                           -label->margin());
        const QSize noetig = label->fontMetrics().size(Qt::TextShowMnemonic, label->text());
        melde(wo, label, label->text(), noetig.width(), platz.width());
        melde(wo, label, label->text(), noetig.height(), platz.height());
    }

    void pruefeKnopf(QAbstractButton* knopf, const std::string& wo) {
        if (knopf->text().isEmpty() || qobject_cast<QToolButton*>(knopf)) return;
        QStyleOptionButton option;
        option.initFrom(knopf);
        option.text = knopf->text();
        option.icon = knopf->icon();
        option.iconSize = knopf->iconSize();
        QStyle::SubElement inhalt = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(knopf)) inhalt = QStyle::SE_CheckBoxContents;
        if (qobject_cast<QRadioButton*>(knopf)) inhalt = QStyle::SE_RadioButtonContents;
        int platz = knopf->style()->subElementRect(inhalt, &option, knopf).width();
        if (inhalt == QStyle::SE_PushButtonContents && !knopf->icon().isNull()) platz -= knopf->iconSize().width() + 4;
        melde(wo, knopf, knopf->text(), textBreite(knopf, knopf->text()), platz);
    }

    void pruefeListe(QComboBox* liste, const std::string& wo) {
        QStyleOptionComboBox option;
        option.initFrom(liste);
        option.editable = liste->isEditable();
        option.frame = liste->hasFrame();
        const int platz =
            liste->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, liste).width();
        for (int i = 0; i < liste->count(); ++i)
            melde(wo, liste, liste->itemText(i), liste->fontMetrics().horizontalAdvance(liste->itemText(i)), platz);
    }

    void pruefeGruppe(QGroupBox* gruppe, const std::string& wo) {
        if (gruppe->title().isEmpty()) return;
        QStyleOptionGroupBox option;
        option.initFrom(gruppe);
        option.text = gruppe->title();
        option.textAlignment = gruppe->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect titel =
            gruppe->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, gruppe);
        melde(wo, gruppe, gruppe->title(), titel.left() + textBreite(gruppe, gruppe->title()), gruppe->width());
    }

    void pruefeTabs(QTabBar* tabs, const std::string& wo) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i)) continue;
            const QRect reiter = tabs->tabRect(i);
            melde(wo, tabs, tabs->tabText(i), textBreite(tabs, tabs->tabText(i)), reiter.width());
            melde(wo, tabs, tabs->tabText(i), reiter.right(), tabs->rect().right());
        }
    }

    std::vector<std::string> fehler_;
    int fenster_ = 0;
    int geprueft_ = 0;
};

// The font of the desktop, and the same font as it comes out at 120 dpi.
std::vector<QFont> schriften() {
    QFont normal = QApplication::font();
    QFont gross = normal;
    gross.setPointSizeF(normal.pointSizeF() * 120.0 / 96.0);
    return {normal, gross};
}

class Schriftbreite : public KonfigTest {
protected:
    void SetUp() override {
        KonfigTest::SetUp();
        desktop_ = QApplication::font();
    }
    void TearDown() override {
        QApplication::setFont(desktop_);
        KonfigTest::TearDown();
    }

    // Settings that put every page of the settings window in sight.
    TEinstellungen alleSeiten() {
        TEinstellungen w;
        w.allgemein.useExchangeFolder = true;
        w.allgemein.useOutbox = true;
        w.allgemein.sameValues = false;
        w.allgemein.Source = alt;
        for (auto& t : w.typen) {
            t.Mask = 7;
            t.stdDest = meier;
            t.TypeID = 2;
        }
        w.typen[Outbox].stdDest = kunden;
        w.regeln = {{"Meier", "meier@example.org", 0, meier}};
        return w;
    }

    QFont desktop_;
};

// A modal window of the program, looked at while it is up and then closed.
template <class Zeige>
void pruefeModal(Zuschnitte& z, const std::string& wo, Zeige zeige) {
    zt::test::beiModalemFenster([&z, wo](QWidget* fenster) {
        z.pruefe(fenster, wo);
        if (auto* box = qobject_cast<QMessageBox*>(fenster)) box->buttons().back()->click();
        else if (auto* dialog = qobject_cast<QDialog*>(fenster)) dialog->reject();
    });
    zeige();
}

TEST_F(Schriftbreite, EveryCaptionOfBothProgramsIsShownWhole) {
    speichere(alleSeiten());
    for (const QFont& schrift : schriften()) {
        QApplication::setFont(schrift);
        const std::string pt = " (" + QString::number(schrift.pointSizeF()).toStdString() + " pt)";
        Zuschnitte z;

        // The main program.
        {
            zt::shell::TF_Options optionen;
            zt::engine::OptionenAnfrage anfrage;
            anfrage.caption = ">zettory< for SarvoSoftware - Exportoptionen für ELOoffice"_w;
            anfrage.attCount = 2;
            optionen.uebernimmAnfrage(anfrage);
            optionen.show();
            z.pruefe(&optionen, "Exportoptionen" + pt);
        }
        {
            zt::shell::TF_StructOpt struktur;
            struktur.show();
            z.pruefe(&struktur, "Archivstruktur übertragen"_w + pt);
        }
        {
            zt::shell::TF_Transfer fortschritt;
            fortschritt.show();
            z.pruefe(&fortschritt, "Fortschritt" + pt);
            fortschritt.setzeArchiv("Posteingang");
            fortschritt.currentArchive = "Projekte";
            fortschritt.archiveTotal = 12;
            fortschritt.messageTotal = 140;
            fortschritt.aktArchive(3);
            fortschritt.aktNachrichten(117);
            z.pruefe(&fortschritt, "Fortschritt, laufend" + pt);
        }
        for (auto programm : {zt::gui::TF_Info::Programm::Hauptprogramm, zt::gui::TF_Info::Programm::Konfiguration}) {
            zt::gui::TF_Info info(programm);
            info.show();
            z.pruefe(&info, "Info" + pt);
        }
        {
            zt::gui::TFTempordner ordner;
            ordner.show();
            z.pruefe(&ordner, "temporärer Ordner"_w + pt);
        }
        pruefeModal(z, "Ordnerwahl" + pt, [] {
            zt::gui::QtArchiveDialogs().chooseFolder("Bitte wählen Sie das Ablageziel"_w,
                                                     {{11, 0, "Kunden"}, {12, 11, "Meier"}, {13, 0, "Lieferanten"}});
        });
        pruefeModal(z, "Meldung" + pt, [] {
            zt::gui::QtUi(">zettory< for SarvoSoftware").message(
                "Die Nachricht konnte nicht in den Papierkorb verschoben werden!\n\rZweite Zeile"_w);
        });

        // The configuration program: every page of the settings window, the
        // rule dialog, the archive client's folder dialog and its question.
        {
            // On the smallest screen the window is made for; the test's own
            // screen is narrower.
            auto f = oeffne();
            QApplication::setActiveWindow(f.get());
            QApplication::processEvents();
            f->passeEin(QRect(0, 0, 1024, 768));
            auto* seiten = f->ctl<QTabWidget>(QStringLiteral("PC_Seiten"));
            for (int i = 0; i < seiten->count(); ++i) {
                ASSERT_TRUE(seiten->isTabVisible(i)) << i;
                seiten->setCurrentIndex(i);
                z.pruefe(f.get(), "Einstellungen, " + text(seiten->tabText(i)) + pt);
            }
            f->ctl<QCheckBox>(QStringLiteral("CB_gleich"))->setChecked(true);
            z.pruefe(f.get(), "Einstellungen, alle Nachrichten" + pt);

            f->F_Regel->Regel = f->Regeln.front();
            f->F_Regel->EloObjekt = f->EloObjekt;
            f->F_Regel->show();
            z.pruefe(f->F_Regel, "Ablageregel" + pt);
            f->F_Regel->hide();
        }
        pruefeModal(z, "Ordnerwahl, tief" + pt, [] {
            std::vector<zt::platform::ArchiveFolder> tief;
            for (std::int32_t i = 1; i <= 8; ++i) tief.push_back({i, i - 1, "Ebene " + std::to_string(i)});
            zt::gui::QtArchiveDialogs().chooseFolder("Bitte wählen Sie das Ablageziel"_w, tief);
        });
        pruefeModal(z, "Beenden" + pt, [] {
            QtKonfigDialoge().frageJaNeinAbbrechen("Sollen die aktuellen Einstellungen gespeichert werden?");
        });

        EXPECT_EQ(z.fenster(), 23);
        EXPECT_GT(z.geprueft(), 500);
        for (const auto& f : z.fehler()) ADD_FAILURE() << f;
    }
}

// Where the focus is on a page, it is in sight: Tab from the tabs through
// every control of the page in front.
void pruefeTabDurchSeite(QTabWidget* seiten) {
    auto* bereich = qobject_cast<QScrollArea*>(seiten->currentWidget());
    ASSERT_NE(bereich, nullptr);
    const std::string seite = text(seiten->tabText(seiten->currentIndex()));
    seiten->tabBar()->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* fokus = QApplication::focusWidget();
        if (!fokus || !bereich->isAncestorOf(fokus)) return;
        const QRect sichtbar = bereich->viewport()->rect();
        const QPoint ecke = bereich->viewport()->mapFromGlobal(fokus->mapToGlobal(QPoint(0, 0)));
        EXPECT_TRUE(sichtbar.contains(QRect(ecke, fokus->size().boundedTo(sichtbar.size()))))
            << text(fokus->objectName()) << " auf " << seite;
    }
    ADD_FAILURE() << "Tab never leaves the page " << seite;
}

TEST_F(Schriftbreite, TheSettingsWindowFitsASmallScreenWhateverTheNames) {
    const std::string lang = "Archiv der Kelvorn Handelsgesellschaft für Kommunikationsmanagement Niederlassung Süd"_w;
    elo->setArchiveName(lang);
    elo->addFolder(zt::standin::elo::RootId, "Eingangsrechnungen " + lang);
    elo->defineMask(9, "Maske für " + lang, 0, {"Feld für " + lang});
    server->createArchive(inbox, lang);
    speichere(alleSeiten());

    // The free area of a 1024 x 768 screen with a panel: at 96 dpi; at 120
    // dpi where the desktop scales Qt's pixels (Qt has 819 x 614 of them),
    // with all pages and with one page for all types (the pages then set
    // the window's width, not the tabs), and where the desktop enlarges the
    // font instead; at 150 % (683 x 512), and at 200 % (512 x 384), smaller
    // than the window can be.
    const struct {
        const char* wie;
        double schrift;
        bool gleich;
        QRect frei;
        bool reiterGanz;  // every tab in sight, without arrows
        bool rollt;       // the highest page scrolls
    } faelle[] = {
        {"96 dpi", 1.0, false, QRect(0, 32, 1024, 736), true, false},
        {"120 dpi, skaliert", 1.0, false, QRect(0, 26, 819, 588), true, true},
        {"120 dpi, skaliert, gleich", 1.0, true, QRect(0, 26, 819, 588), true, true},
        {"120 dpi, große Schrift", 1.25, false, QRect(0, 32, 1024, 736), true, false},
        {"150 %", 1.0, false, QRect(0, 21, 683, 491), false, true},
        {"200 %", 1.0, false, QRect(0, 16, 512, 368), false, true},
    };
    const QFont normal = QApplication::font();
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.wie);
        QFont schrift = normal;
        schrift.setPointSizeF(normal.pointSizeF() * fall.schrift);
        QApplication::setFont(schrift);
        // Fitted once the window is up: it has fitted itself to the test's
        // own screen then.
        auto f = oeffne();
        QApplication::setActiveWindow(f.get());
        f->ctl<QCheckBox>(QStringLiteral("CB_gleich"))->setChecked(fall.gleich);
        QApplication::processEvents();
        f->passeEin(fall.frei);
        QApplication::processEvents();

        // The window with the frame it is given room for fits the free area
        // (where it goes there is the next test's: the test screen is
        // smaller than some of these areas); the buttons are in the window.
        const QSize mitRahmen = f->size().grownBy(zt::gui::rahmenUm(f.get()));
        EXPECT_LE(mitRahmen.width(), fall.frei.width());
        EXPECT_LE(mitRahmen.height(), fall.frei.height());
        for (const char* knopf : {"BB_OK", "BB_Cancel", "BB_ueber"}) {
            auto* b = f->ctl<QPushButton>(QString::fromLatin1(knopf));
            EXPECT_TRUE(b->isVisible() && f->rect().contains(QRect(b->mapTo(f.get(), QPoint(0, 0)), b->size())))
                << knopf;
        }

        auto* seiten = f->ctl<QTabWidget>(QStringLiteral("PC_Seiten"));
        auto* reiter = seiten->tabBar();
        bool alleReiter = true;
        for (int i = 0; i < seiten->count(); ++i)
            if (seiten->isTabVisible(i)) alleReiter = alleReiter && reiter->tabRect(i).right() <= reiter->width();
        bool pfeile = false;
        for (const QToolButton* pfeil : reiter->findChildren<QToolButton*>()) pfeile = pfeile || pfeil->isVisible();
        EXPECT_EQ(alleReiter, fall.reiterGanz);
        EXPECT_EQ(pfeile, !fall.reiterGanz);

        // Every page can be worked through with Tab, the focus always in
        // sight; where the window is as wide as it would like, none scrolls
        // sideways.
        for (int i = 0; i < seiten->count(); ++i) {
            if (!seiten->isTabVisible(i)) continue;
            seiten->setCurrentIndex(i);
            QApplication::processEvents();
            pruefeTabDurchSeite(seiten);
            if (fall.reiterGanz) {
                EXPECT_EQ(qobject_cast<QScrollArea*>(seiten->currentWidget())->horizontalScrollBar()->maximum(), 0)
                    << text(seiten->tabText(i));
            }
        }
        seiten->setCurrentIndex(TFAdmin::SeiteEMail);
        QApplication::processEvents();
        auto* email = qobject_cast<QScrollArea*>(seiten->currentWidget());
        EXPECT_EQ(email->verticalScrollBar()->maximum() > 0, fall.rollt);

        // The archive's long name is cut short on the sent-items page.
        auto* ziel = qobject_cast<zt::gui::GekuerztesLabel*>(f->ctl<QLabel>(QStringLiteral("L_oZiel")));
        ASSERT_NE(ziel, nullptr);
        seiten->setCurrentIndex(TFAdmin::SeitePostausgang);
        QApplication::processEvents();
        EXPECT_TRUE(ziel->gekuerzt());
        EXPECT_EQ(ziel->text(), QStringLiteral("Ablageziel im Archiv ") + q(lang) + u':');
    }
}

TEST_F(Schriftbreite, TheFirstShowingFitsTheWindowToItsScreenAndCentresIt) {
    speichere(alleSeiten());
    auto f = oeffne();
    const QRect frei = f->screen()->availableGeometry();
    const QRect mitRahmen(f->pos(), f->size().grownBy(zt::gui::rahmenUm(f.get())));
    EXPECT_TRUE(frei.contains(mitRahmen));
    EXPECT_LE((mitRahmen.center() - frei.center()).manhattanLength(), 2);
}

}  // namespace fenstergroesse
}  // namespace zt::config::test
