// The settings file "*.zt": its exact bytes, a round trip through export and
// import, files as Windows writes them, the import's defaults and rule checks,
// and exports that cannot be carried out.
#include "zettory/config/store/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "zettory/platform/profile.h"
#include "zettory/platform/text.h"
#include "zettory/test/files.h"
#include "zettory/test/scratch.h"

namespace einstellungsdatei {

using namespace zt::config;
using zt::common::TExportRec;
using zt::common::TRegel;
using namespace zt::text::literals;
namespace fs = std::filesystem;

// Ends every line, the last one too, with CR LF as Windows writes INI files; {"[A]", "x=1"} gives
// "[A]\r\nx=1\r\n", and an empty list gives an empty string.
std::string zeilen(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

// Derives every field from base, so the seven records differ from one another and from the
// defaults the export test shows (stdDest 0, Status 1, the three flags on). Base 100 gives stdDest
// 101, Mask 104 and MarkerID -110, which also puts a negative number through the file.
TExportRec rec(std::int32_t base) {
    TExportRec r;
    r.stdDest = base + 1;
    r.TimeID = base + 2;
    r.Status = 0;
    r.Mask = base + 4;
    r.TypeID = base + 5;
    r.FromID = base + 6;
    r.ToID = base + 7;
    r.CcID = base + 8;
    r.BccID = base + 9;
    r.MarkerID = -(base + 10);
    r.stdMethod = 3;
    r.MoveToTrash = true;
    r.HTML = false;
    r.withStamp = false;
    r.addMemo = false;
    return r;
}

// What a nine-key section gives back: its nine values, defaults for the rest.
TExportRec kurz(const TExportRec& r) {
    // Starts from a default record, so CcID, BccID, stdMethod, withStamp, HTML and addMemo stay at
    // their defaults, because nothing in a short section sets them on import.
    TExportRec k;
    k.stdDest = r.stdDest;
    k.Mask = r.Mask;
    k.TimeID = r.TimeID;
    k.Status = r.Status;
    k.TypeID = r.TypeID;
    k.FromID = r.FromID;
    k.ToID = r.ToID;
    k.MarkerID = r.MarkerID;
    k.MoveToTrash = r.MoveToTrash;
    return k;
}

// Fills the seven type records with bases 100 to 700, sets the general switches and numbers away
// from what an empty file yields, and adds four rules; the structure values stay as a fresh object
// holds them.
TEinstellungen beispiel() {
    TEinstellungen w;
    for (std::size_t i = 0; i < TypAnzahl; ++i) w.typen[i] = rec(static_cast<std::int32_t>(100 * (i + 1)));
    w.allgemein.useExchangeFolder = true;
    w.allgemein.useOutbox = true;
    w.allgemein.sameValues = false;
    w.allgemein.useWv = false;
    w.allgemein.useWorkflow = true;
    // The smallest 32-bit value is written as a sum because the literal 2147483648 does not fit an
    // int before its negation.
    w.allgemein.TimerInt = -2147483647 - 1;
    // Umlauts, "=", ";" and brackets each carry a meaning or an encoding question in an INI line;
    // the round trip shows they come back unchanged.
    w.allgemein.Source = "D:\\Brisel\\ARCHIVE\\Austausch Größe=1;2 [x]"_w;
    w.allgemein.stdDest = 4711;
    w.allgemein.Status = 0;
    w.allgemein.MoveToTrash = true;
    // The rules cover conditions 0, 4, 5 and 7 and targets -1, 0, 4711 and the largest 32-bit
    // value, with "=" in a name and a section header inside a text.
    w.regeln = {{"Chef"_w, "chef@firma.de", 0, 4711},
                {"Spam"_w, "Gewinn = €"_w, 4, -1},
                {"Grüße"_w, "Ärger; [RULES]"_w, 7, 0},
                {"a=b", "2147483647", 5, 2147483647}};
    return w;
}

class SettingsFile : public zt::test::Scratch {
protected:
    // Names the one settings file that each test writes in the fixture's directory.
    fs::path datei() const { return dir() / "einstellungen.zt"; }
};

TEST_F(SettingsFile, ExportWritesTheSectionsAndKeysInOrderAsWindowsBytes) {
    // Starts from a default settings object, so most expected lines show the defaults as the
    // export writes them.
    TEinstellungen w;
    w.allgemein.useOutbox = true;
    w.allgemein.TimerInt = 600000;
    w.allgemein.Source = "\\\\srv\\brisel\\ARCHIVE\\Eingang";
    w.typen[Outbox].Mask = 3;
    w.typen[Email].Mask = 5;
    w.typen[Email].MoveToTrash = true;
    w.typen[Email].stdMethod = 2;
    w.typen[Fax].Mask = 99;  // sameValues: the short sections hold the e-mail values
    w.regeln = {{"Grüße"_w, "Müller"_w, 3, 4711}};
    exportiereEinstellungen(datei(), w);

    // Builds one type section: the nine keys every type has, then six more only for the full
    // sections OUTBOX and EMAIL. Every value except Mask, MoveToTrash and stdMethod is a default.
    auto typ = [](const std::string& name, const std::string& mask, const std::string& trash, bool full,
                  const std::string& method) {
        std::string s = zeilen({"[" + name + "]", "stdDest=0", "Mask=" + mask, "TimeID=-1", "Status=1", "TypeID=-1",
                                "FromID=-1", "ToID=-1", "MarkerID=-1", "MoveToTrash=" + trash});
        if (full)
            s += zeilen({"stdMethod=" + method, "CcID=-1", "BccID=-1", "withStamp=1", "HTML=1", "addMemo=1"});
        return s;
    };
    // With sameValues on, FAX to VIDEO carry Mask 5 and MoveToTrash 1 from EMAIL, not the 99 set
    // for FAX. Texts are written in the single-byte Windows encoding, so "ü" is the one byte \xFC
    // and not UTF-8.
    const std::string erwartet =
        zeilen({"[COMMON]", "useExchangeFolder=0", "useOutbox=1", "sameValues=1", "useWv=1", "useWorkflow=0",
                "TimerInt=600000", "[EXCHANGE]", "MoveToTrash=0", "Source=\\\\srv\\brisel\\ARCHIVE\\Eingang",
                "stdDest=-1", "Status=1"}) +
        typ("OUTBOX", "3", "0", true, "0") + typ("EMAIL", "5", "1", true, "2") + typ("FAX", "5", "1", false, "") +
        typ("SARVOMAIL", "5", "1", false, "") + typ("SMS", "5", "1", false, "") +
        typ("VOICE", "5", "1", false, "") + typ("VIDEO", "5", "1", false, "") +
        // The name's literal is split only to end the hexadecimal escape before the "e".
        zeilen({"[RULES]", "Name1=Gr\xFC\xDF" "e", "Text1=M\xFCller", "Condition1=3",  // NOLINT(bugprone-suspicious-missing-comma)
                "Dest1=4711"});
    // readFile returns the whole file, so key order, CR LF endings and the encoding all count in
    // this comparison.
    EXPECT_EQ(zt::test::readFile(datei()), erwartet);
}

TEST_F(SettingsFile, ExportThenImportGivesBackEveryValue) {
    const TEinstellungen w = beispiel();
    exportiereEinstellungen(datei(), w);

    // The file holds no structure keys, so the import must leave the preset structure values
    // alone, while the preset rule must be replaced.
    TEinstellungen zurueck;
    zurueck.allgemein.ignoreFlag = true;  // the window's structure values
    zurueck.allgemein.SubArchives = false;
    zurueck.allgemein.useRules = false;
    zurueck.regeln = {{"alt", "alt", 1, 1}};
    importiereEinstellungen(datei(), zurueck);

    // What comes back differs from what went out in three ways: useWorkflow returns off, the
    // structure values are the presets, and FAX to VIDEO keep only their nine keys.
    TEinstellungen erwartet = w;
    erwartet.allgemein.useWorkflow = false;
    erwartet.allgemein.ignoreFlag = true;
    erwartet.allgemein.SubArchives = false;
    erwartet.allgemein.useRules = false;
    for (std::size_t i = Fax; i < TypAnzahl; ++i) erwartet.typen[i] = kurz(w.typen[i]);
    EXPECT_EQ(zurueck, erwartet);

    // With sameValues the five short sections carry the e-mail record; a fresh
    // window keeps its own structure values.
    TEinstellungen gleich = beispiel();
    gleich.allgemein.sameValues = true;
    exportiereEinstellungen(datei(), gleich);
    TEinstellungen zurueck2;
    importiereEinstellungen(datei(), zurueck2);
    // Each short record equals the nine e-mail values, not the record that type held before the
    // export.
    for (std::size_t i = Fax; i < TypAnzahl; ++i) EXPECT_EQ(zurueck2.typen[i], kurz(gleich.typen[Email])) << i;
    // SubArchives is not in the file, so a freshly constructed object keeps its own value, which
    // is on.
    EXPECT_EQ(zurueck2.allgemein.SubArchives, true);
}

// Texts go into the file unchanged, so what the profile functions strip on
// reading is lost on the way back; a pair that does not enclose the text stays.
TEST_F(SettingsFile, ExportedTextsComeBackWithoutSurroundingBlanksOrQuotes) {
    // Each row pairs the written text with the text the import returns. Blanks and tabs at both
    // ends go, and one pair of the same quote sign around the whole text goes; a single, mixed or
    // inner quote stays.
    const struct {
        std::string geschrieben, gelesen;
    } faelle[] = {
        {" Chef\t", "Chef"},
        {"\"Chef\"", "Chef"},
        {"'Chef'", "Chef"},
        {"\"\"Chef\"\"", "\"Chef\""},
        {"\"Chef", "\"Chef"},
        {"\"Chef'", "\"Chef'"},
        {"Der \"Chef\" selbst", "Der \"Chef\" selbst"},
    };
    // Each case writes the same file anew, so no case sees the keys of the case before it.
    for (const auto& f : faelle) {
        TEinstellungen w;
        w.allgemein.Source = f.geschrieben;
        w.regeln = {{f.geschrieben, f.geschrieben, 1, 1}};
        exportiereEinstellungen(datei(), w);
        TEinstellungen zurueck;
        importiereEinstellungen(datei(), zurueck);
        EXPECT_EQ(zurueck.allgemein.Source, f.gelesen) << f.geschrieben;
        EXPECT_EQ(zurueck.regeln, (std::vector<TRegel>{{f.gelesen, f.gelesen, 1, 1}})) << f.geschrieben;
    }
}

TEST_F(SettingsFile, AFileAsWindowsWritesItImports) {
    // Section and key names differ in case, blanks surround "=", and a comment and an empty line
    // sit between keys. Numbers come as 0x, $ and 0X hexadecimal, and texts are quoted; 0x927C0 is
    // 600000, $10 is 16 and 0X20 is 32.
    zt::test::writeFile(datei(),
             "; von Hand bearbeitet\r\n"
             "[common]\r\n"
             "useOutbox = 1\r\n"
             "USEWV=0\r\n"
             "TimerInt=0x927C0\r\n"
             "\r\n"
             "[Exchange]\r\n"
             "Source=\"D:\\Brisel\\ARCHIVE\\Gr\xF6\xDF" "e\"\r\n"
             "stdDest=$10\r\n"
             "[EMAIL]\r\n"
             "Mask=$1f\r\n"
             "stdMethod=5\r\n"
             "HTML=0\r\n"
             "[fax]\r\n"
             "stdDest=0X20\r\n"
             "[RULES]\r\n"
             "name1=M\xFCller \x80\r\n"
             "Text1='Stra\xDF" "e'\r\n"
             "Condition1=0x2\r\n"
             "Dest1=-1\r\n");
    TEinstellungen w;
    importiereEinstellungen(datei(), w);

    EXPECT_TRUE(w.allgemein.useOutbox);
    EXPECT_FALSE(w.allgemein.useWv);
    // Keys the file lacks take the import's defaults: sameValues and useWorkflow on, Status 1.
    EXPECT_TRUE(w.allgemein.sameValues);
    EXPECT_TRUE(w.allgemein.useWorkflow);
    EXPECT_EQ(w.allgemein.TimerInt, 600000);
    // The Source text loses its quotes, and its single-byte Windows characters come back as
    // "Größe".
    EXPECT_EQ(w.allgemein.Source, "D:\\Brisel\\ARCHIVE\\Größe"_w);
    EXPECT_EQ(w.allgemein.stdDest, 16);
    EXPECT_EQ(w.allgemein.Status, 1);
    // Only the three keys named in the EMAIL section differ from a default record.
    TExportRec email;
    email.Mask = 31;
    email.stdMethod = 5;
    email.HTML = false;
    EXPECT_EQ(w.typen[Email], email);
    EXPECT_EQ(w.typen[Fax].stdDest, 32);
    // OUTBOX has no section, so its record is wholly default.
    EXPECT_EQ(w.typen[Outbox], TExportRec{});
    // The byte \x80 in the rule name comes back as "€", the single quotes around the text go,
    // Condition 0x2 gives 2, and a target of -1 is kept.
    EXPECT_EQ(w.regeln, (std::vector<TRegel>{{"Müller €"_w, "Straße"_w, 2, -1}}));
}

TEST_F(SettingsFile, ImportedValuesTakeTheirDefaultsWhereTheFileHasNone) {
    struct Fall {
        const char* what;
        std::string common;  // the lines of [COMMON]
        std::int32_t timer;
        bool outbox;
    };
    // TimerInt accepts decimal, a minus sign and 0x or $ hexadecimal, and all 32 bits set read as
    // -1. The values 4294967296 and $100000000, trailing text and a bare $ all fall back to 2. A
    // switch is on only for the text 1, with any quotes around it stripped, so "true", "01" and an
    // empty value are off.
    const Fall faelle[] = {
        {"no section", "", 2, false},
        {"timer not a number", "TimerInt=abc\r\n", 2, false},
        {"timer 0x10", "TimerInt=0x10\r\n", 16, false},
        {"timer $10", "TimerInt=$10\r\n", 16, false},
        {"timer negative", "TimerInt=-5\r\n", -5, false},
        {"timer all 32 bits in hex", "TimerInt=$FFFFFFFF\r\n", -1, false},
        {"timer beyond 32 bits", "TimerInt=4294967296\r\n", 2, false},
        {"timer beyond 32 bits in hex", "TimerInt=$100000000\r\n", 2, false},
        {"timer with trailing text", "TimerInt=10 min\r\n", 2, false},
        {"timer without digits", "TimerInt=$\r\n", 2, false},
        {"switch true", "useOutbox=true\r\n", 2, false},
        {"switch 01", "useOutbox=01\r\n", 2, false},
        {"switch empty", "useOutbox=\r\n", 2, false},
        {"switch quoted", "useOutbox=\"1\"\r\n", 2, true},
    };
    // The presets 12345 and useOutbox on never survive. Rows that expect 2 and off show that the
    // reader sets each value to its default before it reads, and does not keep the caller's value.
    for (const Fall& f : faelle) {
        // An empty row writes an empty file, so no [COMMON] section exists at all.
        zt::test::writeFile(datei(), f.common.empty() ? "" : "[COMMON]\r\n" + f.common);
        TAllgemeinWerte w;
        w.useOutbox = true;
        w.TimerInt = 12345;
        leseAllgemeinIni(datei(), w);
        EXPECT_EQ(w.TimerInt, f.timer) << f.what;
        EXPECT_EQ(w.useOutbox, f.outbox) << f.what;
    }

    // An empty file and a file that is no INI file at all: every default.
    for (const std::string& inhalt : {std::string(), std::string("\x7F" "ELF\0\x01\x02]]==[[\n", 14)}) {
        zt::test::writeFile(datei(), inhalt);
        // Starting from the example values means each default that comes back proves the import
        // overwrote the value.
        TEinstellungen w = beispiel();
        importiereEinstellungen(datei(), w);
        EXPECT_EQ(w.allgemein.useWv, true);
        EXPECT_EQ(w.allgemein.stdDest, -1) << "the exchange target defaults to -1";
        EXPECT_EQ(w.allgemein.Source, "");
        for (const TExportRec& r : w.typen) EXPECT_EQ(r, TExportRec{});
        EXPECT_TRUE(w.regeln.empty());
    }
}

TEST_F(SettingsFile, ImportChecksEveryRuleAndStopsAtTheFirstGap) {
    // Always writes rule n's Name and Text lines, and leaves out Condition or Dest when its
    // argument is empty, so a missing key can be told apart from an empty one.
    auto regel = [](int n, const std::string& name, const std::string& text, const std::string& cond,
                    const std::string& dest) {
        const std::string nr = std::to_string(n);
        std::string s = "Name" + nr + "=" + name + "\r\nText" + nr + "=" + text + "\r\n";
        if (!cond.empty()) s += "Condition" + nr + "=" + cond + "\r\n";
        if (!dest.empty()) s += "Dest" + nr + "=" + dest + "\r\n";
        return s;
    };
    const TRegel eins{"eins", "a", 1, 10};
    const TRegel drei{"drei", "c", 0, -1};
    struct Fall {
        const char* what;
        std::string zwei;  // the keys of rule 2
        std::vector<TRegel> erwartet;
    };
    // Rules 1 and 3 are valid in every row, so each row shows how rule 2 alone fares. A condition
    // must be 0 to 7, with 256 refused rather than wrapped to 0, and takes 7 when missing or not a
    // number. Target -2 is refused, while -1, 0 and $FF (255) are kept, and an empty name or text
    // drops the rule. A dropped rule does not stop the reading, but a missing Name2 does, before
    // rule 3.
    const std::vector<Fall> faelle = {
        {"valid", regel(2, "zwei", "b", "6", "0"), {eins, {"zwei", "b", 6, 0}, drei}},
        {"no condition gives 7", regel(2, "zwei", "b", "", "5"), {eins, {"zwei", "b", 7, 5}, drei}},
        {"no target drops it", regel(2, "zwei", "b", "1", ""), {eins, drei}},
        {"condition 8", regel(2, "zwei", "b", "8", "5"), {eins, drei}},
        {"condition 256 does not wrap to 0", regel(2, "zwei", "b", "256", "5"), {eins, drei}},
        {"condition 300", regel(2, "zwei", "b", "300", "5"), {eins, drei}},
        {"condition -5", regel(2, "zwei", "b", "-5", "5"), {eins, drei}},
        {"condition not a number gives 7", regel(2, "zwei", "b", "x", "5"), {eins, {"zwei", "b", 7, 5}, drei}},
        {"target -2", regel(2, "zwei", "b", "1", "-2"), {eins, drei}},
        {"target in hex", regel(2, "zwei", "b", "1", "$FF"), {eins, {"zwei", "b", 1, 255}, drei}},
        {"empty name", regel(2, "", "b", "1", "5"), {eins, drei}},
        {"empty text", regel(2, "zwei", "", "1", "5"), {eins, drei}},
        {"quotes are stripped", regel(2, "\"zwei\"", "' b '", "1", "5"), {eins, {"zwei", " b ", 1, 5}, drei}},
        {"no rule 2: the gap ends the reading", "Text2=b\r\nCondition2=1\r\nDest2=5\r\n", {eins}},
    };
    for (const Fall& f : faelle) {
        zt::test::writeFile(datei(), "[RULES]\r\n" + regel(1, "eins", "a", "1", "10") + f.zwei + regel(3, "drei", "c", "0", "-1"));
        // The preset rule must vanish, so the reader replaces the list instead of appending to it.
        std::vector<TRegel> regeln = {{"alt", "alt", 1, 1}};
        leseRegelnIni(datei(), regeln);
        EXPECT_EQ(regeln, f.erwartet) << f.what;
    }
}

// The import gathers the keys of the rules as they come and sorts them by
// number: the order of the lines must not matter, the first of a key named
// twice counts, and only the names the readers ask for are rule keys.
TEST_F(SettingsFile, RuleKeysCountInAnyOrderAndOnlyAsTheReadersNameThem) {
    // Condition 7 is expected because no row gives Condition1, and a missing condition takes 7.
    const TRegel eins{"eins", "a", 7, 10};
    // Lines end in LF alone here. The first of a repeated key wins, and an empty first Name1 makes
    // rule 1 invalid without ending the list. A key counts for rule 1 only when written with the
    // bare digit, so 4294967297, one past 32 bits, does not wrap to 1.
    const struct {
        const char* what;
        std::string regeln;  // the lines of [RULES]
        std::vector<TRegel> erwartet;
    } faelle[] = {
        {"any order", "Dest2=5\nName2=zwei\nText1=a\nCondition2=3\nName1=eins\nDest1=10\nText2=b\n",
         {eins, {"zwei", "b", 3, 5}}},
        {"names in any case", "NAME1=eins\ntext1=a\nDEST1=10\n", {eins}},
        {"the first of two counts", "Name1=eins\nText1=a\nDest1=10\nDest1=11\nName1=anders\n", {eins}},
        {"an empty first name counts too", "Name1=\nText1=a\nDest1=10\nName1=eins\nName2=zwei\nText2=b\nDest2=5\n",
         {{"zwei", "b", 7, 5}}},
        {"a leading zero is another key", "Name01=eins\nText1=a\nDest1=10\n", {}},
        {"a sign is another key", "Name+1=eins\nText1=a\nDest1=10\n", {}},
        {"a number beyond 32 bits is no rule 1", "Name4294967297=eins\nText1=a\nDest1=10\n", {}},
        {"a second section of the name is not read",
         "Name1=eins\nText1=a\nDest1=10\n[rules]\nName2=zwei\nText2=b\nDest2=5\n", {eins}},
    };
    for (const auto& f : faelle) {
        zt::test::writeFile(datei(), "[RULES]\n" + f.regeln);
        TEinstellungen w;
        // A file with rule keys only, in any of these forms, reports Einstellungen.
        EXPECT_EQ(importiereEinstellungen(datei(), w), DateiBefund::Einstellungen) << f.what;
        EXPECT_EQ(w.regeln, f.erwartet) << f.what;
    }
}

// The import says what it found: the window refuses all but settings.
TEST_F(SettingsFile, AnImportSaysWhatItFoundAndAFileItCannotReadChangesNothing) {
    // A file holding only rules already counts as settings.
    zt::test::writeFile(datei(), "[RULES]\r\nName1=eins\r\nText1=a\r\nDest1=1\r\n");
    TEinstellungen w = beispiel();
    EXPECT_EQ(importiereEinstellungen(datei(), w), DateiBefund::Einstellungen);

    // No key in any of the settings' sections: every default, as the readers give them.
    for (const std::string inhalt : {"", "[ANDERES]\r\nuseOutbox=1\r\n[COMMON]\r\n; nur eine Notiz\r\n"}) {
        zt::test::writeFile(datei(), inhalt);
        w = beispiel();
        EXPECT_EQ(importiereEinstellungen(datei(), w), DateiBefund::OhneEinstellungen) << inhalt;
        EXPECT_FALSE(w.allgemein.useOutbox) << inhalt;
        EXPECT_TRUE(w.regeln.empty()) << inhalt;
    }

    // A missing file, a directory and a named pipe each report Unlesbar and, unlike the cases
    // above, leave every value as it was.
    fs::create_directory(dir() / "ordner.zt");
    ASSERT_EQ(::mkfifo((dir() / "fifo.zt").c_str(), 0600), 0);
    for (const fs::path& p : {dir() / "fehlt.zt", dir() / "ordner.zt", dir() / "fifo.zt"}) {
        w = beispiel();
        EXPECT_EQ(importiereEinstellungen(p, w), DateiBefund::Unlesbar) << p;
        EXPECT_EQ(w, beispiel()) << p;
    }
}

TEST_F(SettingsFile, AnExportLeavesNoRuleOfAnEarlierLongerExportBehind) {
    // A note and a foreign section at the head of the file, which the export must keep there.
    zt::test::writeFile(datei(), "; eigene Notiz\r\n[EIGEN]\r\nWert=1\r\n");
    TEinstellungen w = beispiel();
    w.regeln.push_back({"fünf"_w, "5", 5, 5});
    ASSERT_EQ(w.regeln.size(), 5u);
    exportiereEinstellungen(datei(), w);

    // A shorter list exported over the five-rule file must remove the keys of rules 3 to 5.
    w.regeln.resize(2);
    exportiereEinstellungen(datei(), w);

    const std::string inhalt = zt::test::readFile(datei());
    // Each key is searched with its "=", so a key name that only appears inside a text does not
    // count.
    for (std::string key : {"Name3", "Text3", "Condition4", "Dest5", "Name5"})
        EXPECT_EQ(inhalt.find(key + "="), std::string::npos) << key;
    // rfind from position 0 matches only at the very start, so this checks that the old text still
    // opens the file.
    EXPECT_EQ(inhalt.rfind("; eigene Notiz\r\n[EIGEN]\r\nWert=1\r\n", 0), 0u) << "the rest of the file stays";
    TEinstellungen zurueck;
    importiereEinstellungen(datei(), zurueck);
    EXPECT_EQ(zurueck.regeln, w.regeln);

    // An export without rules empties the list of the file as well.
    w.regeln.clear();
    // With no rules, the two remaining rules are removed as well, and the import finds an empty
    // list.
    exportiereEinstellungen(datei(), w);
    importiereEinstellungen(datei(), zurueck);
    EXPECT_TRUE(zurueck.regeln.empty());
}

TEST_F(SettingsFile, TenThousandRulesGoOutAndComeBack) {
    // Over an earlier, longer export, whose surplus rules the export removes.
    TEinstellungen w = beispiel();
    w.regeln.clear();
    // n % 8 keeps each condition within 0 to 7, and every third target is -1, so every rule is
    // valid and comes back.
    for (int n = 1; n <= 10002; ++n)
        w.regeln.push_back({"Regel " + std::to_string(n), "absender" + std::to_string(n) + "@firma.de",
                            static_cast<std::uint8_t>(n % 8), n % 3 == 0 ? -1 : n});
    exportiereEinstellungen(datei(), w);
    w.regeln.resize(10000);
    // The second, shorter export over the first must delete rules 10001 and 10002.
    exportiereEinstellungen(datei(), w);

    TEinstellungen zurueck;
    importiereEinstellungen(datei(), zurueck);
    EXPECT_EQ(zurueck.regeln, w.regeln);
    // The e-mail section still comes back whole next to so large a rule section.
    EXPECT_EQ(zurueck.typen[Email], w.typen[Email]);
    const std::string inhalt = zt::test::readFile(datei());
    EXPECT_EQ(inhalt.find("Name10001="), std::string::npos);
    EXPECT_EQ(inhalt.find("Dest10002="), std::string::npos);
}

TEST_F(SettingsFile, ARefusedWriteEndsTheExportWithThePathInTheMessage) {
    // A folder that does not exist; the name is a local (UTF-8) file name.
    const fs::path fehlt = dir() / "fehlt" / "Einstellungen für Müller.zt";
    try {
        exportiereEinstellungen(fehlt, beispiel());
        FAIL() << "the export did not fail";
    } catch (const ExportFehler& e) {
        // The message carries the path converted from the UTF-8 file name into the single-byte
        // text the messages use, so "ü" appears as the byte \xFC.
        const std::string pfad = zt::text::fromUtf8(fehlt.string()).value();
        EXPECT_EQ(std::string(e.what()), "In " + pfad + " kann nicht geschrieben werden");
        EXPECT_NE(std::string(e.what()).find("f\xFCr M\xFCller.zt"), std::string::npos);
    }
    // A failed export creates no folder.
    EXPECT_FALSE(fs::exists(fehlt.parent_path()));

    // A file the profile functions refuse: nothing in it changes.
    const std::string vorher = zeilen({"[COMMON]", "useOutbox=0"});
    zt::test::writeFile(datei(), vorher);
    auto verweigert = zt::platform::failingProfile(zt::platform::fileProfile(), datei());
    try {
        exportiereEinstellungen(datei(), beispiel(), *verweigert);
        FAIL() << "the export did not fail";
    } catch (const ExportFehler& e) {
        EXPECT_EQ(std::string(e.what()), "In " + datei().string() + " kann nicht geschrieben werden");
    }
    // The refusal leaves the file byte for byte as it was, so the export wrote no part of the
    // settings before failing.
    EXPECT_EQ(zt::test::readFile(datei()), vorher);
}

TEST_F(SettingsFile, ATextWithALineBreakIsRefusedBeforeAnythingIsWritten) {
    struct Fall {
        const char* what;
        void (*aendere)(TEinstellungen&);
        std::string meldung;
    };
    // Each case breaks one text: the exchange folder, rule 2's name or rule 3's text. The message
    // counts rules from 1, shows a line break in a name as a space, and names the rule by its name
    // even when the text is at fault.
    const Fall faelle[] = {
        {"exchange archive", [](TEinstellungen& w) { w.allgemein.Source = "D:\\A\r\n[COMMON]"; },
         "Der Brisel Austauschordner enthält einen Zeilenumbruch und kann nicht exportiert werden."_w},
        {"rule name", [](TEinstellungen& w) { w.regeln[1].Name = "Spam\nName9=x"; },
         "Der Name der Regel 2 \"Spam Name9=x\" enthält einen Zeilenumbruch und kann nicht exportiert werden."_w},
        {"rule text", [](TEinstellungen& w) { w.regeln[2].Text = "a\rb"; },
         "Der Suchtext der Regel 3 \"Grüße\" enthält einen Zeilenumbruch und kann nicht exportiert werden."_w},
    };
    for (const Fall& f : faelle) {
        TEinstellungen w = beispiel();
        f.aendere(w);
        try {
            exportiereEinstellungen(datei(), w);
            ADD_FAILURE() << f.what << ": the export did not fail";
        } catch (const ExportFehler& e) {
            EXPECT_EQ(std::string(e.what()), f.meldung) << f.what;
        }
        // datei() is never created in any case, so the check on the texts runs before anything is
        // written.
        EXPECT_FALSE(fs::exists(datei())) << f.what;
    }
}

TEST_F(SettingsFile, WithoutAFileNothingIsReadOrWritten) {
    TEinstellungen w = beispiel();
    // An empty path makes both the export and the import skip the file.
    exportiereEinstellungen(fs::path(), w);
    importiereEinstellungen(fs::path(), w);
    EXPECT_TRUE(w.regeln.empty()) << "the rule table is emptied even so";
    // The types keep the example values, so the import put no defaults into them.
    EXPECT_EQ(w.typen, beispiel().typen);
}

}  // namespace einstellungsdatei
