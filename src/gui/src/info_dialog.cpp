#include "zettory/gui/info_dialog.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include <QDesktopServices>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

#include "zettory/platform/clock.h"
#include "zettory/platform/text.h"
#include "zettory/gui/handler_guard.h"
#include "zettory/gui/widget_text.h"

namespace zt::gui {

using namespace zt::text::literals;

namespace {

// Fixed outer sizes in pixels; the configuration program's box is 28 pixels shorter.
constexpr int Breite = 626;
constexpr int HoeheHauptprogramm = 354;
constexpr int HoeheKonfiguration = 326;

// The link's colour while the mouse is over it.
const QColor LinkHervorgehoben(255, 102, 51);

// Right edges of the labels; each label is as wide as its text and grows to
// the left, so its right edge stays where it is when the text changes.
constexpr int RechtsUeberBild = 600;
constexpr int RechtsUnterBild = 608;

// Sizes the label to its text and moves it left until its right edge is at rechts, keeping its y:
// a text 150 pixels wide with rechts 600 lands at x 450.
void setzeText(QLabel* label, const QString& text, int rechts) {
    label->setText(text);
    const int breite = label->sizeHint().width();
    label->setGeometry(rechts - breite, label->y(), breite, label->sizeHint().height());
}

// A pixel size, not a point size, so the labels keep their size over the picture whatever the
// desktop's dpi.
QFont verdana(bool fett) {
    QFont schrift(QStringLiteral("Verdana"));
    schrift.setPixelSize(13);
    schrift.setBold(fett);
    return schrift;
}

}  // namespace

std::string versionsZeile(std::string_view version) {
    std::array<unsigned, 4> teile{};
    std::size_t anzahl = 0;
    const char* p = version.data();
    const char* const ende = p + version.size();
    while (true) {
        if (anzahl == teile.size()) return "Version:";
        std::uint16_t zahl = 0;
        const auto [weiter, fehler] = std::from_chars(p, ende, zahl);
        if (fehler != std::errc{}) return "Version:";
        teile[anzahl++] = zahl;
        p = weiter;
        if (p == ende) break;
        if (*p != '.' || ++p == ende) return "Version:";
    }
    return "Version: " + std::to_string(teile[0]) + "." + std::to_string(teile[1]) + "." +
           std::to_string(teile[2]) + "." + std::to_string(teile[3]);
}

std::string copyrightZeile(int jahr) {
    // A later year is added as the end of a range; the start year or an earlier one leaves the
    // start year alone.
    std::string zeile = "© 2002"_w;
    if (jahr > 2002) zeile += " - " + std::to_string(jahr);
    return zeile;
}

// The order matters: ordne gives the labels the y positions that setzeText keeps when FormCreate
// sets the final texts.
TF_Info::TF_Info(Programm programm, QWidget* parent) : QDialog(parent), programm_(programm) {
    baueSteuerelemente();
    verbinde();
    ordne();
    FormCreate();
}

void TF_Info::baueSteuerelemente() {
    setWindowTitle(alsQString("Über >zettory< for SarvoSoftware"_w));

    InfoImage = new QLabel(this);
    InfoImage->setObjectName("InfoImage");
    InfoImage->setPixmap(QPixmap(QStringLiteral(":/zettory/info.jpg")));
    // Scaled to the 600 x 250 area that ordne gives it.
    InfoImage->setScaledContents(true);

    // Created after the picture, so they lie over it.
    L_Version = new QLabel(QStringLiteral("Version:"), this);
    L_Version->setObjectName("L_Version");
    L_Version->setFont(verdana(true));

    L_Link = new QLabel(alsQString(HerstellerAdresse), this);
    L_Link->setObjectName("L_Link");
    L_Link->setFont(verdana(true));
    L_Link->setCursor(Qt::PointingHandCursor);

    L_copyright = new QLabel(this);
    L_copyright->setObjectName("L_copyright");
    L_copyright->setFont(verdana(false));

    // A right-aligned label keeps its right edge when its text changes.
    for (QLabel* label : {L_Version, L_Link, L_copyright}) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The main program draws the labels over the picture transparently, the
    // configuration program on white.
    if (programm_ == Programm::Konfiguration) {
        for (QLabel* label : {L_Version, L_Link}) {
            QPalette farben = label->palette();
            farben.setColor(QPalette::Window, Qt::white);
            label->setPalette(farben);
            label->setAutoFillBackground(true);
        }
    }

    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName("B_OK");
    // The default button, so Enter closes the box.
    B_OK->setDefault(true);
}

void TF_Info::verbinde() {
    connect(B_OK, &QPushButton::clicked, this, &QDialog::accept);
    L_Link->installEventFilter(this);
}

void TF_Info::ordne() {
    const int hoehe = programm_ == Programm::Hauptprogramm ? HoeheHauptprogramm : HoeheKonfiguration;
    // The box keeps its size whatever the user drags it to.
    setFixedSize(Breite, hoehe);
    InfoImage->setGeometry(8, 8, 600, 250);
    L_Version->move(0, 206);
    setzeText(L_Version, L_Version->text(), RechtsUeberBild);
    L_Link->move(0, 226);
    setzeText(L_Link, L_Link->text(), RechtsUeberBild);
    L_copyright->move(0, 264);
    setzeText(L_copyright, L_copyright->text(), RechtsUnterBild);
    // The button grows with the desktop's font; its right edge stays.
    const QSize knopf = QSize(75, 25).expandedTo(B_OK->sizeHint());
    // The button's bottom is 11 pixels above the box's: with a height of 354 and a 25-pixel
    // button, it sits at y 318.
    B_OK->setGeometry(RechtsUnterBild - knopf.width(), hoehe - 11 - knopf.height(), knopf.width(), knopf.height());
}

void TF_Info::FormCreate() {
    lookupVersion();
    setCopyright();
}

void TF_Info::lookupVersion() {
    setzeText(L_Version, alsQString(versionsZeile(programmVersion())), RechtsUeberBild);
}

void TF_Info::setCopyright() {
    setzeText(L_copyright, alsQString(copyrightZeile(zt::platform::clock().now().year)), RechtsUnterBild);
}

// Only the link's events are acted on, and each event then goes on to QDialog::eventFilter.
bool TF_Info::eventFilter(QObject* objekt, QEvent* ereignis) {
    if (objekt == L_Link) {
        switch (ereignis->type()) {
        case QEvent::Enter:
            imHandler([this] { L_LinkMouseEnter(); });
            break;
        case QEvent::Leave:
            imHandler([this] { L_LinkMouseLeave(); });
            break;
        case QEvent::MouseButtonRelease: {
            const auto* maus = static_cast<QMouseEvent*>(ereignis);
            // A release counts as a click only for the left button and only while the pointer is
            // still over the label, so moving off before releasing opens nothing.
            if (maus->button() == Qt::LeftButton && L_Link->rect().contains(maus->position().toPoint()))
                imHandler([this] { L_LinkClick(); });
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(objekt, ereignis);
}

void TF_Info::L_LinkMouseEnter() {
    QPalette farben = L_Link->palette();
    farben.setColor(QPalette::WindowText, LinkHervorgehoben);
    L_Link->setPalette(farben);
}

void TF_Info::L_LinkMouseLeave() {
    QPalette farben = L_Link->palette();
    // Leaving sets black, not whatever colour the label had before entering.
    farben.setColor(QPalette::WindowText, Qt::black);
    L_Link->setPalette(farben);
}

void TF_Info::L_LinkClick() {
    // Only a web address is handed to the desktop; what happens then is not
    // reported.
    const QUrl adresse(alsQString(HerstellerAdresse));
    if (adresse.scheme() == QLatin1String("https") || adresse.scheme() == QLatin1String("http"))
        QDesktopServices::openUrl(adresse);
}

}  // namespace zt::gui
