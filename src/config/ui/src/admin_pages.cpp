// The pages of the message types, the exchange archive and the sent items:
// how a page shows one type's settings, follows its mask, chooses a target,
// and how its check boxes and attachment modes hold each other in line.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "zettory/config/ui/admin.h"
#include "zettory/config/ui/elo_lookups.h"
#include "zettory/config/ui/radio_group.h"
#include "zettory/platform/text.h"
#include "zettory/gui/widget_text.h"

namespace zt::config {

using namespace zt::text::literals;
using zt::gui::alsQString;

namespace {

// Joins prefix, page letter and suffix into a control name, e.g. nm("CB_", 'm', "Maske") gives
// "CB_mMaske"; every control on these pages is found through such names.
QString nm(const char* praefix, QChar buchstabe, const char* suffix) {
    return QString::fromLatin1(praefix) + buchstabe + QString::fromLatin1(suffix);
}

// Pages 'm' and 'o' carry the Cc and Bcc lists and, as CB_PostboxClick relies on, an
// attachment-mode group; other letters have neither.
bool mitAnhang(QChar l) { return l == 'm' || l == 'o'; }

// The index-field lists of a page, service list first.
std::vector<const char*> feldSuffixe(QChar l) {
    // The order matters: setzeMaske fills the first list ("Typ") and copies it into all the
    // others.
    if (mitAnhang(l)) return {"Typ", "From", "To", "Cc", "Bcc", "Zeit", "Marker"};
    return {"Typ", "From", "To", "Zeit", "Marker"};
}

// Only the item texts are copied, then the selection index, so a source with no selection (-1)
// leaves the target without one too.
void kopiereListe(const QComboBox* von, QComboBox* nach) {
    nach->clear();
    for (int i = 0; i < von->count(); ++i) nach->addItem(von->itemText(i));
    nach->setCurrentIndex(von->currentIndex());
}

}  // namespace

// Shows record r on page l: picks the mask whose number equals r.Mask, rebuilds the field lists
// for it, then selects fields, status, deletion and target. A mask number not in MaskenNummern
// leaves the mask list as it was; with duplicate numbers the last match wins.
void TFAdmin::setzeTypMaske(const zt::automation::ObjectPtr& elo, QChar l, const zt::common::TExportRec& r) {
    auto* maske = ctl<QComboBox>(nm("CB_", l, "Maske"));
    for (std::size_t p = 0; p < MaskenAnzahl && p < MaskenNummern.size(); ++p)
        if (MaskenNummern[p] == r.Mask) maske->setCurrentIndex(static_cast<int>(p));
    // Must come before the field selection below, because setzeMaske clears every field list and
    // resets it to index 0.
    setzeMaske(nm("CB_", l, ""));

    const std::pair<const char*, std::int32_t> felder[] = {{"Typ", r.TypeID}, {"From", r.FromID}, {"To", r.ToID},
                                                           {"Cc", r.CcID},    {"Bcc", r.BccID},   {"Zeit", r.TimeID},
                                                           {"Marker", r.MarkerID}};
    for (const auto& [suffix, k] : felder) {
        // Pages without attachments have no Cc or Bcc lists, so those two fields are passed over.
        if (!mitAnhang(l) && (suffix == std::string_view("Cc") || suffix == std::string_view("Bcc"))) continue;
        // Index 0 holds "<nicht zugeordnet>", so field k sits at index k + 1: with four entries, k
        // = 0..2 map to 1..3, while a negative or too large k keeps index 0.
        auto* liste = ctl<QComboBox>(nm("CB_", l, suffix));
        // Compared without k + 1, which would overflow for the largest stored number.
        if (k >= 0 && k < liste->count() - 1) liste->setCurrentIndex(k + 1);
    }
    // Only status 0 to 2 is shown; another value leaves the list as it stood.
    if (r.Status >= 0 && r.Status <= 2) ctl<QComboBox>(nm("CB_", l, "Status"))->setCurrentIndex(r.Status);

    // A stdDest below 1 and a folder whose path cannot be read (getELOPfad answers empty) both
    // give an empty text and so count as the postbox below.
    const std::string zielText = r.stdDest >= 1 ? getELOPfad(elo, r.stdDest) : std::string();
    ctl<QCheckBox>(nm("CB_", l, "Delete"))->setChecked(r.MoveToTrash);

    auto* postbox = ctl<QCheckBox>(nm("CB_", l, "Postbox"));
    if (l != 'o') {
        ctl<QLineEdit>(nm("E_", l, "Ziel"))->setText(alsQString(zielText));
    } else if (OrdnerNamen.empty()) {
        postbox->setChecked(true);
    } else {
        // Any number of folders is searched; the last matching entry stays selected.
        auto* ziel = ctl<QComboBox>(QStringLiteral("CB_oZiel"));
        // Entry i of CB_oZiel is taken to be folder OrdnerIds[i]; ids beyond the list's entries
        // are not matched.
        for (std::size_t i = 0; i < OrdnerIds.size() && i < static_cast<std::size_t>(ziel->count()); ++i)
            if (static_cast<std::int64_t>(OrdnerIds[i]) == r.stdDest) ziel->setCurrentIndex(static_cast<int>(i));
        if (ziel->currentIndex() < 0) postbox->setChecked(true);
    }

    // This block sets the final postbox state on every page: a readable path stores its id in the
    // edit's "tag" property, which setEqual copies along; no path disables the choose button and
    // resets the tag to 0 on pages other than 'o'.
    if (!zielText.empty()) {
        if (l != 'o') ctl<QLineEdit>(nm("E_", l, "Ziel"))->setProperty("tag", r.stdDest);
        postbox->setChecked(false);
    } else {
        postbox->setChecked(true);
        if (l != 'o') {
            ctl<QPushButton>(nm("B_", l, "Ziel"))->setEnabled(false);
            ctl<QLineEdit>(nm("E_", l, "Ziel"))->setProperty("tag", 0);
        }
    }
}

// The page letter is the fourth character of prefixes like "CB_m". FelderAnzahl and FeldNamen are
// reset first because leseFelder only adds to them.
void TFAdmin::setzeMaske(const QString& praefix) {
    const QChar l = praefix.at(3);
    auto* maske = ctl<QComboBox>(praefix + QStringLiteral("Maske"));
    std::vector<QComboBox*> listen;
    for (const char* suffix : feldSuffixe(l)) listen.push_back(ctl<QComboBox>(praefix + QString::fromLatin1(suffix)));

    FelderAnzahl = 0;
    FeldNamen.clear();
    for (auto* liste : listen) liste->setCurrentIndex(-1);
    QComboBox* service = listen.front();
    service->clear();
    service->addItem(alsQString("<nicht zugeordnet>"));

    // No mask selected, or a name that cannot be converted, passes an empty name to leseFelder.
    const std::string maskenName =
        maske->currentIndex() >= 0 ? zt::gui::ausQString(maske->currentText()).value_or(std::string()) : std::string();
    leseFelder(EloObjekt, maskenName);
    for (std::size_t k = 0; k < FelderAnzahl && k < FeldNamen.size(); ++k) service->addItem(alsQString(FeldNamen[k]));
    service->setCurrentIndex(0);
    for (std::size_t i = 1; i < listen.size(); ++i) kopiereListe(service, listen[i]);
}

// Changes the edit only when the user picked an id above 0 whose path can be read; a cancelled or
// failed choice leaves text and tag as they were. The window is raised again after the folder
// dialog.
void TFAdmin::setDest(QLineEdit* ziel) {
    const std::int32_t id = waehleZiel(EloObjekt);
    erzwingeVordergrund(this);
    const std::string pfad = getELOPfad(EloObjekt, id);
    if (id > 0 && !pfad.empty()) {
        ziel->setProperty("tag", id);
        ziel->setText(alsQString(pfad));
    }
}

void TFAdmin::CB_MaskeChange(QChar l) { setzeMaske(nm("CB_", l, "")); }

// A ticked postbox disables the target choice: the folder list on page 'o', the choose button
// elsewhere.
void TFAdmin::CB_PostboxClick(QChar l) {
    const bool an = ctl<QCheckBox>(nm("CB_", l, "Postbox"))->isChecked();
    if (l == 'o') {
        ctl<QComboBox>(QStringLiteral("CB_oZiel"))->setEnabled(!an);
    } else {
        ctl<QPushButton>(nm("B_", l, "Ziel"))->setEnabled(!an);
    }
    if (an && mitAnhang(l)) {
        // Filing into the postbox and attachments kept as archive entries or
        // links exclude each other.
        auto* art = ctl<RadioGroup>(nm("RG_", l, "Art"));
        // Only modes 0 and 1 move to 2; with no mode ticked (-1) the group stays as it is.
        if (art->itemIndex() >= 0 && art->itemIndex() < 2) art->setItemIndex(2);
    }
}

// The stamp box is usable in MitStempel mode on any page, and in AlsEml mode only on page 'm'.
bool TFAdmin::stempelWaehlbar(QChar l, int modus) {
    namespace anhangModus = zt::common::anhangModus;
    return modus == anhangModus::MitStempel || (l == 'm' && modus == anhangModus::AlsEml);
}

void TFAdmin::RG_ArtClick(QChar l) {
    namespace anhangModus = zt::common::anhangModus;
    const int modus = ctl<RadioGroup>(nm("RG_", l, "Art"))->itemIndex();
    ctl<QCheckBox>(nm("CB_", l, "Stamp"))->setEnabled(stempelWaehlbar(l, modus));
    auto* postbox = ctl<QCheckBox>(nm("CB_", l, "Postbox"));
    // The other half of the rule in CB_PostboxClick: these modes untick and lock the postbox; any
    // other mode unlocks it without ticking it.
    if (modus == anhangModus::MitStempel || modus == anhangModus::AlsLinks) {
        postbox->setChecked(false);
        postbox->setEnabled(false);
    } else {
        postbox->setEnabled(true);
    }
}

void TFAdmin::CB_StampClick(QChar l) {
    const bool stempel = ctl<QCheckBox>(nm("CB_", l, "Stamp"))->isChecked();
    ctl<RadioGroup>(nm("RG_", l, "Art"))
        ->setItemText(0, alsQString(stempel ? "Anhänge ohne Archiveintrag mit Stempel"_w : "Anhänge ohne Archiveintrag"_w));
}

void TFAdmin::aktAustausch(bool an) {
    PC_Seiten->setTabVisible(SeiteAustausch, an);
    for (const char* n : {"L_aZiel", "L_aQuelle"}) ctl<QLabel>(QString::fromLatin1(n))->setEnabled(an);
    TV_aOrdner->setEnabled(an);
    auto* postbox = ctl<QCheckBox>(QStringLiteral("CB_aPostbox"));
    postbox->setEnabled(an);
    // Same rule as CB_PostboxClick: the choose button works only while the postbox is unticked.
    ctl<QPushButton>(QStringLiteral("B_aZiel"))->setEnabled(an && !postbox->isChecked());
}

void TFAdmin::aktAusgang(bool an) {
    PC_Seiten->setTabVisible(SeitePostausgang, an);
    ctl<QLabel>(QStringLiteral("L_oZiel"))->setEnabled(an);
    ctl<RadioGroup>(QStringLiteral("RG_oArt"))->setEnabled(an);
    ctl<QCheckBox>(QStringLiteral("CB_oHTML"))->setEnabled(an);
    ctl<QCheckBox>(QStringLiteral("CB_oMemo"))->setEnabled(an);
    ctl<QLabel>(QStringLiteral("L_oMaske"))->setEnabled(an);
    ctl<QComboBox>(QStringLiteral("CB_oMaske"))->setEnabled(an);
    for (const char* suffix : feldSuffixe('o')) {
        ctl<QLabel>(nm("L_", 'o', suffix))->setEnabled(an);
        ctl<QComboBox>(nm("CB_", 'o', suffix))->setEnabled(an);
    }
    auto* postbox = ctl<QCheckBox>(QStringLiteral("CB_oPostbox"));
    postbox->setEnabled(an);
    ctl<QComboBox>(QStringLiteral("CB_oZiel"))->setEnabled(an && !postbox->isChecked());
    // Here the stamp box follows mode index 0 of the group.
    ctl<QCheckBox>(QStringLiteral("CB_oStamp"))->setEnabled(an && ctl<RadioGroup>(QStringLiteral("RG_oArt"))->itemIndex() == 0);
}

void TFAdmin::showAll(bool jede) {
    // With jede false the e-mail tab, relabelled, stands for all message kinds and the five other
    // tabs are hidden.
    PC_Seiten->setTabText(SeiteEMail, alsQString(jede ? "eMail" : "alle Nachrichten"));
    for (int seite : {SeiteFax, SeiteSarvoMail, SeiteSms, SeiteVoice, SeiteVideo}) PC_Seiten->setTabVisible(seite, jede);
}

// Copies the e-mail page's target (text and tag), mask, status, field lists, postbox and deletion
// settings to pages f, t, s, v and d. The field lists are copied item by item, not rebuilt through
// setzeMaske, so they show page m's field names.
void TFAdmin::setEqual() {
    const auto* zielM = ctl<QLineEdit>(QStringLiteral("E_mZiel"));
    for (QChar l : QStringLiteral("ftsvd")) {
        auto* ziel = ctl<QLineEdit>(nm("E_", l, "Ziel"));
        ziel->setText(zielM->text());
        ziel->setProperty("tag", zielM->property("tag"));
        kopiereListe(ctl<QComboBox>(QStringLiteral("CB_mMaske")), ctl<QComboBox>(nm("CB_", l, "Maske")));
        kopiereListe(ctl<QComboBox>(QStringLiteral("CB_mTyp")), ctl<QComboBox>(nm("CB_", l, "Typ")));
        ctl<QComboBox>(nm("CB_", l, "Status"))->setCurrentIndex(ctl<QComboBox>(QStringLiteral("CB_mStatus"))->currentIndex());
        for (const char* suffix : {"From", "To", "Zeit", "Marker"})
            kopiereListe(ctl<QComboBox>(nm("CB_", 'm', suffix)), ctl<QComboBox>(nm("CB_", l, suffix)));
        ctl<QCheckBox>(nm("CB_", l, "Postbox"))->setChecked(ctl<QCheckBox>(QStringLiteral("CB_mPostbox"))->isChecked());
        ctl<QCheckBox>(nm("CB_", l, "Delete"))->setChecked(ctl<QCheckBox>(QStringLiteral("CB_mDelete"))->isChecked());
    }
}

}  // namespace zt::config
