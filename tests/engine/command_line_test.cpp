/*
 * Checks how leseParameter turns the words given to setzeKommandozeile into a message, a script
 * name, two out flags and the global TimerMode, StructMode and EditFirst, and which boxes it shows
 * through the installed Ui. The fixture clears those globals and ScriptArg and installs a
 * RecordingUi, whose recorded messages each test compares. The table test asks verlangtTimerModus
 * before reading and then reads through lies. The other tests cover flags that stay set, the
 * argc/argv form, words without a Windows-1252 form and the limit of 255 words.
 */
#include "zettory/engine/command_line.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zettory/engine/state.h"
#include "zettory/platform/automation.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/test/recording_ui.h"

namespace {

using namespace zt::text::literals;
using zt::engine::leseParameter;

// The box expected whenever no message is left after reading; _w gives it the same system text
// form the Ui receives, so the two compare equal.
const std::string KeineDatei = "Es wurde keine Datei zur Übernahme angegeben!"_w;

class CommandLine : public ::testing::Test {
protected:
    // leseParameter only ever sets the mode flags to true, so without this reset a flag left by an
    // earlier read would leak into the next case.
    void SetUp() override {
        zt::engine::TimerMode = false;
        zt::engine::StructMode = false;
        zt::engine::EditFirst = false;
        zt::engine::ScriptArg.clear();
        ui = std::make_shared<zt::platform::RecordingUi>();
        zt::platform::setUi(ui);
    }
    void TearDown() override { zt::platform::setUi(nullptr); }

    // Starts at "alt", true and true, so a row that expects an empty message or false can only
    // pass if leseParameter assigned the field.
    struct Ergebnis {
        std::string nachricht = "alt";
        bool automatisch = true;
        bool gewaehlterOrdner = true;
    };
    // Presets ScriptArg to "vorher" and passes that global itself as the script out parameter, so
    // rows that expect an empty script show it is cleared even without /W.
    Ergebnis lies(std::vector<std::string> woerter) {
        zt::engine::setzeKommandozeile(std::move(woerter));
        Ergebnis e;
        zt::engine::ScriptArg = "vorher";
        leseParameter(e.nachricht, e.automatisch, e.gewaehlterOrdner, zt::engine::ScriptArg);
        return e;
    }

    std::shared_ptr<zt::platform::RecordingUi> ui;
};

struct Tabellenzeile {
    const char* name;
    std::vector<std::string> woerter;  // UTF-8, as received
    std::string nachricht;             // Windows-1252
    std::string script;
    bool automatisch, gewaehlterOrdner, timer, struktur, editFirst;
    bool meldungKeineDatei;
};

TEST_F(CommandLine, SwitchesAndArgumentsAsTheTableSays) {
    // Traced: {"/S", "/T", "A"} sets StructMode, TimerMode and automatisch and takes A as the
    // message. {"/W", "/T"} takes "/T" as the script, so there is no timer and the no-file box
    // appears. {"m", "", "/T", "n"} stops at the empty word, leaving m and no timer. {"/TIMER",
    // "m"} shows that only single-letter switches count, in either case.
    const Tabellenzeile faelle[] = {
        // name, words, message, script, auto, selFolder, /T, /S, /M, "no file" shown
        {"nothing", {}, "", "", false, false, false, false, false, true},
        {"message only", {"C:\\Arc\\m1"}, "C:\\Arc\\m1", "", false, false, false, false, false, false},
        {"timer alone", {"/T"}, "", "", true, false, true, false, false, false},
        {"lower case", {"/t", "/h", "/r", "/m"}, "", "", true, true, true, false, true, false},
        {"structure implies auto", {"/s", "A\\B"}, "A\\B", "", true, false, false, true, false, false},
        {"structure without archive", {"/S"}, "", "", true, false, false, true, false, true},
        {"structure and timer", {"/S", "/T", "A"}, "A", "", true, false, true, true, false, false},
        {"automatic", {"/H", "m"}, "m", "", true, false, false, false, false, false},
        {"selected folder", {"m", "/R"}, "m", "", false, true, false, false, false, false},
        {"keywording", {"/M", "m"}, "m", "", false, false, false, false, true, false},
        {"longer switch is ignored", {"/TIMER", "m"}, "m", "", false, false, false, false, false, false},
        {"unknown switch ignored", {"/X", "/"}, "", "", false, false, false, false, false, true},
        {"dash is no switch", {"-T"}, "-T", "", false, false, false, false, false, false},
        {"last message counts", {"m1", "/H", "m2"}, "m2", "", true, false, false, false, false, false},
        {"script then message", {"/W", "MeinSkript", "m"}, "m", "MeinSkript", false, false, false, false, false, false},
        {"message then script", {"m", "/w", "Skript B"}, "m", "Skript B", false, false, false, false, false, false},
        {"script at the end", {"m", "/W"}, "m", "", false, false, false, false, false, false},
        {"script named like a switch", {"/W", "/T"}, "", "/T", false, false, false, false, false, true},
        {"script is not the message", {"/W", "s"}, "", "s", false, false, false, false, false, true},
        {"list ends at an empty word", {"m", "", "/T", "n"}, "m", "", false, false, false, false, false, false},
        {"umlauts arrive in the system's text", {"C:\\Post\\Müller"}, "C:\\Post\\Müller"_w, "", false, false, false, false, false, false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        // The fixture runs SetUp once per test, so each row calls it again to clear the flags and
        // get a fresh RecordingUi.
        SetUp();
        // Known before the command line is read, without a word to the user.
        zt::engine::setzeKommandozeile(f.woerter);
        EXPECT_EQ(zt::engine::verlangtTimerModus(), f.timer);
        EXPECT_TRUE(ui->events().empty());
        const auto e = lies(f.woerter);
        EXPECT_EQ(e.nachricht, f.nachricht);
        EXPECT_EQ(zt::engine::ScriptArg, f.script);
        EXPECT_EQ(e.automatisch, f.automatisch);
        EXPECT_EQ(e.gewaehlterOrdner, f.gewaehlterOrdner);
        EXPECT_EQ(zt::engine::TimerMode, f.timer);
        EXPECT_EQ(zt::engine::StructMode, f.struktur);
        EXPECT_EQ(zt::engine::EditFirst, f.editFirst);
        if (f.meldungKeineDatei)
            EXPECT_EQ(ui->messages(), std::vector<std::string>{KeineDatei});
        else
            EXPECT_TRUE(ui->messages().empty());
    }
}

// The second read, with only a message, leaves all three mode flags true.
TEST_F(CommandLine, ModeFlagsAreNeverReset) {
    lies({"/T", "/S", "/M"});
    lies({"m"});
    EXPECT_TRUE(zt::engine::TimerMode);
    EXPECT_TRUE(zt::engine::StructMode);
    EXPECT_TRUE(zt::engine::EditFirst);
}

// The argc/argv overload, with a program path in argv[0]; the switch and the message after it are
// still read.
TEST_F(CommandLine, ProgramNameIsNotAnArgument) {
    const char* argv[] = {"/usr/bin/zettory", "/H", "m"};
    zt::engine::setzeKommandozeile(3, argv);
    std::string nachricht, script;
    bool automatisch = false, ordner = false;
    leseParameter(nachricht, automatisch, ordner, script);
    EXPECT_EQ(nachricht, "m");
    EXPECT_TRUE(automatisch);
}

TEST_F(CommandLine, WordWithoutWindows1252FormIsRefusedWithAMessage) {
    // A message argument that cannot be represented counts for nothing, so the
    // user also hears that no file was given.
    auto e = lies({"C:\\Post\\日本"});
    EXPECT_EQ(e.nachricht, "");
    ASSERT_EQ(ui->messages().size(), 2u);
    EXPECT_EQ(ui->messages()[0],
              "Der Parameter „C:\\Post\\??“ enthält Zeichen, die nicht verarbeitet werden können, "
              "und wird ignoriert."_w);
    EXPECT_EQ(ui->messages()[1], KeineDatei);

    // After "/W" the refused word is still the script's place: it is not
    // taken as the message.
    SetUp();
    e = lies({"/W", "skript-日本", "m"});
    EXPECT_EQ(e.nachricht, "m");
    EXPECT_EQ(zt::engine::ScriptArg, "");
    // Only the refusal box appears: a message was given, so no no-file box follows.
    EXPECT_EQ(ui->messages().size(), 1u);
}

// 255 words are accepted. With 256, verlangtTimerModus reports false, and leseParameter throws
// RangeError before it sets any flag or shows anything.
TEST_F(CommandLine, MoreThan255WordsRaiseARangeErrorBeforeAnyIsRead) {
    std::vector<std::string> woerter(255, "/T");
    lies(woerter);  // 255 still fit
    EXPECT_TRUE(zt::engine::TimerMode);

    SetUp();
    woerter.assign(256, "/T");
    std::string nachricht = "alt", script = "alt";
    bool automatisch = true, ordner = true;
    zt::engine::setzeKommandozeile(woerter);
    EXPECT_FALSE(zt::engine::verlangtTimerModus());
    EXPECT_THROW(leseParameter(nachricht, automatisch, ordner, script), zt::automation::RangeError);
    EXPECT_FALSE(zt::engine::TimerMode);
    EXPECT_TRUE(ui->events().empty());

    // Words after the first empty one do not count.
    SetUp();
    // With an empty word at index 10, only the first ten words count, so the 256 entries no longer
    // throw.
    woerter[10] = "";
    EXPECT_NO_THROW(lies(woerter));
}

}  // namespace
