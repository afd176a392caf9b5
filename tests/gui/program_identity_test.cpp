// Who the programs are for Qt and on the command line, and their icon.
#include "zettory/gui/program_identity.h"

#include <sstream>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QUrl>
#include <gtest/gtest.h>

#include "zettory/gui/data_folder.h"
#include "zettory/gui/help_file.h"
#include "zettory/gui/program_icon.h"
#include "zettory/gui/symbol_shape.h"

#ifndef ZETTORY_TEST_PROJECT_VERSION
#error "ZETTORY_TEST_PROJECT_VERSION must name the project's version"
#endif

namespace {

using zt::gui::Anwendung;
using zt::gui::beantworteAuskunft;

// nullopt in ende means the program goes on with its normal start. ausgabe holds whatever the
// answer wrote.
struct Antwort {
    std::optional<int> ende;
    std::string ausgabe;
};

// argc and argv come from the vector as main would get them, and the output goes to a string
// stream rather than the terminal.
Antwort frage(Anwendung anwendung, std::vector<const char*> argumente) {
    std::ostringstream aus;
    const auto ende = beantworteAuskunft(anwendung, static_cast<int>(argumente.size()), argumente.data(), aus);
    return {ende, aus.str()};
}

TEST(Auskunft, VersionNamesProgramMakerAndVersionAndEnds) {
    // Taken from the build, so the expected line follows the project version without editing the
    // test.
    const std::string version = ZETTORY_TEST_PROJECT_VERSION;
    auto a = frage(Anwendung::Hauptprogramm, {"zettory", "--version"});
    EXPECT_EQ(a.ende, 0);
    EXPECT_EQ(a.ausgabe, "zettory " + version + "\nHersteller: Kelvorn\n");
    a = frage(Anwendung::Konfiguration, {"zettorycfg", "--version"});
    EXPECT_EQ(a.ende, 0);
    EXPECT_EQ(a.ausgabe, "zettorycfg " + version + "\nHersteller: Kelvorn\n");
}

TEST(Auskunft, HelpShowsTheUseAndWhereTheHelpPagesAre) {
    // The help must end with the index page given as a file URL.
    const std::string seiten = "Hilfe: " + QUrl::fromLocalFile(zt::gui::hilfeInhalt()).toString().toStdString() + "\n";
    // The index must exist, or the URL printed by the help would lead nowhere.
    ASSERT_TRUE(QFileInfo(zt::gui::hilfeInhalt()).isFile());
    auto a = frage(Anwendung::Hauptprogramm, {"zettory", "--help"});
    EXPECT_EQ(a.ende, 0);
    // rfind from position 0 tests a prefix: the usage line must open the output.
    EXPECT_EQ(a.ausgabe.rfind("Aufruf: zettory [Schalter] [Nachricht | Archiv]\n", 0), 0u) << a.ausgabe;
    // The main program's switches and its text words must each appear somewhere in the help.
    for (const char* schalter : {"/T", "/S", "/H", "/R", "/M", "/W", "ztend", "Überträgt"})
        EXPECT_NE(a.ausgabe.find(schalter), std::string::npos) << schalter;
    EXPECT_TRUE(a.ausgabe.ends_with(seiten)) << a.ausgabe;
    a = frage(Anwendung::Konfiguration, {"zettorycfg", "--help"});
    EXPECT_EQ(a.ausgabe.rfind("Aufruf: zettorycfg\n", 0), 0u) << a.ausgabe;
    EXPECT_TRUE(a.ausgabe.ends_with(seiten)) << a.ausgabe;
}

TEST(Auskunft, EveryOtherCommandLineIsTheProgramsOwn) {
    // Only a single argument spelled exactly "--version" or "--help" is answered here. A switch
    // before or after it, another case, a short form or a path all go on to the program.
    const std::vector<std::vector<const char*>> faelle{
        {"zettory"},
        {"zettory", "/T"},
        {"zettory", "--version", "/T"},
        {"zettory", "/T", "--help"},
        {"zettory", "--VERSION"},
        {"zettory", "-v"},
        {"zettory", "C:\\Brisel\\ARCHIVE\\BENUTZER\\Austausch\\123"},
    };
    for (const auto& argumente : faelle) {
        const auto a = frage(Anwendung::Hauptprogramm, argumente);
        EXPECT_EQ(a.ende, std::nullopt) << argumente.back();
        EXPECT_TRUE(a.ausgabe.empty()) << argumente.back();
    }
}

TEST(Anwendung, QtKnowsNameMakerVersionDesktopEntryAndIcon) {
    // The values checked are Qt's process-wide settings and stay set for the rest of the binary.
    zt::gui::richteAnwendungEin(Anwendung::Konfiguration);
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("zettorycfg"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Kelvorn"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral(ZETTORY_TEST_PROJECT_VERSION));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("zettorycfg"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

QString iconDatei(int groesse) {
    // Both %1 are filled by one arg, so 32 gives "icons/hicolor/32x32/apps/zettory.png".
    return zt::gui::datenPfad(QStringLiteral("icons/hicolor/%1x%1/apps/zettory.png").arg(groesse));
}

TEST(ProgrammSymbol, TheBuildDrewTheIconInEverySizeOfTheTheme) {
    // Each PNG must have its own size, such as 16x16 for 16; a missing file loads as a null image
    // and fails.
    for (const int groesse : zt::gui::symbol::Groessen) {
        const QImage bild(iconDatei(groesse));
        EXPECT_EQ(bild.size(), QSize(groesse, groesse)) << groesse;
    }
    QFile svg(zt::gui::datenPfad(QStringLiteral("icons/hicolor/scalable/apps/zettory.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    // The file must begin directly with the namespaced svg element.
    EXPECT_TRUE(svg.readAll().startsWith("<svg xmlns=\"http://www.w3.org/2000/svg\""));

    // Without a theme icon of that name the program takes its own files.
    if (QIcon::hasThemeIcon(QStringLiteral("zettory"))) GTEST_SKIP() << "an installed theme icon wins";
    // From the program's own files, the icon offers at least the smallest and largest sizes, 16
    // and 256.
    const QList<QSize> groessen = zt::gui::programmSymbol().availableSizes();
    EXPECT_TRUE(groessen.contains(QSize(16, 16)));
    EXPECT_TRUE(groessen.contains(QSize(256, 256)));
}

TEST(ProgrammSymbol, TheDrawnPictureIsTheOneOfTheFiles) {
    // A corner outside the rounded square, the square, and the top bar of
    // the "z", on the picture drawn in code and on the file drawn at build.
    const QImage gezeichnet = zt::gui::gezeichnetesSymbol(32).toImage();
    const QImage datei(iconDatei(32));
    ASSERT_FALSE(datei.isNull());
    // Both pictures are probed at the same three points, so the drawing code and the build's file
    // must agree there.
    for (const QImage* bild : {&gezeichnet, &datei}) {
        // Alpha 0 means the corner is fully transparent.
        EXPECT_EQ(qAlpha(bild->pixel(0, 0)), 0);
        EXPECT_EQ(bild->pixelColor(4, 16), QColor(255, 102, 51));
        EXPECT_EQ(bild->pixelColor(16, 9), QColor(255, 255, 255));
    }
}

}  // namespace
