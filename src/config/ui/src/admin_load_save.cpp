// The settings window's life: creation and loading (from the registry or a
// settings file), the first showing, the checks before a save, the saving
// and the export, and the buttons and the menu.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>

#include "zettory/config/store/settings_file.h"
#include "zettory/config/store/settings_store.h"
#include "zettory/config/ui/admin.h"
#include "zettory/config/ui/archive_tree.h"
#include "zettory/config/ui/dialog_port.h"
#include "zettory/config/ui/elo_lookups.h"
#include "zettory/elo/elo.h"
#include "zettory/config/ui/radio_group.h"
#include "zettory/config/ui/timer_field.h"
#include "zettory/common/settings.h"
#include "zettory/platform/registry.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/handler_guard.h"
#include "zettory/gui/help_file.h"
#include "zettory/gui/info_dialog.h"
#include "zettory/gui/widget_text.h"
#include "zettory/gui/window_geometry.h"

namespace zt::config {

using namespace zt::text::literals;
using zt::common::TExportRec;
namespace ablageziel = zt::common::ablageziel;
using zt::gui::alsQString;

namespace {

QString nm(const char* praefix, QChar buchstabe, const char* suffix) {
    return QString::fromLatin1(praefix) + buchstabe + QString::fromLatin1(suffix);
}

void fuelleMitNamen(QComboBox* liste, const std::vector<std::string>& namen, std::size_t anzahl) {
    liste->clear();
    for (std::size_t i = 0; i < anzahl && i < namen.size(); ++i) liste->addItem(alsQString(namen[i]));
    // Qt selects the first entry of a filled list; here no entry is chosen
    // until the settings choose one.
    liste->setCurrentIndex(-1);
}

const std::string ServerNichtErreicht = "Es konnte nicht auf den Quorvex-Server zugegriffen werden."_w;
const std::string EinstellungenUnlesbar = "Die Einstellungen konnten nicht aus der Registrierung gelesen werden."_w;
const std::string NichtsImportiert = "Es wurden keine Einstellungen importiert."_w;

// Whether the registry can be read at all; asking writes nothing.
bool registrierungLesbar() {
    try {
        zt::platform::currentRegistry()->keyExists(zt::common::ProduktSchluessel);
        return true;
    } catch (const zt::platform::RegistryError&) {
        return false;
    }
}

// Why a file was not imported, for the user.
std::string nichtImportiert(const std::filesystem::path& datei, DateiBefund befund) {
    const std::string name = zt::text::fromUtf8Lossy(datei.string());
    const std::string grund = befund == DateiBefund::Unlesbar ? " kann nicht gelesen werden."_w
                                                               : " enthält keine Einstellungen von zettory."_w;
    return "Die Datei "_w + name + grund + "\n\r" + NichtsImportiert;
}

// Clears the settings file's name however the export or import ends.
struct IniDateiZuruecksetzen {
    std::filesystem::path& datei;
    ~IniDateiZuruecksetzen() { datei.clear(); }
};

}  // namespace

void TFAdmin::FormCreate() {
    zt::gui::imHandler([&] { Initialisiere(true); });
    setWindowTitle(alsQString(">zettory< for SarvoSoftware Standardeinstellungen für ELOoffice"_w));
}

void TFAdmin::FormDestroy() {
    if (eloVerbunden && TV_aOrdner->topLevelItemCount() > 0) freigebenKnoten(TV_aOrdner->topLevelItem(0), true);
}

void TFAdmin::showEvent(QShowEvent* ereignis) {
    QDialog::showEvent(ereignis);
    // Restoring a minimised window shows it again; only the first showing counts.
    if (!ersteAnzeige_) return;
    ersteAnzeige_ = false;
    // Centred with the size the pages took with the desktop's font, and no
    // larger than the screen.
    if (screen()) passeEin(screen()->availableGeometry());
    zt::gui::imHandler([&] { FormShow(); });
}

void TFAdmin::changeEvent(QEvent* ereignis) {
    QDialog::changeEvent(ereignis);
    // The window manager's frame is known once the window is up; when it is
    // larger than the room kept for it, the window is fitted again, once.
    if (ereignis->type() != QEvent::ActivationChange || !isActiveWindow() || !rahmenPruefen_) return;
    rahmenPruefen_ = false;
    if (screen() && !screen()->availableGeometry().contains(frameGeometry())) passeEin(screen()->availableGeometry());
}

void TFAdmin::FormShow() {
    if (!eloVerbunden) {
        zt::platform::ui().requestEnd();
        return;
    }
    serverErreicht_ = verbindeServer(Account) && fuelleArchivBaum(Account, TV_aOrdner, Source);
    if (!serverErreicht_) zt::platform::ui().message(ServerNichtErreicht);
}

void TFAdmin::Initialisiere(bool ausRegistry) {
    TEinstellungen werte;
    if (ausRegistry) {
        eloVerbunden = true;
        // A registry that cannot be read would give every value its default,
        // and the archive client's keys none: the program would blame the
        // client, and the next save would overwrite the settings.
        if (!registrierungLesbar()) {
            zt::platform::ui().message(EinstellungenUnlesbar);
            eloVerbunden = false;
            return;
        }
        try {
            werte = ladeEinstellungen();
        } catch (const zt::platform::RegistryError&) {
            // Going on with defaults would overwrite the stored settings at
            // the next save; the window ends instead.
            zt::platform::ui().message(EinstellungenUnlesbar);
            eloVerbunden = false;
            return;
        }
        Source = werte.allgemein.Source;
        ctl<QCheckBox>(QStringLiteral("CB_ignoreFlag"))->setChecked(werte.allgemein.ignoreFlag);
        ctl<QCheckBox>(QStringLiteral("CB_inclSubs"))->setChecked(werte.allgemein.SubArchives);
        ctl<QCheckBox>(QStringLiteral("CB_useRules"))->setChecked(werte.allgemein.useRules);
        Regeln = std::move(werte.regeln);
        if (!zt::elo::verbindeElo(EloObjekt, false)) {
            eloVerbunden = false;
            return;
        }
    } else {
        // The whole file is read before the window changes: a file that
        // cannot be read to its end, or that holds no settings, would give
        // part of the values or every default without a word, and it is
        // refused instead.
        const DateiBefund befund = importiereEinstellungen(IniDatei, werte);
        if (befund != DateiBefund::Einstellungen) {
            zt::platform::ui().message(nichtImportiert(IniDatei, befund));
            return;
        }
        LB_Regeln->clear();
        Source = werte.allgemein.Source;
        Regeln = std::move(werte.regeln);
    }
    const auto& a = werte.allgemein;
    const auto& typ = werte.typen;

    setzeRegeln();
    ctl<QCheckBox>(QStringLiteral("CB_Wv"))->setChecked(a.useWv);
    if (auto minuten = minutenAusTimerInt(a.TimerInt)) SE_Timer->setValue(*minuten);

    leseOrdner(EloObjekt);
    fuelleMitNamen(ctl<QComboBox>(QStringLiteral("CB_oZiel")), OrdnerNamen, OrdnerNamen.size());
    leseMaskenListe(EloObjekt);
    if (ausRegistry) {
        auto* label = ctl<QLabel>(QStringLiteral("L_oZiel"));
        try {
            label->setText(label->text() + QStringLiteral(" ") + alsQString(EloObjekt->get("GetArcName").asText()) +
                           QStringLiteral(":"));
        } catch (const zt::automation::Failure&) {
            // Without the archive's name the label keeps its own text.
        }
    }
    for (QChar l : QStringLiteral("mftsvdo")) fuelleMitNamen(ctl<QComboBox>(nm("CB_", l, "Maske")), MaskenNamen, MaskenAnzahl);

    const TExportRec& email = typ[Email];
    const TExportRec& outbox = typ[Outbox];
    auto* artM = ctl<RadioGroup>(QStringLiteral("RG_mArt"));
    auto* artO = ctl<RadioGroup>(QStringLiteral("RG_oArt"));
    if (email.stdMethod >= 0 && email.stdMethod < artM->count()) artM->setItemIndex(email.stdMethod);
    if (outbox.stdMethod >= 0 && outbox.stdMethod < artO->count()) artO->setItemIndex(outbox.stdMethod);
    ctl<QCheckBox>(QStringLiteral("CB_mStamp"))->setChecked(email.withStamp);
    ctl<QCheckBox>(QStringLiteral("CB_mStamp"))->setEnabled(stempelWaehlbar('m', email.stdMethod));
    ctl<QCheckBox>(QStringLiteral("CB_mHTML"))->setChecked(email.HTML);
    ctl<QCheckBox>(QStringLiteral("CB_mMemo"))->setChecked(email.addMemo);
    ctl<QCheckBox>(QStringLiteral("CB_oStamp"))->setChecked(outbox.withStamp);
    ctl<QCheckBox>(QStringLiteral("CB_oStamp"))->setEnabled(stempelWaehlbar('o', outbox.stdMethod));
    ctl<QCheckBox>(QStringLiteral("CB_oHTML"))->setChecked(outbox.HTML);
    ctl<QCheckBox>(QStringLiteral("CB_oMemo"))->setChecked(outbox.addMemo);

    setzeTypMaske(EloObjekt, 'm', email);
    setzeTypMaske(EloObjekt, 'f', typ[Fax]);
    setzeTypMaske(EloObjekt, 't', typ[Sarvomail]);
    setzeTypMaske(EloObjekt, 's', typ[Sms]);
    setzeTypMaske(EloObjekt, 'v', typ[Voice]);
    setzeTypMaske(EloObjekt, 'd', typ[Video]);
    setzeTypMaske(EloObjekt, 'o', outbox);

    ctl<QCheckBox>(QStringLiteral("CB_aUse"))->setChecked(a.useExchangeFolder);
    ctl<QCheckBox>(QStringLiteral("CB_aDelete"))->setChecked(a.MoveToTrash);
    if (a.Status >= 0 && a.Status <= 2) ctl<QComboBox>(QStringLiteral("CB_aStatus"))->setCurrentIndex(a.Status);
    aktAustausch(a.useExchangeFolder);
    ctl<QCheckBox>(QStringLiteral("CB_oUse"))->setChecked(a.useOutbox);
    aktAusgang(a.useOutbox);

    const std::string zielText = a.stdDest > 0 ? getELOPfad(EloObjekt, a.stdDest) : std::string();
    auto* zielA = ctl<QLineEdit>(QStringLiteral("E_aZiel"));
    zielA->setText(alsQString(zielText));
    if (!zielText.empty()) {
        zielA->setProperty("tag", a.stdDest);
        ctl<QCheckBox>(QStringLiteral("CB_aPostbox"))->setChecked(false);
    } else {
        ctl<QCheckBox>(QStringLiteral("CB_aPostbox"))->setChecked(true);
        ctl<QPushButton>(QStringLiteral("B_aZiel"))->setEnabled(false);
        zielA->setProperty("tag", 0);
    }

    CB_gleich->setChecked(a.sameValues);
    showAll(!a.sameValues);

    if (!ausRegistry) {
        if (TV_aOrdner->topLevelItemCount() > 0) freigebenKnoten(TV_aOrdner->topLevelItem(0), true);
        TV_aOrdner->clear();
        serverErreicht_ = Account && fuelleArchivBaum(Account, TV_aOrdner, Source);
    }
}

bool TFAdmin::checkStd(QChar l) {
    auto* postbox = ctl<QCheckBox>(nm("CB_", l, "Postbox"));
    const bool keinZiel = l == 'o' ? ctl<QComboBox>(QStringLiteral("CB_oZiel"))->currentIndex() < 0
                                   : ctl<QLineEdit>(nm("E_", l, "Ziel"))->text().isEmpty();
    if (!postbox->isChecked() && keinZiel) {
        PC_Seiten->setCurrentIndex(seiteVon(l));
        if (postbox->isEnabled()) postbox->setFocus();
        else if (l == 'o') ctl<QComboBox>(QStringLiteral("CB_oZiel"))->setFocus();
        else ctl<QPushButton>(nm("B_", l, "Ziel"))->setFocus();
        zt::platform::ui().message("Das Ablageziel muß definiert sein!"_w);
        return false;
    }
    if (l != 'a') {
        auto* maske = ctl<QComboBox>(nm("CB_", l, "Maske"));
        if (maske->currentIndex() < 0) {
            PC_Seiten->setCurrentIndex(seiteVon(l));
            maske->setFocus();
            zt::platform::ui().message("Die Ablagemaske muß definiert sein!"_w);
            return false;
        }
    }
    return true;
}

bool TFAdmin::checkExDir() {
    const auto gewaehlt = TV_aOrdner->selectedItems();
    if (TV_aOrdner->topLevelItemCount() == 0 || gewaehlt.isEmpty()) return false;
    const QTreeWidgetItem* knoten = gewaehlt.front();
    return knoten->parent() && knoten->parent()->parent();
}

bool TFAdmin::checkForm() {
    if (!checkStd('m')) return false;
    if (!CB_gleich->isChecked())
        for (QChar l : QStringLiteral("ftsvd"))
            if (!checkStd(l)) return false;
    if (ctl<QCheckBox>(QStringLiteral("CB_oUse"))->isChecked() && !checkStd('o')) return false;
    if (!ctl<QCheckBox>(QStringLiteral("CB_aUse"))->isChecked()) return true;
    if (!checkStd('a')) return false;
    if (checkExDir()) return true;
    // Without the server there is nothing in the tree to choose: the stored
    // archive stays (the save keeps it), and the rest can be saved.
    if (!serverErreicht_ && TV_aOrdner->selectedItems().isEmpty() && !Source.empty()) return true;
    PC_Seiten->setCurrentIndex(SeiteAustausch);
    TV_aOrdner->setFocus();
    std::string meldung = "Der Brisel Austauschordner muß definiert sein!"_w;
    if (!serverErreicht_) meldung += "\n\r" + ServerNichtErreicht;
    zt::platform::ui().message(meldung);
    return false;
}

void TFAdmin::leseStd(QChar l, TExportRec& rec) {
    zt::common::initTyp(rec);
    if (ctl<QCheckBox>(nm("CB_", l, "Postbox"))->isChecked()) {
        rec.stdDest = ablageziel::Postbox;
    } else if (l == 'o') {
        const int i = ctl<QComboBox>(QStringLiteral("CB_oZiel"))->currentIndex();
        rec.stdDest = i >= 0 && static_cast<std::size_t>(i) < OrdnerIds.size()
                          ? static_cast<std::int32_t>(OrdnerIds[static_cast<std::size_t>(i)])
                          : ablageziel::Ablagedialog;
    } else {
        rec.stdDest = ctl<QLineEdit>(nm("E_", l, "Ziel"))->property("tag").toInt();
    }
    const int p = ctl<QComboBox>(nm("CB_", l, "Maske"))->currentIndex();
    rec.Mask = p >= 0 && static_cast<std::size_t>(p) < MaskenNummern.size() ? MaskenNummern[static_cast<std::size_t>(p)] : -1;

    // Item k + 1 of an index-field list is field k of the page's mask: the
    // list was read field by field up to the first unnamed one, so the
    // position is the field's number even where two fields share a name.
    auto feld = [&](const char* suffix) -> std::int32_t {
        const int i = ctl<QComboBox>(nm("CB_", l, suffix))->currentIndex();
        return i <= 0 ? -1 : i - 1;
    };
    rec.TypeID = feld("Typ");
    rec.Status = ctl<QComboBox>(nm("CB_", l, "Status"))->currentIndex();
    rec.FromID = feld("From");
    rec.ToID = feld("To");
    rec.TimeID = feld("Zeit");
    rec.MarkerID = feld("Marker");
    rec.MoveToTrash = ctl<QCheckBox>(nm("CB_", l, "Delete"))->isChecked();
    if (l == 'm' || l == 'o') {
        rec.stdMethod = ctl<RadioGroup>(nm("RG_", l, "Art"))->itemIndex();
        rec.withStamp = ctl<QCheckBox>(nm("CB_", l, "Stamp"))->isChecked();
        rec.HTML = ctl<QCheckBox>(nm("CB_", l, "HTML"))->isChecked();
        rec.addMemo = ctl<QCheckBox>(nm("CB_", l, "Memo"))->isChecked();
        rec.CcID = feld("Cc");
        rec.BccID = feld("Bcc");
    }
}

TEinstellungen TFAdmin::sammleWerte() {
    TEinstellungen w;
    auto& a = w.allgemein;
    const auto gewaehlt = TV_aOrdner->selectedItems();
    // Without a selected node (the server could not be reached, or the stored
    // archive is not in the tree) the stored archive stays; a save must not
    // erase it.
    a.Source = gewaehlt.isEmpty() ? Source : archivIdVon(gewaehlt.front());
    a.useExchangeFolder = ctl<QCheckBox>(QStringLiteral("CB_aUse"))->isChecked();
    a.useOutbox = ctl<QCheckBox>(QStringLiteral("CB_oUse"))->isChecked();
    a.useWv = ctl<QCheckBox>(QStringLiteral("CB_Wv"))->isChecked();
    a.useWorkflow = false;
    a.TimerInt = timerIntAusEingabe(SE_Timer->text());
    a.MoveToTrash = ctl<QCheckBox>(QStringLiteral("CB_aDelete"))->isChecked();
    a.sameValues = CB_gleich->isChecked();
    a.ignoreFlag = ctl<QCheckBox>(QStringLiteral("CB_ignoreFlag"))->isChecked();
    a.useRules = ctl<QCheckBox>(QStringLiteral("CB_useRules"))->isChecked();
    a.SubArchives = ctl<QCheckBox>(QStringLiteral("CB_inclSubs"))->isChecked();
    a.Status = ctl<QComboBox>(QStringLiteral("CB_aStatus"))->currentIndex();
    a.stdDest = ctl<QCheckBox>(QStringLiteral("CB_aPostbox"))->isChecked()
                    ? ablageziel::Postbox
                    : ctl<QLineEdit>(QStringLiteral("E_aZiel"))->property("tag").toInt();

    leseStd('o', w.typen[Outbox]);
    leseStd('m', w.typen[Email]);
    if (CB_gleich->isChecked()) {
        for (auto i : {Fax, Sarvomail, Sms, Voice, Video}) w.typen[i] = w.typen[Email];
    } else {
        leseStd('f', w.typen[Fax]);
        leseStd('t', w.typen[Sarvomail]);
        leseStd('s', w.typen[Sms]);
        leseStd('v', w.typen[Voice]);
        leseStd('d', w.typen[Video]);
    }
    w.regeln = Regeln;
    return w;
}

bool TFAdmin::leseMaske(bool inRegistry) {
    const TEinstellungen werte = sammleWerte();
    if (inRegistry) return speichereEinstellungen(werte);
    exportiereEinstellungen(IniDatei, werte);
    return true;
}

void TFAdmin::BB_OKClick() {
    if (!checkForm()) return;
    if (leseMaske(true)) {
        if (CB_gleich->isChecked()) setEqual();
        zt::platform::ui().message("Um die neuen Einstellungen zu verwenden, muss zettory neu gestartet werden."_w);
        close();
    } else {
        zt::platform::ui().message(
            "Die Werte konnten nicht gespeichert werden.\n\rMöglicherweise besitzen Sie keine ausreichenden Rechte."_w);
    }
}

void TFAdmin::BB_ueberClick() {
    if (!checkForm()) return;
    if (leseMaske(true)) {
        if (CB_gleich->isChecked()) setEqual();
    } else {
        // A failed save that says nothing would read as a success.
        zt::platform::ui().message(
            "Die Werte konnten nicht gespeichert werden.\n\rMöglicherweise besitzen Sie keine ausreichenden Rechte."_w);
    }
}

void TFAdmin::BB_CancelClick() { close(); }

void TFAdmin::MMExportierenClick() {
    const auto datei = konfigDialoge().speicherDatei(this);
    if (!datei) return;
    IniDatei = *datei;
    IniDateiZuruecksetzen zuruecksetzen{IniDatei};
    leseMaske(false);
}

void TFAdmin::MMImportierenClick() {
    const auto datei = konfigDialoge().oeffneDatei(this);
    std::error_code fehler;
    if (!datei || !std::filesystem::exists(*datei, fehler)) return;
    IniDatei = *datei;
    IniDateiZuruecksetzen zuruecksetzen{IniDatei};
    Initialisiere(false);
}

void TFAdmin::MMEndeClick() {
    switch (konfigDialoge().frageJaNeinAbbrechen("Sollen die aktuellen Einstellungen gespeichert werden?")) {
        case Antwort::Ja: BB_OKClick(); break;
        case Antwort::Nein: close(); break;
        case Antwort::Abbrechen: break;
    }
}

void TFAdmin::MMHilfeClick() { konfigDialoge().zeigeHilfe(zt::gui::hilfeInhalt().toStdString()); }

QString TFAdmin::seitenHilfe(int seite) {
    namespace hilfe = zt::gui::hilfe;
    using zt::gui::hilfeDatei;
    switch (seite) {
        case SeiteAllgemein: return hilfeDatei(hilfe::Allgemein);
        case SeiteAustausch: return hilfeDatei(hilfe::Austauschordner);
        case SeiteEMail: return hilfeDatei(hilfe::EMail);
        case SeiteFax: return hilfeDatei(hilfe::Fax);
        case SeiteSarvoMail: return hilfeDatei(hilfe::SarvoMail);
        case SeiteSms: return hilfeDatei(hilfe::SMS);
        case SeiteVoice: return hilfeDatei(hilfe::Voice);
        // The two pages without a number of their own have their named place.
        case SeiteVideo: return hilfeDatei(hilfe::Video);
        case SeitePostausgang: return hilfeDatei(hilfe::Postausgang);
        case SeiteArchivstruktur: return hilfeDatei(hilfe::Archivstruktur);
        default: return zt::gui::hilfeSeite(QStringLiteral("einstellungen.html"));
    }
}

void TFAdmin::zeigeSeitenhilfe() { konfigDialoge().zeigeHilfe(seitenHilfe(PC_Seiten->currentIndex()).toStdString()); }

void TFAdmin::MMInfoClick() { konfigDialoge().zeigeModal(*F_Info); }

void TFAdmin::SE_TimerExit() {
    if (SE_Timer->text().isEmpty()) SE_Timer->setValue(10);
    bool zahl = false;
    const qlonglong v = SE_Timer->text().toLongLong(&zahl);
    if (zahl && v < 2) SE_Timer->setValue(2);
}

}  // namespace zt::config
