/*
 * Tests the profile store from fileProfile(), which keeps INI-style files of "[section]" and
 * "key=value" lines and matches names in any case. A write changes only its own line, gives new
 * lines CR LF endings, replaces the file through symlinks while keeping its mode, and throws
 * ProfileWriteError when refused. Reads trim values, strip a matching pair of quotes, take the
 * first of duplicate keys and cut long values to 2047 characters. A batch holds its writes back
 * until its callback ends, a reader reads one snapshot of the file, and scan streams entries of
 * chosen sections. failingProfile wraps a profile so that writes are refused.
 */
#include "zettory/platform/profile.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "zettory/platform/text.h"
#include "zettory/test/files.h"
#include "zettory/test/scratch.h"

using namespace zt::platform;
using zt::test::writeFile;
using namespace zt::text::literals;
namespace fs = std::filesystem;

namespace {


class ProfileFile : public zt::test::Scratch {
protected:
    fs::path file() const { return dir() / "export.zt"; }
    // Each test gets a fresh profile over its own scratch folder.
    std::shared_ptr<Profile> profile = fileProfile();
};

TEST_F(ProfileFile, AnExportWrittenKeyByKeyThenOneValueChangedInPlace) {
    const struct { const char* section; const char* key; std::string value; } writes[] = {
        {"COMMON", "useExchangeFolder", "0"}, {"COMMON", "useOutbox", "1"},
        {"COMMON", "TimerInt", "600000"},     {"EXCHANGE", "MoveToTrash", "0"},
        {"EXCHANGE", "Source", "\\\\brisel\\Ablage Köln"_w}, {"RULES", "Name1", "Rechnung"},
        {"RULES", "Text1", "  \"Gesch\xE4" "ftlich\" "}, {"COMMON", "useWv", "1"},
    };
    // Sections appear in order of first use, and a later write to COMMON is added at the end of
    // that section, so useWv comes before [EXCHANGE].
    for (const auto& w : writes) profile->writeString(file(), w.section, w.key, w.value);
    // The key matches in any case; the line keeps its stored spelling "useOutbox" and only its
    // value changes.
    profile->writeString(file(), "common", "USEOUTBOX", "0");
    EXPECT_EQ(zt::test::readFile(file()),
              "[COMMON]\r\nuseExchangeFolder=0\r\nuseOutbox=0\r\nTimerInt=600000\r\nuseWv=1\r\n"
              "[EXCHANGE]\r\nMoveToTrash=0\r\nSource=\\\\brisel\\Ablage K\xF6ln\r\n"
              "[RULES]\r\nName1=Rechnung\r\nText1=  \"Gesch\xE4" "ftlich\" \r\n");
    // The stored line keeps its spaces and quotes; the read trims the spaces and strips the
    // quotes.
    EXPECT_EQ(profile->readString(file(), "rules", "text1", ""), "Gesch\xE4" "ftlich");
    EXPECT_EQ(profile->readInteger(file(), "COMMON", "TimerInt", 2), 600000);
    // Keys come back in file order with their stored spelling.
    EXPECT_EQ(profile->keys(file(), "Common"),
              (std::vector<std::string>{"useExchangeFolder", "useOutbox", "TimerInt", "useWv"}));
}

TEST_F(ProfileFile, AWriteTouchesNothingButItsOwnLine) {
    const std::string original =
        "; von Hand\n"
        "[COMMON]\n"
        "useOutbox = 1\n"
        "Extra=\xE4\n"
        "\n"
        "; Regeln folgen\n"
        "[RULES]\r\n"
        "Name1=a";  // no line end at the end of the file
    writeFile(file(), original);
    profile->writeString(file(), "COMMON", "useoutbox", "0");
    profile->writeString(file(), "COMMON", "useWv", "1");
    profile->writeString(file(), "RULES", "Name2", "b");
    profile->writeString(file(), "NEU", "x", "");
    // "useOutbox =0" keeps the key text up to '=' but drops the old spacing of the value. useWv
    // follows the last key line of COMMON, ahead of the blank and comment lines that lead into
    // [RULES]. The unterminated "Name1=a" gets its CR LF before Name2 is added, and the new
    // section [NEU] goes at the end of the file.
    EXPECT_EQ(zt::test::readFile(file()),
              "; von Hand\n"
              "[COMMON]\n"
              "useOutbox =0\n"
              "Extra=\xE4\n"
              "useWv=1\r\n"
              "\n"
              "; Regeln folgen\n"
              "[RULES]\r\n"
              "Name1=a\r\n"
              "Name2=b\r\n"
              "[NEU]\r\n"
              "x=\r\n");
}

TEST_F(ProfileFile, ReadsFollowTheProfileRules) {
    writeFile(file(),
         "top=before any section\r\n"
         "[Common]\r\n"
         "  useOutbox =  1  \r\n"
         ";useWv=1\r\n"
         "dq=\"Rechnung\"\r\n"
         "sq='Rechnung'\r\n"
         "mixed=\"Rechnung'\r\n"
         "lone=\"\r\n"
         "empty=\"\"\r\n"
         "inner= \" padded \" \r\n"
         "twice=first\r\n"
         "twice=second\r\n"
         "bare\r\n"
         "long=" + std::string(3000, 'x') + "\r\n"
         "[Other]\r\n"
         "only=here\n");
    // A key above any section is not found, and a ';' line is a comment. Only a matching pair of
    // the same quote is stripped, so a lone or mixed quote stays. Spaces inside quotes survive,
    // the first "twice" wins, a bare key reads as empty, and 3000 characters are cut to 2047.
    const struct { const char* section; const char* key; std::string expected; } cases[] = {
        {"COMMON", "USEOUTBOX", "1"},   {"Common", "dq", "Rechnung"},
        {"Common", "sq", "Rechnung"},   {"Common", "mixed", "\"Rechnung'"},
        {"Common", "lone", "\""},       {"Common", "empty", ""},
        {"Common", "inner", " padded "}, {"Common", "twice", "first"},
        {"Common", "bare", ""},         {"Common", "long", std::string(2047, 'x')},
        {"Common", "useWv", "<fallback>"}, {"Common", "only", "<fallback>"},
        {"Common", "top", "<fallback>"},   {"Missing", "dq", "<fallback>"},
        {"other", "ONLY", "here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profile->readString(file(), c.section, c.key, "<fallback>"), c.expected) << c.key;
    // A missing file and a folder both give the fallback.
    EXPECT_EQ(profile->readString(dir() / "nothing.zt", "Common", "dq", "<fallback>"), "<fallback>");
    EXPECT_EQ(profile->readString(dir(), "Common", "dq", "<fallback>"), "<fallback>");
}

TEST_F(ProfileFile, IntegersInDecimalAndBothHexForms) {
    // -2147483648 is accepted, but 2147483648 and 0x80000000 fall outside int and give the
    // fallback. A sign may come before '$', so "-$10" is -16, and quotes and outer spaces are
    // allowed. Trailing junk, a bare prefix, a decimal point and a space after the sign all give
    // the fallback.
    const struct { const char* text; int expected; } cases[] = {
        {"16", 16},          {"0x10", 16},     {"$10", 16},    {"0X1f", 31},    {"-5", -5},
        {"+3", 3},           {"-$10", -16},    {"\"7\"", 7},   {" 42 ", 42},    {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},      {"2147483648", -99}, {"0x80000000", -99},
        {"abc", -99},        {"12abc", -99},   {"0x", -99},    {"$", -99},      {"", -99},
        {"1.5", -99},        {"- 1", -99},     {"true", -99},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same key, so every read sees only that case's text.
        profile->writeString(file(), "COMMON", "TimerInt", c.text);
        EXPECT_EQ(profile->readInteger(file(), "COMMON", "TimerInt", -99), c.expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(profile->readInteger(file(), "COMMON", "Missing", 2), 2);
}

TEST_F(ProfileFile, RefusedWritesRaiseAndLeaveNoTrace) {
    // A missing folder is refused, and it is not created.
    EXPECT_THROW(profile->writeString(dir() / "no such folder" / "x.zt", "COMMON", "a", "1"), ProfileWriteError);
    EXPECT_FALSE(fs::exists(dir() / "no such folder"));

    fs::create_directory(dir() / "folder.zt");
    try {
        // Writing to a folder must throw; the error carries the path, and what() is exactly that
        // path as a string.
        profile->writeString(dir() / "folder.zt", "COMMON", "a", "1");
        ADD_FAILURE() << "a folder was written as a file";
    } catch (const ProfileWriteError& e) {
        EXPECT_EQ(e.file(), dir() / "folder.zt");
        EXPECT_EQ(std::string(e.what()), (dir() / "folder.zt").string());
    }

    // Texts with line breaks would become sections and keys of their own.
    writeFile(file(), "[RULES]\r\nName1=a\r\n");
    const struct { const char* section; const char* key; std::string value; } unfit[] = {
        {"RULES", "Name1", "x\r\n[COMMON]\r\nuseOutbox=1"}, {"RULES", "Name1", "x\ny"},
        {"RULES", "Name1", std::string("x\0y", 3)},          {"RULES", "Na=me", "x"},
        {"RULES", "", "x"},                                  {"RU]LES", "Name1", "x"},
        {"RULES", "[Name1", "x"},                            {"RULES", " Name1", "x"},
    };
    for (const auto& w : unfit)
        EXPECT_THROW(profile->writeString(file(), w.section, w.key, w.value), ProfileWriteError) << w.key;
    EXPECT_EQ(zt::test::readFile(file()), "[RULES]\r\nName1=a\r\n");

    if (::geteuid() != 0) {  // root may write anything
        ::chmod(file().c_str(), 0444);
        EXPECT_THROW(profile->writeString(file(), "RULES", "Name1", "b"), ProfileWriteError);
        ::chmod(file().c_str(), 0000);
        EXPECT_THROW(profile->writeString(file(), "RULES", "Name2", "b"), ProfileWriteError);
        ::chmod(file().c_str(), 0644);
        EXPECT_EQ(zt::test::readFile(file()), "[RULES]\r\nName1=a\r\n");
    }
}

TEST_F(ProfileFile, AWriteReplacesTheFileSafelyAndKeepsItsModeAndLink) {
    writeFile(dir() / "real.zt", "[A]\r\nk=1\r\n");
    ::chmod((dir() / "real.zt").c_str(), 0640);
    // file() is a relative link to real.zt in the same folder.
    fs::create_symlink("real.zt", file());
    profile->writeString(file(), "A", "k", "2");
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(zt::test::readFile(dir() / "real.zt"), "[A]\r\nk=2\r\n");
    // The 0640 mode of the target survives the write.
    EXPECT_EQ(fs::status(dir() / "real.zt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No entry whose name starts with '.' may remain in the folder after the write.
    for (const auto& e : fs::directory_iterator(dir()))
        EXPECT_NE(e.path().filename().string().front(), '.') << "left behind: " << e.path();
}

TEST_F(ProfileFile, DeletingKeys) {
    writeFile(file(), "[RULES]\nName1=a\nText1=b\n[OTHER]\nName1=c\n");
    // Deletion matches in any case and leaves the key of the same name in [OTHER] alone.
    profile->deleteKey(file(), "rules", "NAME1");
    profile->deleteKey(file(), "rules", "Name9");
    profile->deleteKey(file(), "missing", "Name1");
    profile->deleteKey(dir() / "none.zt", "RULES", "Name1");
    EXPECT_EQ(zt::test::readFile(file()), "[RULES]\nText1=b\n[OTHER]\nName1=c\n");
    EXPECT_FALSE(fs::exists(dir() / "none.zt"));
    EXPECT_TRUE(profile->keys(file(), "missing").empty());
}

// Each step once as a single write and once inside a batch: both files must
// come out byte for byte the same.
TEST_F(ProfileFile, ABatchWritesWhatSingleWritesWouldAndOnlyAtItsEnd) {
    const std::string original =
        "; von Hand\n"
        "[COMMON]\n"
        "useOutbox = 1\n"
        "twice=a\n"
        "twice=b\n"
        "\n"
        "[RULES]\r\n"
        "Name1=a\r\n"
        "; Notiz\r\n"
        "Name2=b";  // no line end at the end of the file
    struct Step {
        bool write;
        const char* section;
        const char* key;
        const char* value;
    };
    // The steps cover deleting the doubled key and writing it again, and writing then deleting
    // Name3. They also delete a section's only key before adding another, delete in a missing
    // section, and rewrite Name1 with its current value.
    const Step steps[] = {
        {true, "common", "USEOUTBOX", "0"}, {true, "COMMON", "useWv", "1"},   {false, "COMMON", "twice", ""},
        {true, "COMMON", "twice", "c"},      {true, "RULES", "Name3", "c"},   {false, "RULES", "Name3", ""},
        {false, "RULES", "Name2", ""},       {true, "RULES", "Name4", "d"},   {true, "NEU", "x", ""},
        {false, "NEU", "x", ""},             {true, "NEU", "y", "1"},         {false, "FEHLT", "x", ""},
        {true, "RULES", "Name1", "a"},
    };
    const fs::path single = dir() / "single.zt";
    writeFile(single, original);
    writeFile(file(), original);
    for (const Step& st : steps) {
        if (st.write) profile->writeString(single, st.section, st.key, st.value);
        else profile->deleteKey(single, st.section, st.key);
    }
    // Operations on file() through inBatch are collected and written once, after the callback
    // returns.
    profile->batch(file(), [&](Profile& inBatch) {
        for (const Step& st : steps) {
            if (st.write) inBatch.writeString(file(), st.section, st.key, st.value);
            else inBatch.deleteKey(file(), st.section, st.key);
        }
        // The batch reads what it wrote; the file is still as it was.
        EXPECT_EQ(inBatch.readString(file(), "neu", "Y", ""), "1");
        // Name2 was deleted and Name3 written then deleted, which leaves Name1 and Name4.
        EXPECT_EQ(inBatch.keys(file(), "RULES"), (std::vector<std::string>{"Name1", "Name4"}));
        EXPECT_TRUE(inBatch.reader(file())->hasKey("common", "twice"));
        std::vector<std::string> scanned;
        // scan inside the batch sees the pending content too.
        EXPECT_TRUE(inBatch.scan(file(), {"neu"}, [&](const ProfileEntry& e) {
            scanned.push_back(std::string(e.section) + "/" + std::string(e.key) + "=" + std::string(e.value));
            return true;
        }));
        EXPECT_EQ(scanned, std::vector<std::string>{"neu/y=1"});
        EXPECT_EQ(zt::test::readFile(file()), original);
    });
    // The batch result must match the one built by single writes byte for byte.
    EXPECT_EQ(zt::test::readFile(file()), zt::test::readFile(single));
    EXPECT_NE(zt::test::readFile(file()), original);
}

TEST_F(ProfileFile, ABatchKeepsWhatWasWrittenBeforeARefusal) {
    writeFile(file(), "[A]\r\nk=1\r\n");
    // The second write is refused, yet the first one is still written when the exception leaves
    // the batch.
    EXPECT_THROW(profile->batch(file(), [&](Profile& inBatch) {
        inBatch.writeString(file(), "A", "k", "2");
        inBatch.writeString(file(), "A", "bad\nkey", "3");
    }), ProfileWriteError);
    EXPECT_EQ(zt::test::readFile(file()), "[A]\r\nk=2\r\n");

    // A folder that does not exist refuses the first write; nothing is made.
    const fs::path missing = dir() / "fehlt" / "x.zt";
    EXPECT_THROW(profile->batch(missing, [&](Profile& inBatch) { inBatch.writeString(missing, "A", "k", "1"); }),
                 ProfileWriteError);
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    // The failing wrapper refuses inside a batch too, at once.
    auto refusing = failingProfile(profile, file());
    EXPECT_THROW(refusing->batch(file(), [&](Profile& inBatch) { inBatch.writeString(file(), "A", "k", "9"); }),
                 ProfileWriteError);
    EXPECT_EQ(zt::test::readFile(file()), "[A]\r\nk=2\r\n");
}

TEST_F(ProfileFile, AReaderReadsTheFileOnce) {
    writeFile(file(), "[MarkFlags]\r\nFlag01=(Ohne)\r\nflag02= Wichtig \r\nFlag02=zweimal\r\n");
    // The reader reads its content now, so the rewrite below does not affect it.
    auto reader = profile->reader(file());
    writeFile(file(), "[MarkFlags]\r\nFlag01=anders\r\n");
    EXPECT_EQ(reader->readString("markflags", "FLAG01", "-"), "(Ohne)");
    // "flag02" and "Flag02" are duplicates in any case; the first wins and is trimmed.
    EXPECT_EQ(reader->readString("MarkFlags", "Flag02", "-"), "Wichtig");
    EXPECT_EQ(reader->readString("MarkFlags", "Flag03", "-"), "-");
    EXPECT_TRUE(reader->hasKey("MarkFlags", "flag02"));
    EXPECT_FALSE(reader->hasKey("Other", "Flag01"));
    // keys lists both duplicate lines, each in its stored spelling.
    EXPECT_EQ(reader->keys("MarkFlags"), (std::vector<std::string>{"Flag01", "flag02", "Flag02"}));
    // A new reader sees the rewritten file.
    EXPECT_EQ(profile->reader(file())->readString("MarkFlags", "Flag01", "-"), "anders");
    // A reader of a missing file gives the fallback.
    EXPECT_EQ(profile->reader(dir() / "none.zt")->readInteger("A", "k", 7), 7);
}

// A scan holds one line at a time and reads the file in pieces; what it
// hands out must be what a reader of the whole file sees, also for lines
// longer than a piece and a line end split between two pieces.
TEST_F(ProfileFile, AScanHandsOutWhatAReaderSees) {
    const std::string header = "top=before any section\r\n[ Common ]\r\n";
    // The CR of the line "split" is the last byte of the first piece of 64 KiB,
    // its LF the first of the next.
    const std::string comment = ";" + std::string(65535 - header.size() - 9 - 3, 'z') + "\r\n";
    writeFile(file(), header + comment + "split=abc\r\n" +
                          "  useOutbox =  1  \r\n"
                          ";useWv=1\r\n"
                          "dq=\"Rechnung\"\r\n"
                          "twice=first\r\n"
                          "TWICE=second\r\n"
                          "bare\r\n"
                          "long=" + std::string(200000, 'x') + "\n"
                          "[Other]\r\n"
                          "only=here\r\n"
                          "[COMMON]\r\n"
                          "later=not read\r\n"
                          "[rules]\r\n"
                          "Name1=a\r\n"
                          "Text1=b\r");  // the last line: no line end, its CR stays
    struct Handed {
        std::string section, key, value;
    };
    std::vector<Handed> handed;
    // "Missing" is asked for but not in the file, and it adds nothing; the section "[ Common ]"
    // with spaces inside the brackets still matches "COMMON".
    ASSERT_TRUE(profile->scan(file(), {"COMMON", "RULES", "Missing"}, [&](const ProfileEntry& e) {
        handed.push_back({std::string(e.section), std::string(e.key), std::string(e.value)});
        return true;
    }));

    auto reader = profile->reader(file());
    std::vector<Handed> expected;
    // Expected entries come from the reader's keys under the names as requested, and e.section
    // must equal those requested names.
    for (const char* section : {"COMMON", "RULES"})
        for (const auto& key : reader->keys(section)) expected.push_back({section, key, ""});
    ASSERT_EQ(handed.size(), expected.size());
    for (std::size_t i = 0; i < handed.size(); ++i) {
        EXPECT_EQ(handed[i].section, expected[i].section) << i;
        EXPECT_EQ(handed[i].key, expected[i].key) << i;
        if (handed[i].key != "TWICE") {
            EXPECT_EQ(handed[i].value, reader->readString(handed[i].section, handed[i].key, "-")) << handed[i].key;
        }
    }
    EXPECT_EQ(handed[0].value, "abc");
    EXPECT_EQ(handed[4].value, "second") << "the second of a key named twice";
    // The 200000-character value, spread over several pieces, is cut to 2047 just as a reader cuts
    // it.
    EXPECT_EQ(handed[6].value, std::string(2047, 'x'));
    // At the end of the file, without an LF, the CR stays part of the value.
    EXPECT_EQ(handed.back().value, "b\r");
}

TEST_F(ProfileFile, AScanOfWhatIsNoFileFailsWithoutWaiting) {
    int visits = 0;
    // The visitor returns false on its second visit, which asks scan to stop.
    auto count = [&](const ProfileEntry&) { return ++visits < 2; };
    fs::create_directory(dir() / "folder.zt");
    ASSERT_EQ(::mkfifo((dir() / "fifo.zt").c_str(), 0600), 0);
    // A missing file, a folder and a FIFO make scan return false; the FIFO must not block.
    for (const fs::path& p : {dir() / "none.zt", dir() / "folder.zt", dir() / "fifo.zt"})
        EXPECT_FALSE(profile->scan(p, {"A"}, count)) << p;
    // A stop by the visitor is no failure.
    writeFile(file(), "[A]\r\nk=1\r\nl=2\r\nm=3\r\n");
    // A visitor stop still returns true with exactly two visits, and the wrapper does not hinder
    // scanning.
    EXPECT_TRUE(failingProfile(profile)->scan(file(), {"A"}, count));
    EXPECT_EQ(visits, 2);
}

TEST_F(ProfileFile, TheFailingWrapperRefusesWritesOnly) {
    writeFile(file(), "[A]\r\nk=1\r\n");
    auto onlyThis = failingProfile(profile, file());
    EXPECT_THROW(onlyThis->writeString(file(), "A", "k", "2"), ProfileWriteError);
    EXPECT_THROW(onlyThis->deleteKey(file(), "A", "k"), ProfileWriteError);
    EXPECT_EQ(onlyThis->readString(file(), "A", "k", ""), "1");
    EXPECT_EQ(onlyThis->readInteger(file(), "A", "k", 0), 1);
    EXPECT_EQ(onlyThis->keys(file(), "A"), std::vector<std::string>{"k"});
    onlyThis->writeString(dir() / "other.zt", "A", "k", "3");
    EXPECT_EQ(profile->readString(dir() / "other.zt", "A", "k", ""), "3");
    // Without a file argument, the wrapper refuses writes to every file.
    EXPECT_THROW(failingProfile(profile)->writeString(dir() / "other.zt", "A", "k", "4"), ProfileWriteError);
    EXPECT_EQ(zt::test::readFile(file()), "[A]\r\nk=1\r\n");
}

}  // namespace
