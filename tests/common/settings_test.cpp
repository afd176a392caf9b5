/*
 * Checks how settings are read from an in-memory registry set as the current one. It covers the
 * general switches read by leseAllgemein, the per-type export records read by leseTyp, the rule
 * table that leseRegeln loads into the global Regeln, and client detection by gibEloClient. Tests
 * write values under ProduktSchluessel plus a subkey name through the fixture helpers, then call a
 * reader and compare its result. The last test swaps in a registry that fails either on opening
 * keys or on reading values. It shows which failures give defaults and which propagate.
 */
#include "zettory/common/settings.h"

#include <gtest/gtest.h>

#include "zettory/platform/registry.h"
#include "zettory/platform/text.h"

namespace zt::common {
namespace {

using zt::platform::RegType;
using zt::platform::RegValue;
using namespace zt::text::literals;

// Each helper builds a RegValue of one type and leaves the other slots empty or zero.
RegValue sz(std::string text) { return RegValue{RegType::String, std::move(text), 0, {}}; }
RegValue dword(std::uint32_t v) { return RegValue{RegType::Dword, {}, v, {}}; }
RegValue expandSz(std::string text) { return RegValue{RegType::ExpandString, std::move(text), 0, {}}; }

class SettingsTest : public ::testing::Test {
protected:
    // A fresh memory registry per test keeps stored values from leaking between tests. Regeln is
    // cleared because leseRegeln fills that global.
    void SetUp() override {
        reg = zt::platform::memoryRegistry();
        zt::platform::setCurrentRegistry(reg);
        Regeln.clear();
    }
    void TearDown() override { Regeln.clear(); }

    // The key path is ProduktSchluessel followed directly by the subkey name, and the key is
    // created if missing. The empty name writes into the product key itself.
    void set(std::string_view key, std::string_view name, const RegValue& v) {
        reg->openKey(std::string(ProduktSchluessel) + std::string(key), true)->writeValue(name, v);
    }
    // Writes the Text, Condition and Dest values of rule number n, each named with n appended.
    void rule(int n, const RegValue& text, const RegValue& cond, const RegValue& dest) {
        auto nr = std::to_string(n);
        set("rules", "Text" + nr, text);
        set("rules", "Condition" + nr, cond);
        set("rules", "Dest" + nr, dest);
    }

    std::shared_ptr<zt::platform::Registry> reg;
};

TEST_F(SettingsTest, EmptyRegistryGivesTheMainProgramDefaultsAndCreatesTheKeysEmpty) {
    // Nothing is stored, so each field shows its default. Here stdDest defaults to -1, while
    // initTyp gives a type record stdDest 0.
    TAllgemein a = leseAllgemein();
    EXPECT_FALSE(a.useExchangeFolder);
    EXPECT_FALSE(a.useOutbox);
    EXPECT_TRUE(a.useWv);
    EXPECT_FALSE(a.useWorkflow);
    EXPECT_EQ(a.TimerInt, 0u);
    EXPECT_EQ(a.Source, "");
    EXPECT_EQ(a.stdDest, -1);
    EXPECT_EQ(a.Status, 1);
    EXPECT_FALSE(a.MoveToTrash);
    EXPECT_FALSE(a.ignoreFlag);
    EXPECT_TRUE(a.SubArchives);
    EXPECT_TRUE(a.useRules);

    TExportRec defaults;
    initTyp(defaults);
    EXPECT_EQ(defaults.stdDest, 0);
    EXPECT_EQ(defaults.Status, 1);
    EXPECT_EQ(defaults.stdMethod, 0);
    for (int f : {defaults.TimeID, defaults.Mask, defaults.TypeID, defaults.FromID, defaults.ToID,
                  defaults.CcID, defaults.BccID, defaults.MarkerID})
        EXPECT_EQ(f, -1);
    EXPECT_FALSE(defaults.MoveToTrash);
    EXPECT_TRUE(defaults.HTML && defaults.withStamp && defaults.addMemo);
    // Every type key reads back exactly the initTyp defaults when nothing is stored.
    for (auto key : TypSchluessel) EXPECT_EQ(leseTyp(key), defaults) << key;

    leseRegeln();
    EXPECT_TRUE(Regeln.empty());

    // After the reads, the product key and each of these subkeys exist and hold no values, so
    // reading creates keys but writes no defaults into them.
    for (std::string key : {"", "exchange", "structure", "rules", "outbox", "email", "fax", "sarvomail",
                            "sms", "voice", "video"}) {
        auto k = reg->openKey(std::string(ProduktSchluessel) + key, false);
        ASSERT_TRUE(k) << key;
        EXPECT_TRUE(k->valueNames().empty()) << key;
    }
}

// A String or ExpandString "1" turns a switch on, and any other text turns it off. A DWORD is
// ignored and the default stays.
TEST_F(SettingsTest, OnlyTheTextOneIsATrueSwitch) {
    struct Case {
        RegValue stored;
        bool expected;
    };
    // useWv defaults to true, useOutbox to false: a wrong type keeps each default.
    const Case cases[] = {{sz("1"), true},     {sz("true"), false}, {sz("yes"), false},
                          {sz(" 1"), false},   {sz(""), false},     {sz("0"), false}};
    // Both switches get the same stored value, and their defaults differ. So a kept default would
    // show up as a difference between the two results.
    for (const auto& c : cases) {
        set("", "useOutbox", c.stored);
        set("", "useWv", c.stored);
        EXPECT_EQ(leseAllgemein().useOutbox, c.expected) << c.stored.text;
        EXPECT_EQ(leseAllgemein().useWv, c.expected) << c.stored.text;
    }
    set("", "useOutbox", dword(1));
    set("", "useWv", dword(0));
    EXPECT_FALSE(leseAllgemein().useOutbox);
    EXPECT_TRUE(leseAllgemein().useWv);
    set("", "useWv", expandSz("1"));
    EXPECT_TRUE(leseAllgemein().useWv);
}

// Switches and TimerInt come from the product key. Source, stdDest, Status and MoveToTrash come
// from "exchange", and the structure flags from "structure". useWorkflow stays false even when "1"
// is stored.
TEST_F(SettingsTest, GeneralValuesAreReadFromTheirKeysAndWorkflowStaysOff) {
    set("", "useExchangeFolder", sz("1"));
    set("", "useWorkflow", sz("1"));
    set("", "TimerInt", dword(600000));
    set("exchange", "Source", sz("\\\\SRV\\DATA\\ARCHIVE\\U\\INBOX"));
    set("exchange", "stdDest", dword(42));
    set("exchange", "Status", dword(2));
    set("exchange", "MoveToTrash", sz("1"));
    set("structure", "ignoreFlag", sz("1"));
    set("structure", "SubArchives", sz("0"));
    set("structure", "useRules", sz("0"));
    TAllgemein a = leseAllgemein();
    EXPECT_TRUE(a.useExchangeFolder);
    EXPECT_FALSE(a.useWorkflow);
    EXPECT_EQ(a.TimerInt, 600000u);
    EXPECT_EQ(a.Source, "\\\\SRV\\DATA\\ARCHIVE\\U\\INBOX");
    EXPECT_EQ(a.stdDest, 42);
    EXPECT_EQ(a.Status, 2);
    EXPECT_TRUE(a.MoveToTrash);
    EXPECT_TRUE(a.ignoreFlag);
    EXPECT_FALSE(a.SubArchives);
    EXPECT_FALSE(a.useRules);
}

// TimerInt is read only as a DWORD, and a text leaves 0. 0x7fffffff is the largest value taken.
// From 0x80000000 up, RangeError is raised.
TEST_F(SettingsTest, TimerIntervalOfTwoToTheThirtyFirstRaisesARangeErrorAndTextKeepsZero) {
    set("", "TimerInt", sz("600000"));
    EXPECT_EQ(leseAllgemein().TimerInt, 0u);
    set("", "TimerInt", dword(0x7fffffffu));
    EXPECT_EQ(leseAllgemein().TimerInt, 0x7fffffffu);
    for (std::uint32_t zuGross : {0x80000000u, 0xFFFFFFFFu}) {
        set("", "TimerInt", dword(zuGross));
        // try and catch are used instead of EXPECT_THROW so that the message, with the value and
        // the allowed range, can be compared as well.
        try {
            leseAllgemein();
            ADD_FAILURE() << zuGross << " was taken";
        } catch (const zt::automation::RangeError& e) {
            EXPECT_EQ(std::string(e.what()), "Die Einstellung \"TimerInt\" hat den Wert "_w + std::to_string(zuGross) +
                                                 " und liegt damit außerhalb des erlaubten Bereichs von 0 bis "
                                                 "2147483647 Millisekunden."_w);
        }
    }
}

// All fifteen values come from the "fax" key. The DWORD of -3 reads back as stdDest -3, and "x"
// turns addMemo off. A text where the "email" key needs a number leaves Mask at its default of -1.
TEST_F(SettingsTest, TypeSettingsReadAllFifteenValuesOfTheirOwnKey) {
    set("fax", "stdDest", dword(static_cast<std::uint32_t>(-3)));
    set("fax", "Mask", dword(4));
    set("fax", "Status", dword(0));
    set("fax", "TimeID", dword(5));
    set("fax", "TypeID", dword(6));
    set("fax", "FromID", dword(7));
    set("fax", "ToID", dword(8));
    set("fax", "CcID", dword(9));
    set("fax", "BccID", dword(10));
    set("fax", "MarkerID", dword(11));
    set("fax", "stdMethod", dword(5));
    set("fax", "MoveToTrash", sz("1"));
    set("fax", "HTML", sz("0"));
    set("fax", "withStamp", sz("0"));
    set("fax", "addMemo", sz("x"));
    set("email", "Mask", sz("12"));  // a text where a number belongs: default
    TExportRec r = leseTyp("fax");
    EXPECT_EQ(r.stdDest, -3);
    EXPECT_EQ(r.Mask, 4);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.TimeID, 5);
    EXPECT_EQ(r.TypeID, 6);
    EXPECT_EQ(r.FromID, 7);
    EXPECT_EQ(r.ToID, 8);
    EXPECT_EQ(r.CcID, 9);
    EXPECT_EQ(r.BccID, 10);
    EXPECT_EQ(r.MarkerID, 11);
    EXPECT_EQ(r.stdMethod, 5);
    EXPECT_TRUE(r.MoveToTrash);
    EXPECT_FALSE(r.HTML || r.withStamp || r.addMemo);
    EXPECT_EQ(leseTyp("email").Mask, -1);
}

// Rule numbers start at 1, and reading stops at the first number with no rule. Rule 4 after the
// gap at 3 is therefore never read. A target of -1 is kept.
TEST_F(SettingsTest, RulesStopAtTheFirstGapAndSkipInvalidOnes) {
    rule(1, sz("versand"), dword(0), dword(5));
    rule(2, sz("rechnung"), dword(4), dword(static_cast<std::uint32_t>(-1)));
    rule(4, sz("danach"), dword(1), dword(9));
    leseRegeln();
    ASSERT_EQ(Regeln.size(), 2u);
    EXPECT_EQ(Regeln[0], (TRegel{"", "versand", 0, 5}));
    EXPECT_EQ(Regeln[1], (TRegel{"", "rechnung", 4, -1}));
}

// Rejected here: conditions 8 and 300, a condition stored as text, target -2, an empty text, a
// text stored as a DWORD, a condition of 0xffffffff and a target stored as text. A rejected rule
// does not stop the reading, so rule 9 is loaded. Name10 alone does not make a rule 10.
TEST_F(SettingsTest, RejectedRulesAreSkippedAndTheNextNumberIsStillRead) {
    rule(1, sz("a"), dword(8), dword(1));
    rule(2, sz("b"), dword(300), dword(1));
    rule(3, sz("c"), sz("1"), dword(1));
    rule(4, sz("d"), dword(1), dword(static_cast<std::uint32_t>(-2)));
    rule(5, sz(""), dword(1), dword(1));
    rule(6, dword(7), dword(1), dword(1));             // a text of the wrong type
    rule(7, sz("e"), dword(0xffffffffu), dword(1));     // -1 read unsigned: above 7
    rule(8, sz("f"), dword(1), sz("1"));
    rule(9, sz("g"), dword(7), dword(3));
    set("rules", "Name10", sz("nur im Konfigurationsprogramm"));
    leseRegeln();
    ASSERT_EQ(Regeln.size(), 1u);
    EXPECT_EQ(Regeln[0], (TRegel{"", "g", 7, 3}));
}

// gibEloClient gives 0 when neither key has a user and 2 once the office key holds a non-empty
// String. The professional key gives 1 only once its ActiveUser is a non-empty String, and an
// ExpandString or empty text there is passed over.
TEST_F(SettingsTest, EloClientIsFoundByItsActiveUser) {
    auto user = [&](std::string_view key, const RegValue& v) {
        reg->openKey(key, true)->writeValue("ActiveUser", v);
    };
    EXPECT_EQ(gibEloClient(), 0);
    // Probing the keys does not create the professional key.
    EXPECT_FALSE(reg->keyExists(EloProfessionalSchluessel));
    user(EloOfficeSchluessel, sz("Anna"));
    EXPECT_EQ(gibEloClient(), 2);
    user(EloProfessionalSchluessel, expandSz("Bert"));
    EXPECT_EQ(gibEloClient(), 2);
    user(EloProfessionalSchluessel, sz(""));
    EXPECT_EQ(gibEloClient(), 2);
    user(EloProfessionalSchluessel, sz("Bert"));
    EXPECT_EQ(gibEloClient(), 1);
}

// A registry that refuses to open anything, or whose values cannot be fetched.
class BrokenRegistry : public zt::platform::Registry {
public:
    // While false, openKey throws. While true, keys open through inner, but every value read
    // throws.
    bool failValues = false;
    std::shared_ptr<zt::platform::Registry> inner = zt::platform::memoryRegistry();

    // Reports its inner key's path, claims that every value exists as a String, and throws when
    // one is read.
    struct Key : zt::platform::RegistryKey {
        std::unique_ptr<zt::platform::RegistryKey> k;
        std::string path() const override { return k->path(); }
        bool valueExists(std::string_view) const override { return true; }
        std::optional<RegType> valueType(std::string_view) const override { return RegType::String; }
        std::optional<RegValue> readValue(std::string_view) const override {
            throw zt::platform::RegistryError("Daten nicht lesbar");
        }
        std::vector<std::string> valueNames() const override { return {}; }
        std::vector<std::string> subKeyNames() const override { return {}; }
        void writeValue(std::string_view, const RegValue&) override {}
        bool deleteValue(std::string_view) override { return false; }
    };

    // Opening goes through inner, so a key that inner cannot open still gives nullptr.
    std::unique_ptr<zt::platform::RegistryKey> openKey(std::string_view path, bool create) override {
        if (!failValues) throw zt::platform::RegistryError("Registrierung nicht lesbar");
        auto key = std::make_unique<Key>();
        key->k = inner->openKey(path, create);
        if (!key->k) return nullptr;
        return key;
    }
    // Every existence probe answers false.
    bool keyExists(std::string_view) override { return false; }
    bool deleteKey(std::string_view) override { return false; }
};

// When keys cannot be opened, readers give defaults, leseRegeln leaves the earlier table in place
// and gibEloClient gives 0. When values cannot be read, the RegistryError propagates from the
// three readers, but gibEloClient still gives 0.
TEST_F(SettingsTest, KeyThatCannotBeOpenedGivesDefaultsButAValueThatCannotBeReadIsRaised) {
    auto broken = std::make_shared<BrokenRegistry>();
    zt::platform::setCurrentRegistry(broken);
    Regeln = {TRegel{"", "alt", 0, 1}};
    TExportRec defaults;
    EXPECT_EQ(leseTyp("email"), defaults);
    EXPECT_EQ(leseAllgemein().stdDest, -1);
    leseRegeln();
    EXPECT_EQ(Regeln.size(), 1u);
    EXPECT_EQ(gibEloClient(), 0);

    broken->failValues = true;
    // The professional key is created in the inner registry, yet gibEloClient still returns 0
    // below.
    broken->inner->openKey(EloProfessionalSchluessel, true);
    EXPECT_THROW(leseTyp("email"), zt::platform::RegistryError);
    EXPECT_THROW(leseAllgemein(), zt::platform::RegistryError);
    EXPECT_THROW(leseRegeln(), zt::platform::RegistryError);
    EXPECT_EQ(gibEloClient(), 0);
}

}  // namespace
}  // namespace zt::common
