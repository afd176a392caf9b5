// The help pages as the programs find them (the build tree keeps them in the
// installed layout), and the opening of a page through the desktop.
#include "zettory/gui/help_file.h"

#include <memory>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <gtest/gtest.h>

#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/test/link_opener.h"
#include "zettory/test/recording_ui.h"

namespace {

using namespace zt::text::literals;
using zt::gui::hilfeDatei;
using zt::gui::hilfeInhalt;
using zt::gui::hilfeOrdner;

// Turns a QString into a std::string for gtest failure messages.
std::string s(const QString& text) { return text.toStdString(); }

// A page's text; the pages are UTF-8, a page in another encoding fails.
QString lies(const QString& datei) {
    // On an unreadable file it records a failure and returns empty text, so the caller finds no
    // ids or links and goes on.
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << s(datei);
        return {};
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(f.readAll());
    // Decoding replaces bad bytes rather than failing, so only the decoder's error flag catches a
    // page in another encoding.
    EXPECT_FALSE(utf8.hasError()) << s(datei) << " is not UTF-8";
    return text;
}

// Collects capture group 1 of every match, so each pattern below needs exactly one group around
// the wanted part. An empty text gives an empty list.
QStringList treffer(const QString& text, const QString& muster) {
    QStringList gefunden;
    auto it = QRegularExpression(muster).globalMatch(text);
    while (it.hasNext()) gefunden << it.next().captured(1);
    return gefunden;
}

// Each id attribute on a page is a place that a "#" link may name.
QStringList anker(const QString& seite) { return treffer(lies(seite), QStringLiteral(R"re(\bid="([^"]+)")re")); }

// A link inside the help: its page must exist, and the place after "#" on it.
void pruefeVerweis(const QString& von, const QString& verweis) {
    const qsizetype raute = verweis.indexOf(QLatin1Char('#'));
    // For "seite.html#teil" the page is "seite.html" and the place "teil". For "#teil" the page
    // part is empty, which means the linking page itself.
    const QString datei = raute < 0 ? verweis : verweis.left(raute);
    // A relative name is resolved against the linking page's folder, not the working directory.
    const QString ziel = datei.isEmpty() ? von : QFileInfo(von).dir().filePath(datei);
    // This ASSERT returns only from this function, so a missing page skips the place check while
    // the caller's loop goes on.
    ASSERT_TRUE(QFileInfo(ziel).isFile()) << s(von) << " -> " << s(verweis);
    if (raute >= 0) {
        EXPECT_TRUE(anker(ziel).contains(verweis.mid(raute + 1))) << s(von) << " -> " << s(verweis);
    }
}

// The forwarding page names its place twice: for the browser to go on at
// once, and as a link for a browser that does not; the place exists.
void pruefeWeiterleitung(const QString& weiter, const QString& ort) {
    ASSERT_TRUE(QFileInfo(weiter).isFile()) << s(weiter);
    const QString text = lies(weiter);
    // The zero-delay refresh target, of which exactly one is required.
    const QStringList sofort = treffer(text, QStringLiteral(R"re(content="0; url=([^"]+)")re"));
    const QStringList links = treffer(text, QStringLiteral(R"re(\bhref="([^"]+)")re"));
    ASSERT_EQ(sofort.size(), 1);
    // The fallback links must equal the refresh target, so an extra or different href fails.
    EXPECT_EQ(links, sofort);
    // For context 1010 the target must end in "#kontext-1010"; for a named place it must end in
    // "#kontext-" followed by the name.
    EXPECT_TRUE(sofort[0].endsWith(QStringLiteral("#kontext-") + ort)) << s(sofort[0]);
    pruefeVerweis(weiter, sofort[0]);
}

TEST(Hilfe, EveryContextNumberAndNamedPlaceLeadsToItsPlaceOnAPage) {
    // Empty lists would let the loops below pass without checking anything.
    ASSERT_FALSE(zt::gui::hilfeKontexte().empty());
    for (const int kontext : zt::gui::hilfeKontexte()) {
        SCOPED_TRACE(kontext);
        pruefeWeiterleitung(hilfeDatei(kontext), QString::number(kontext));
    }
    ASSERT_FALSE(zt::gui::hilfeNamen().empty());
    for (const char* name : zt::gui::hilfeNamen()) {
        SCOPED_TRACE(name);
        pruefeWeiterleitung(hilfeDatei(name), QString::fromLatin1(name));
    }
}

TEST(Hilfe, EveryLinkBetweenThePagesLeadsToAPageAndPlaceThatExist) {
    // Only the help folder's .html files are walked, but their links may point to files of any
    // kind, which must exist.
    const QStringList seiten = QDir(hilfeOrdner()).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_TRUE(seiten.contains(QStringLiteral("index.html"))) << s(hilfeOrdner());
    for (const QString& name : seiten) {
        const QString seite = QDir(hilfeOrdner()).filePath(name);
        for (const QString& verweis : treffer(lies(seite), QStringLiteral(R"re(\b(?:href|src)="([^"]+)")re"))) {
            // Anything starting with "http", https included, is left unchecked.
            if (verweis.startsWith(QStringLiteral("http"))) continue;
            pruefeVerweis(seite, verweis);
        }
    }
}

TEST(Hilfe, TheIndexLeadsToEveryPageOfAWindow) {
    // The capture stops at "#", so "seite.html#teil" counts as a link to "seite.html".
    const QStringList vomInhalt = treffer(lies(hilfeInhalt()), QStringLiteral(R"re(\bhref="([^"#]+))re"));
    const QStringList seiten = QDir(hilfeOrdner()).entryList({QStringLiteral("*.html")}, QDir::Files);
    for (const QString& name : seiten) {
        // The index itself and the kontext- forwarding pages are reached by context number or by
        // name, not from the index.
        if (name == QStringLiteral("index.html") || name.startsWith(QStringLiteral("kontext-"))) continue;
        EXPECT_TRUE(vomInhalt.contains(name)) << s(name);
    }
}

TEST(Hilfe, APageIsHandedToTheDesktopAndAMissingOneIsReported) {
    auto ui = std::make_shared<zt::platform::RecordingUi>();
    zt::platform::setUi(ui);
    zt::test::Oeffner betrachter;
    // Every file URL goes to the Oeffner's oeffne slot, so nothing really opens and the calls can
    // be compared afterwards.
    QDesktopServices::setUrlHandler("file", &betrachter, "oeffne");
    zt::gui::oeffneHilfe(zt::gui::hilfe::Exportoptionen);
    zt::gui::oeffneHilfeInhalt();
    const QString fehlt = QDir(hilfeOrdner()).filePath(QStringLiteral("fehlt.html"));
    zt::gui::oeffneHilfedatei(fehlt);
    zt::gui::oeffneHilfedatei(hilfeOrdner());  // a folder is no page
    // Removed before the checks, because an ASSERT failure below would return and leave the
    // handler installed.
    QDesktopServices::unsetUrlHandler("file");
    zt::platform::setUi(nullptr);

    // Exportoptionen leads to context 1010's forwarding page. The missing file and the folder open
    // nothing.
    EXPECT_EQ(betrachter.geoeffnet,
              (QList<QUrl>{QUrl::fromLocalFile(hilfeDatei(1010)), QUrl::fromLocalFile(hilfeInhalt())}));
    // The path is converted with zt::text::fromUtf8 before it is joined with the _w literals;
    // value() expects the conversion to succeed.
    const std::string pfad = zt::text::fromUtf8(s(fehlt)).value();
    ASSERT_EQ(ui->messages().size(), 2u);
    EXPECT_EQ(ui->messages()[0], "Die Hilfedatei „"_w + pfad + "“ wurde nicht gefunden."_w);
}

}  // namespace
