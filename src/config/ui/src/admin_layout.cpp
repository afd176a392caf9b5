// The settings window's controls, their connections and their layout.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "zettory/config/ui/admin.h"
#include "zettory/config/ui/archive_tree.h"
#include "zettory/config/ui/radio_group.h"
#include "zettory/config/ui/rule_dialog.h"
#include "zettory/config/ui/timer_field.h"
#include "zettory/platform/text.h"
#include "zettory/gui/elided_label.h"
#include "zettory/gui/handler_guard.h"
#include "zettory/gui/help_file.h"
#include "zettory/gui/info_dialog.h"
#include "zettory/gui/page_keys.h"
#include "zettory/gui/wheel_guard.h"
#include "zettory/gui/widget_text.h"
#include "zettory/gui/window_geometry.h"

namespace zt::config {

using namespace zt::text::literals;
using zt::gui::alsQString;
using zt::gui::imHandler;

namespace {

const QString TypBuchstaben = QStringLiteral("mftsvdo");

QString nm(const char* praefix, QChar buchstabe, const char* suffix) {
    return QString::fromLatin1(praefix) + buchstabe + QString::fromLatin1(suffix);
}

template <class W>
W* benannt(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

QComboBox* liste(QWidget* parent, const QString& name) {
    auto* cb = benannt(new QComboBox(parent), name);
    cb->setEditable(false);
    return cb;
}

// A list of names that come from the archive client (masks, index fields,
// folders): a long name must not widen the window. The closed list shows
// what fits of it; the open list is as wide as its longest name.
QComboBox* namensListe(QWidget* parent, const QString& name) {
    auto* cb = liste(parent, name);
    cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb->setMinimumContentsLength(20);
    return cb;
}

QComboBox* statusListe(QWidget* parent, const QString& name) {
    auto* cb = liste(parent, name);
    cb->addItems({alsQString("freie Bearbeitung möglich"_w), alsQString("Versionenkontrolle eingeschaltet"),
                  alsQString("Revisionssicher abgelegt")});
    cb->setCurrentIndex(1);
    return cb;
}

QComboBox* feldListe(QWidget* parent, const QString& name) {
    auto* cb = namensListe(parent, name);
    cb->addItem(alsQString("<nicht zugeordnet>"));
    cb->setCurrentIndex(0);
    return cb;
}

QStringList anhangModi() {
    QStringList modi;
    for (const auto& t : zt::common::anhangModus::namen()) modi << alsQString(t);
    return modi;
}

// The rule list: the line with the focus is always the selected line, so
// "&Löschen" and the other buttons never act on a line that does not look
// selected. Neither a key (Ctrl with an arrow, Ctrl+Space), nor a click, nor
// the focus coming in by Tab moves the one without the other.
class RegelListe : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* = nullptr) const override {
        if (!index.isValid()) return QItemSelectionModel::NoUpdate;
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    void currentChanged(const QModelIndex& aktuell, const QModelIndex& vorher) override {
        QListWidget::currentChanged(aktuell, vorher);
        if (aktuell.isValid() && !selectionModel()->isSelected(aktuell))
            selectionModel()->select(aktuell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

// The window's designed size; the pages take more with most fonts.
constexpr QSize EntwurfsGroesse(533, 577);

struct Indexzeile {
    const char* suffix;
    std::string beschriftung;
};

}  // namespace

std::string anwendungsTitel() { return ">zettory< for SarvoSoftware Konfiguration für ELOoffice"_w; }

// The order matters: verbinde finds every control by name through ctl, which throws
// std::logic_error for a missing name, so it must come after the pages and the menu are built.
// ordne places MM_Menue, PC_Seiten, CB_gleich and the three buttons, so it needs them to exist.
// baueMenue hands PC_Seiten to nurSichtbareSeiten, so it must follow baueSteuerelemente.
TFAdmin::TFAdmin(QWidget* parent) : QDialog(parent) {
    baueSteuerelemente();
    baueMenue();
    verbinde();
    ordne();
    FormCreate();
    // The rule dialog and the version box come after the window, as the
    // program creates its forms in this order.
    F_Regel = new TF_Regel(this);
    F_Info = new zt::gui::TF_Info(zt::gui::TF_Info::Programm::Konfiguration, this);
}

TFAdmin::~TFAdmin() { FormDestroy(); }

void TFAdmin::baueSteuerelemente() {
    setObjectName(QStringLiteral("FAdmin"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Only a starting size; passeEin later sets the real size from the pages' needs and the
    // screen's free area.
    resize(EntwurfsGroesse);

    PC_Seiten = benannt(new QTabWidget(this), QStringLiteral("PC_Seiten"));
    // Every page's tab in sight: the window is as wide as the tabs need,
    // unless the screen is narrower (see passeEin). A page scrolls on a
    // screen lower than the page.
    PC_Seiten->setUsesScrollButtons(false);
    // Each page is wrapped by zt::gui::rollbar before it becomes a tab. Tabs are added in the
    // order of the Seite enum, so a Seite value is also the page's tab index; seiteVon relies on
    // this.
    auto seite = [this](QWidget* inhalt, const QString& titel) { PC_Seiten->addTab(zt::gui::rollbar(inhalt), titel); };
    seite(baueAllgemein(), alsQString("Allgemein"));
    seite(baueAustausch(), alsQString("Austauschordner"));
    // The letters follow TypBuchstaben, so the type pages stand in the same order as the loops in
    // verbinde walk them.
    seite(baueTypSeite('m'), alsQString("eMail"));
    seite(baueTypSeite('f'), alsQString("Fax"));
    seite(baueTypSeite('t'), alsQString("SarvoMail"));
    seite(baueTypSeite('s'), alsQString("SMS"));
    seite(baueTypSeite('v'), alsQString("Voice"));
    seite(baueTypSeite('d'), alsQString("Video"));
    seite(baueTypSeite('o'), alsQString("Postausgang"));
    seite(baueArchivstruktur(), alsQString("Archivstruktur"));

    // CB_gleich sits below the tabs on no page, so it stays visible whichever page is in front.
    CB_gleich = benannt(new QCheckBox(alsQString("Für alle Formate die &gleichen Einstellungen verwenden"_w), this),
                        QStringLiteral("CB_gleich"));
    BB_OK = benannt(new QPushButton(alsQString("&OK"), this), QStringLiteral("BB_OK"));
    BB_OK->setDefault(true);
    BB_Cancel = benannt(new QPushButton(alsQString("&Abbrechen"), this), QStringLiteral("BB_Cancel"));
    BB_ueber = benannt(new QPushButton(alsQString("Ü&bernehmen"_w), this), QStringLiteral("BB_ueber"));
    // With autoDefault off, a focused Abbrechen or Übernehmen button does not take the default
    // role, and Enter keeps going to OK.
    BB_Cancel->setAutoDefault(false);
    BB_ueber->setAutoDefault(false);
}

QWidget* TFAdmin::baueAllgemein() {
    auto* seite = benannt(new QWidget, QStringLiteral("TS_Allgemein"));
    auto* spalte = new QVBoxLayout(seite);
    spalte->addWidget(benannt(new QCheckBox(alsQString("Austausch&ordner verwenden"), seite), QStringLiteral("CB_aUse")));
    spalte->addWidget(
        benannt(new QCheckBox(alsQString("Post&ausgang an ELO übertragen"_w), seite), QStringLiteral("CB_oUse")));
    auto* wv = benannt(new QCheckBox(alsQString("Aktivitäten und &Wiedervorlagen in Sarvo anzeigen"_w), seite),
                       QStringLiteral("CB_Wv"));
    // Ticked until loading sets the stored value; no handler is connected yet, so the initial
    // ticks here and on the other pages run no code.
    wv->setChecked(true);
    spalte->addWidget(wv);

    auto* timer = new QHBoxLayout;
    timer->addWidget(benannt(new QLabel(alsQString("Alle"), seite), QStringLiteral("L_Alle")));
    SE_Timer = benannt(new TimerFeld(seite), QStringLiteral("SE_Timer"));
    timer->addWidget(SE_Timer);
    timer->addWidget(benannt(new QLabel(alsQString("Minuten auf neue Nachrichten überprüfen"_w), seite),
                             QStringLiteral("L_Minuten")));
    timer->addStretch(1);
    spalte->addLayout(timer);

    spalte->addWidget(benannt(new QLabel(alsQString("Ablageregeln:"), seite), QStringLiteral("L_Regeln")));
    auto* regeln = new QGridLayout;
    LB_Regeln = benannt(new RegelListe(seite), QStringLiteral("LB_Regeln"));
    LB_Regeln->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list spans the four grid rows beside the up button, the "Priorität" label and the down
    // button.
    regeln->addWidget(LB_Regeln, 0, 0, 4, 1);
    // The up and down buttons show the triangles U+25B2 and U+25BC as their only text; B_RUp moves
    // a rule one place up (tauscheRegel(-1)), B_RDown one place down.
    auto* hoch = benannt(new QPushButton(QString(QChar(0x25B2)), seite), QStringLiteral("B_RUp"));
    auto* runter = benannt(new QPushButton(QString(QChar(0x25BC)), seite), QStringLiteral("B_RDown"));
    regeln->addWidget(hoch, 0, 1);
    regeln->addWidget(benannt(new QLabel(alsQString("Priorität"_w), seite), QStringLiteral("L_RPriority")), 1, 1);
    regeln->addWidget(runter, 2, 1);
    // Stretch 1: the rule list takes the page's spare height.
    spalte->addLayout(regeln, 1);
    auto* knoepfe = new QHBoxLayout;
    for (const auto& [name, text] : {std::pair{"B_RAdd", "&Hinzufügen"_w}, std::pair{"B_RChange", "&Bearbeiten"_w},
                                     std::pair{"B_RDelete", "&Löschen"_w}}) {
        auto* b = benannt(new QPushButton(alsQString(text), seite), QString::fromLatin1(name));
        b->setAutoDefault(false);
        knoepfe->addWidget(b);
    }
    for (auto* b : {hoch, runter}) b->setAutoDefault(false);
    knoepfe->addStretch(1);
    spalte->addLayout(knoepfe);
    // At first only B_RAdd is enabled, because the new list has no selected line yet; the buttons
    // are found again by the names just given.
    for (const char* n : {"B_RUp", "B_RDown", "B_RChange", "B_RDelete"})
        seite->findChild<QPushButton*>(QString::fromLatin1(n))->setEnabled(false);
    return seite;
}

QWidget* TFAdmin::baueAustausch() {
    auto* seite = benannt(new QWidget, QStringLiteral("TS_Austausch"));
    auto* raster = new QGridLayout(seite);
    raster->addWidget(benannt(new QLabel(alsQString("Ablageziel:"), seite), QStringLiteral("L_aZiel")), 0, 0);
    auto* ziel = benannt(new QLineEdit(seite), QStringLiteral("E_aZiel"));
    ziel->setReadOnly(true);
    // The target edit starts with the property "tag" set to 0, like the target edits of the type
    // pages.
    ziel->setProperty("tag", 0);
    raster->addWidget(ziel, 0, 1);
    auto* knopf = benannt(new QPushButton(QStringLiteral("..."), seite), QStringLiteral("B_aZiel"));
    knopf->setAutoDefault(false);
    knopf->setFixedWidth(32);
    raster->addWidget(knopf, 0, 2);
    raster->addWidget(benannt(new QCheckBox(alsQString("Ablage in Postbox"), seite), QStringLiteral("CB_aPostbox")), 1,
                      1);
    raster->addWidget(benannt(new QLabel(alsQString("Dokumentenstatus:"), seite), QStringLiteral("L_aStatus")), 2, 0);
    raster->addWidget(statusListe(seite, QStringLiteral("CB_aStatus")), 2, 1);
    raster->addWidget(benannt(new QLabel(alsQString("Brisel Austausch-Archiv:"), seite), QStringLiteral("L_aQuelle")),
                      3, 0, 1, 3);
    TV_aOrdner = benannt(new QTreeWidget(seite), QStringLiteral("TV_aOrdner"));
    TV_aOrdner->setHeaderHidden(true);
    // No expand markers for top-level nodes.
    TV_aOrdner->setRootIsDecorated(false);
    TV_aOrdner->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TV_aOrdner->setSelectionMode(QAbstractItemView::SingleSelection);
    // The chosen archive stays visible while the focus is elsewhere.
    QPalette farben = TV_aOrdner->palette();
    farben.setColor(QPalette::Inactive, QPalette::Highlight, farben.color(QPalette::Active, QPalette::Highlight));
    farben.setColor(QPalette::Inactive, QPalette::HighlightedText,
                    farben.color(QPalette::Active, QPalette::HighlightedText));
    TV_aOrdner->setPalette(farben);
    raster->addWidget(TV_aOrdner, 4, 0, 1, 3);
    // The archive tree takes the page's spare height.
    raster->setRowStretch(4, 1);
    raster->addWidget(benannt(new QCheckBox(alsQString("Nachrichten nach erfolgter Übernahme löschen"_w), seite),
                              QStringLiteral("CB_aDelete")),
                      5, 0, 1, 3);
    return seite;
}

QWidget* TFAdmin::baueTypSeite(QChar l) {
    // Only the e-mail and sent-items pages get the attachment group, the Stamp, HTML and Memo
    // boxes, and the CC and BCC rows. verbinde connects RG_ and CB_Stamp for "mo" alone, to match.
    const bool mitAnhang = l == 'm' || l == 'o';
    auto* seite = benannt(new QWidget, nm("TS_", l, ""));
    auto* raster = new QGridLayout(seite);
    // Rows a little closer than the style's: the eMail and sent-items pages
    // have the most rows and must fit a 1024 x 768 screen at 120 dpi.
    raster->setVerticalSpacing(4);
    int zeile = 0;
    // The sent-items page picks its target from a list CB_oZiel and has no edit or "..." button.
    // This is why verbinde skips B_oZiel.
    if (l == 'o') {
        // The window appends the archive's name, which may be long.
        raster->addWidget(
            benannt(new zt::gui::GekuerztesLabel(alsQString("Ablageziel im Archiv"), 32, seite), nm("L_", l, "Ziel")),
            zeile, 0);
        raster->addWidget(namensListe(seite, nm("CB_", l, "Ziel")), zeile, 1, 1, 2);
    } else {
        raster->addWidget(benannt(new QLabel(alsQString("Ablageziel:"), seite), nm("L_", l, "Ziel")), zeile, 0);
        // The edit shows "bei manueller Übernahme" until a target is loaded or chosen.
        auto* ziel = benannt(new QLineEdit(alsQString("bei manueller Übernahme"_w), seite), nm("E_", l, "Ziel"));
        ziel->setReadOnly(true);
        ziel->setProperty("tag", 0);
        auto* knopf = benannt(new QPushButton(QStringLiteral("..."), seite), nm("B_", l, "Ziel"));
        knopf->setAutoDefault(false);
        knopf->setFixedWidth(32);
        auto* zielZeile = new QHBoxLayout;
        zielZeile->addWidget(ziel, 1);
        zielZeile->addWidget(knopf);
        raster->addLayout(zielZeile, zeile, 1, 1, 2);
    }
    ++zeile;
    raster->addWidget(benannt(new QCheckBox(alsQString("Ablage in Postbox"), seite), nm("CB_", l, "Postbox")), zeile++,
                      1, 1, 2);
    if (mitAnhang) {
        auto* art = benannt(new RadioGroup(alsQString("Anhang&übernahme:"_w), anhangModi(), seite), nm("RG_", l, "Art"));
        // The third mode is preselected. itemIndexChanged is not connected yet, so RG_ArtClick
        // does not run for it.
        art->setItemIndex(2);
        raster->addWidget(art, zeile, 0, 1, 2);
        auto* rechts = new QVBoxLayout;
        for (const auto& [suffix, text] : {std::pair{"Stamp", "&Stempel hinzufügen"_w},
                                           std::pair{"HTML", "Mail als &HTML-Seite übernehmen"_w},
                                           std::pair{"Memo", "Mailtext als Zusatztext übernehmen"_w}}) {
            auto* box = benannt(new QCheckBox(alsQString(text), seite), nm("CB_", l, suffix));
            box->setChecked(true);
            rechts->addWidget(box);
        }
        // The document status stands with the attachment settings, below
        // the three boxes.
        rechts->addWidget(benannt(new QLabel(alsQString("Dokumentenstatus:"), seite), nm("L_", l, "Status")));
        rechts->addWidget(statusListe(seite, nm("CB_", l, "Status")));
        rechts->addStretch(1);
        // The right-hand column stands in grid column 2, on the same row as the attachment group
        // in columns 0 and 1.
        raster->addLayout(rechts, zeile++, 2);
    } else {
        raster->addWidget(benannt(new QLabel(alsQString("Dokumentenstatus:"), seite), nm("L_", l, "Status")), zeile, 0);
        raster->addWidget(statusListe(seite, nm("CB_", l, "Status")), zeile++, 1, 1, 2);
    }
    raster->addWidget(benannt(new QLabel(alsQString("Ablagemaske:"), seite), nm("L_", l, "Maske")), zeile, 0);
    raster->addWidget(namensListe(seite, nm("CB_", l, "Maske")), zeile++, 1, 1, 2);
    // The label holds the only non-ASCII text of the index rows, hence the _w literal. The other
    // labels convert from plain literals.
    const std::string empfaenger = "Indexfeld Empfänger:"_w;
    // e-mail and sent-items pages get seven field lists: Typ, From, To, Cc, Bcc, Zeit, Marker. The
    // other five pages get five, without Cc and Bcc. Names follow the pattern: on page 'f' the
    // rows are CB_fTyp, CB_fFrom, CB_fTo, CB_fZeit and CB_fMarker.
    std::vector<Indexzeile> felder{{"Typ", "Indexfeld Service:"}, {"From", "Indexfeld Absender:"}, {"To", empfaenger}};
    if (mitAnhang) {
        felder.push_back({"Cc", "Indexfeld CC:"});
        felder.push_back({"Bcc", "Indexfeld BCC:"});
    }
    felder.push_back({"Zeit", "Indexfeld Zeit:"});
    felder.push_back({"Marker", "Indexfeld Marker:"});
    for (const auto& f : felder) {
        raster->addWidget(benannt(new QLabel(alsQString(f.beschriftung), seite), nm("L_", l, f.suffix)), zeile, 0);
        raster->addWidget(feldListe(seite, nm("CB_", l, f.suffix)), zeile++, 1, 1, 2);
    }
    raster->addWidget(benannt(new QCheckBox(alsQString("Nachrichten nach erfolgter Übernahme löschen"_w), seite),
                              nm("CB_", l, "Delete")),
                      zeile++, 0, 1, 3);
    // The stretch goes to the empty row after the last control, so the rows stay packed at the
    // top; column 1 takes the spare width.
    raster->setRowStretch(zeile, 1);
    raster->setColumnStretch(1, 1);
    return seite;
}

QWidget* TFAdmin::baueArchivstruktur() {
    auto* seite = benannt(new QWidget, QStringLiteral("TS_Archivstruktur"));
    auto* spalte = new QVBoxLayout(seite);
    auto* gruppe = benannt(new QGroupBox(alsQString("Bei Übernahme von Sarvo-Archiven"_w), seite),
                           QStringLiteral("GB_Struktur"));
    auto* innen = new QVBoxLayout(gruppe);
    // Defaults before loading: the first two boxes are ticked, "Bereits archivierte Nachrichten
    // erneut übertragen" is not.
    for (const auto& [name, text, an] :
         {std::tuple{"CB_inclSubs", "&Sub-Archive standardmäßig einbeziehen"_w, true},
          std::tuple{"CB_useRules", "Übernahme&regeln anwenden"_w, true},
          std::tuple{"CB_ignoreFlag", "Bereits archivierte Nachrichten &erneut übertragen"_w, false}}) {
        auto* box = benannt(new QCheckBox(alsQString(text), gruppe), QString::fromLatin1(name));
        box->setChecked(an);
        innen->addWidget(box);
    }
    spalte->addWidget(gruppe);
    spalte->addStretch(1);
    return seite;
}

void TFAdmin::baueMenue() {
    MM_Menue = benannt(new QMenuBar(this), QStringLiteral("MM_Menue"));
    // Each entry gets its object name, a shortcut only when one is given, and a handler run
    // through imHandler. It reaches the handler through a member-function pointer so one lambda
    // serves all entries.
    auto aktion = [this](QMenu* menue, const char* name, const std::string& text, const QKeySequence& taste,
                         void (TFAdmin::*handler)()) {
        QAction* a = menue->addAction(alsQString(text));
        a->setObjectName(QString::fromLatin1(name));
        if (!taste.isEmpty()) a->setShortcut(taste);
        connect(a, &QAction::triggered, this, [this, handler] { imHandler([&] { (this->*handler)(); }); });
    };
    QMenu* datei = MM_Menue->addMenu(alsQString("&Datei"));
    // Ctrl+E, Ctrl+I, Ctrl+S and Ctrl+B are also claimed back from edit fields by eventFilter.
    aktion(datei, "MMExportieren", "Einstellungen e&xportieren", QKeySequence(Qt::CTRL | Qt::Key_E),
           &TFAdmin::MMExportierenClick);
    aktion(datei, "MMImportieren", "Einstellungen &importieren", QKeySequence(Qt::CTRL | Qt::Key_I),
           &TFAdmin::MMImportierenClick);
    datei->addSeparator();
    aktion(datei, "MMueber", "Einstellungen ü&bernehmen"_w, QKeySequence(Qt::CTRL | Qt::Key_S), &TFAdmin::BB_ueberClick);
    aktion(datei, "MMEnde", "Be&enden", QKeySequence(Qt::CTRL | Qt::Key_B), &TFAdmin::MMEndeClick);
    QMenu* hilfe = MM_Menue->addMenu(alsQString("&Hilfe"));
    aktion(hilfe, "MMHilfe", "Inha&lt", QKeySequence(), &TFAdmin::MMHilfeClick);
    aktion(hilfe, "MMInfo", "&Info", QKeySequence(), &TFAdmin::MMInfoClick);
    // "Inhalt" opens the help's index, F1 the help of the page in front.
    zt::gui::beiF1(this, [this] { zeigeSeitenhilfe(); });
    // Ctrl+Tab, Ctrl+Shift+Tab and the tabs' arrow keys only through the
    // pages in sight.
    zt::gui::nurSichtbareSeiten(PC_Seiten);
}

void TFAdmin::verbinde() {
    auto beiKlick = [this](const QString& name, auto handler) {
        // ctl throws when a name is missing or names another kind of control, so a misspelt name
        // fails while the window is built, not at the first click.
        connect(ctl<QPushButton>(name), &QPushButton::clicked, this, [handler] { imHandler(handler); });
    };
    auto beiHaken = [this](const QString& name, auto handler) {
        // toggled: a change by code reacts as a click does, a repeat does not.
        connect(ctl<QCheckBox>(name), &QCheckBox::toggled, this, [handler](bool) { imHandler(handler); });
    };

    for (QChar l : TypBuchstaben) {
        // activated, not currentIndexChanged: only a pick by the user runs CB_MaskeChange, so
        // setting a mask list in code while loading leaves the index lists alone.
        connect(ctl<QComboBox>(nm("CB_", l, "Maske")), &QComboBox::activated, this,
                [this, l](int) { imHandler([&] { CB_MaskeChange(l); }); });
        // Every type page but 'o' has a "..." button that fills its own target edit through
        // setDest.
        if (l != 'o') beiKlick(nm("B_", l, "Ziel"), [this, l] { setDest(ctl<QLineEdit>(nm("E_", l, "Ziel"))); });
    }
    beiKlick(QStringLiteral("B_aZiel"), [this] { setDest(ctl<QLineEdit>(QStringLiteral("E_aZiel"))); });
    // 'a' is included here, unlike in TypBuchstaben: the exchange page has a Postbox box
    // (CB_aPostbox) as well.
    for (QChar l : QStringLiteral("amftsvdo")) beiHaken(nm("CB_", l, "Postbox"), [this, l] { CB_PostboxClick(l); });
    for (QChar l : QStringLiteral("mo")) {
        connect(ctl<RadioGroup>(nm("RG_", l, "Art")), &RadioGroup::itemIndexChanged, this,
                [this, l](int) { imHandler([&] { RG_ArtClick(l); }); });
        beiHaken(nm("CB_", l, "Stamp"), [this, l] { CB_StampClick(l); });
    }
    beiHaken(QStringLiteral("CB_aUse"), [this] { aktAustausch(ctl<QCheckBox>(QStringLiteral("CB_aUse"))->isChecked()); });
    beiHaken(QStringLiteral("CB_oUse"), [this] { aktAusgang(ctl<QCheckBox>(QStringLiteral("CB_oUse"))->isChecked()); });
    // Inverted: with "same settings for all formats" ticked, showAll gets false.
    beiHaken(QStringLiteral("CB_gleich"), [this] { showAll(!CB_gleich->isChecked()); });

    // Both signals lead to aktButtons, since the current row and the selection can change
    // separately; RegelListe keeps them together.
    connect(LB_Regeln, &QListWidget::currentRowChanged, this, [this](int) { imHandler([&] { aktButtons(); }); });
    connect(LB_Regeln, &QListWidget::itemSelectionChanged, this, [this] { imHandler([&] { aktButtons(); }); });
    connect(LB_Regeln, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        imHandler([&] {
            // A double-click edits only while the list has lines and one is selected; otherwise it
            // does nothing.
            if (LB_Regeln->count() > 0 && gewaehlteRegel() >= 0) aendereRegel();
        });
    });
    beiKlick(QStringLiteral("B_RAdd"), [this] { neueRegel(); });
    beiKlick(QStringLiteral("B_RChange"), [this] { aendereRegel(); });
    beiKlick(QStringLiteral("B_RDelete"), [this] { loescheRegel(); });
    beiKlick(QStringLiteral("B_RUp"), [this] { tauscheRegel(-1); });
    beiKlick(QStringLiteral("B_RDown"), [this] { tauscheRegel(+1); });

    connect(SE_Timer, &TimerFeld::verlassen, this, [this] { imHandler([&] { SE_TimerExit(); }); });
    beiKlick(QStringLiteral("BB_OK"), [this] { BB_OKClick(); });
    beiKlick(QStringLiteral("BB_ueber"), [this] { BB_ueberClick(); });
    beiKlick(QStringLiteral("BB_Cancel"), [this] { BB_CancelClick(); });

    // An edit field keeps some Ctrl keys for itself (Ctrl+E goes to the end
    // of the line); the menu's keys work wherever the focus is.
    for (QLineEdit* feld : findChildren<QLineEdit*>()) feld->installEventFilter(this);
    // Scrolling a page with the wheel changes no list on the way.
    zt::gui::radNurMitFokus(this);
}

// Before an edit field takes a key for itself, the key is compared with the shortcut of every
// entry in each menu of the menu bar. Entries without a shortcut never match.
bool TFAdmin::eventFilter(QObject* objekt, QEvent* ereignis) {
    if (ereignis->type() == QEvent::ShortcutOverride) {
        const QKeySequence taste(static_cast<QKeyEvent*>(ereignis)->keyCombination());
        for (const QAction* menue : MM_Menue->actions())
            for (const QAction* eintrag : menue->menu() ? menue->menu()->actions() : QList<QAction*>())
                if (!eintrag->shortcut().isEmpty() && eintrag->shortcut() == taste) {
                    // Not accepted: the shortcut goes to the menu entry.
                    ereignis->ignore();
                    // Returning true keeps the edit from claiming the key. The event left
                    // unaccepted lets the shortcut reach the menu entry, so for example Ctrl+E
                    // exports instead of moving the cursor.
                    return true;
                }
    }
    // Any other event, or a key no entry uses, goes on as usual.
    return QDialog::eventFilter(objekt, ereignis);
}

void TFAdmin::ordne() {
    auto* spalte = new QVBoxLayout(this);
    // As the layout's menu bar it sits above the tabs, outside the layout's margins.
    spalte->setMenuBar(MM_Menue);
    spalte->addWidget(PC_Seiten, 1);
    spalte->addWidget(CB_gleich);
    auto* knoepfe = new QHBoxLayout;
    // The stretch pushes the buttons to the right, in the order OK, Abbrechen, Übernehmen.
    knoepfe->addStretch(1);
    knoepfe->addWidget(BB_OK);
    knoepfe->addWidget(BB_Cancel);
    knoepfe->addWidget(BB_ueber);
    spalte->addLayout(knoepfe);
}

void TFAdmin::passeEin(const QRect& frei) {
    // Every tab in sight where the screen is wide enough; else the tabs
    // scroll as well, so that nothing of the window is off the screen. The
    // window's layout learns of the tabs' new needs at once, not only when
    // Qt gets round to it.
    auto reiterRollen = [this](bool an) {
        PC_Seiten->setUsesScrollButtons(an);
        PC_Seiten->updateGeometry();
        layout()->activate();
    };
    // Tab scrolling goes off first, so that sizeHint counts every tab's full width.
    reiterRollen(false);
    // The natural size is at least the minimum size hint and the designed 533 x 577.
    QSize natuerlich = sizeHint().expandedTo(minimumSizeHint()).expandedTo(EntwurfsGroesse);
    // platz is the free area less the window frame that rahmenUm reports, that is the room left
    // for the window's content.
    const QSize platz = frei.marginsRemoved(zt::gui::rahmenUm(this)).size();
    // A page that scrolls up and down has its scroll bar beside it, not
    // over its controls.
    if (natuerlich.height() > platz.height())
        natuerlich.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The tabs scroll only when even this width exceeds the room; zt::gui::passeEin then sizes and
    // places the window within frei.
    reiterRollen(natuerlich.width() > platz.width());
    zt::gui::passeEin(this, natuerlich, frei);
}

// The letter of a page to its Seite value, which is also its tab index. 'a' is the exchange page;
// any other letter not listed gives the general page.
int TFAdmin::seiteVon(QChar l) {
    // toLatin1 gives 0 for a character outside Latin-1, which also falls to the default.
    switch (l.toLatin1()) {
        case 'a': return SeiteAustausch;
        case 'm': return SeiteEMail;
        case 'f': return SeiteFax;
        case 't': return SeiteSarvoMail;
        case 's': return SeiteSms;
        case 'v': return SeiteVoice;
        case 'd': return SeiteVideo;
        case 'o': return SeitePostausgang;
        default: return SeiteAllgemein;
    }
}

}  // namespace zt::config
