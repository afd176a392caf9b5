// The configuration program's registry side: its readers, the save order and
// what a failed write leaves behind. The main program's readers read every
// save back, because both programs share one layout.
#include "zettory/config/store/settings_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zettory/common/settings.h"
#include "zettory/platform/registry.h"
#include "zettory/platform/text.h"
#include "zettory/test/scratch.h"

namespace {

using namespace zt::config;
using zt::common::TExportRec;
using zt::common::TRegel;
using zt::platform::RegType;
using zt::platform::RegValue;
using namespace zt::text::literals;

// The root of the program's registry tree ends in a backslash so that sub key names can be
// appended; an empty key name addresses the root itself.
const std::string Produkt = "Software\\Kelvorn\\zettory\\";

// A REG_SZ value; the number and the last member stay empty.
RegValue sz(std::string text) { return RegValue{RegType::String, std::move(text), 0, {}}; }
// A REG_DWORD value is held unsigned, so callers cast negatives, and -1 becomes 0xFFFFFFFF.
RegValue dword(std::uint32_t v) { return RegValue{RegType::Dword, {}, v, {}}; }

// A record whose every field differs from the defaults and from the other
// records, so that a value written to the wrong key or name shows.
TExportRec rec(std::int32_t base) {
    // Status 2 and stdMethod 4 are the same in every record; base 100 gives stdDest 101 up to
    // MarkerID 110.
    TExportRec r;
    r.stdDest = base + 1;
    r.TimeID = base + 2;
    r.Status = 2;
    r.Mask = base + 4;
    r.TypeID = base + 5;
    r.FromID = base + 6;
    r.ToID = base + 7;
    r.CcID = base + 8;
    r.BccID = base + 9;
    r.MarkerID = base + 10;
    r.stdMethod = 4;
    r.MoveToTrash = true;
    r.HTML = false;
    r.withStamp = false;
    r.addMemo = false;
    return r;
}

// The short form: the first nine values of r, the last six as the key held.
TExportRec kurz(const TExportRec& r, const TExportRec& vorher = {}) {
    // With vorher defaulted, the last six values are those of a default record, which is what a
    // key that was never written gives.
    TExportRec k = r;
    k.stdMethod = vorher.stdMethod;
    k.CcID = vorher.CcID;
    k.BccID = vorher.BccID;
    k.withStamp = vorher.withStamp;
    k.HTML = vorher.HTML;
    k.addMemo = vorher.addMemo;
    return k;
}

// Sets every general and structure value away from its default, so a value written to the wrong
// key, or read back as its default, shows.
TEinstellungen beispiel() {
    TEinstellungen w;
    for (std::size_t i = 0; i < TypAnzahl; ++i) w.typen[i] = rec(static_cast<std::int32_t>(100 * (i + 1)));
    w.allgemein.useExchangeFolder = true;
    w.allgemein.useOutbox = true;
    w.allgemein.sameValues = false;
    w.allgemein.useWv = false;
    w.allgemein.useWorkflow = true;  // the save turns it off
    w.allgemein.TimerInt = 600000;
    w.allgemein.Source = "D:\\Brisel\\ARCHIVE\\Austausch Müller"_w;
    w.allgemein.stdDest = 4711;
    w.allgemein.Status = 2;
    w.allgemein.MoveToTrash = true;
    w.allgemein.ignoreFlag = true;
    w.allgemein.SubArchives = false;
    w.allgemein.useRules = false;
    w.regeln = {{"Chef"_w, "chef@firma.de", 0, 4711},
                {"Spam"_w, "Gewinn", 4, -1},
                {"Grüße"_w, "Äußerst wichtig"_w, 7, 0}};
    return w;
}

// Records every value written or deleted, as "key\name" with the last
// component of the key's path, so a test can check the order of a save, and
// how many of them were made outside a batch of the inner registry.
class Aufzeichnung : public zt::platform::Registry {
public:
    // The inner registry is shared, so the recording wrapper and the registry the test inspects
    // directly are the same store.
    explicit Aufzeichnung(std::shared_ptr<zt::platform::Registry> inner) : inner_(std::move(inner)) {}

    // Wraps every opened key so that its writes and deletions reach the log; a key the inner
    // registry cannot open stays nullptr.
    std::unique_ptr<zt::platform::RegistryKey> openKey(std::string_view path, bool create) override {
        auto key = inner_->openKey(path, create);
        return key ? std::make_unique<Key>(std::move(key), *this) : nullptr;
    }
    bool keyExists(std::string_view path) override { return inner_->keyExists(path); }
    bool deleteKey(std::string_view path) override { return inner_->deleteKey(path); }
    // Counts each batch and passes body this wrapper, not the inner registry, so writes inside the
    // batch still go through the logging keys; offen marks that a batch is running.
    void batch(const std::function<void(zt::platform::Registry&)>& body) override {
        ++batches;
        inner_->batch([&](zt::platform::Registry&) {
            ++offen;
            body(*this);
            --offen;
        });
    }

    std::vector<std::string> log;
    int batches = 0;
    int ausserhalb = 0;  // writes and deletions outside a batch

private:
    // The depth of the running batches; any write made while it is zero counts toward ausserhalb.
    int offen = 0;

    class Key : public zt::platform::RegistryKey {
    public:
        Key(std::unique_ptr<zt::platform::RegistryKey> inner, Aufzeichnung& owner)
            : inner_(std::move(inner)), log_(owner.log), owner_(owner) {}
        std::string path() const override { return inner_->path(); }
        bool valueExists(std::string_view name) const override { return inner_->valueExists(name); }
        std::optional<RegType> valueType(std::string_view name) const override { return inner_->valueType(name); }
        std::optional<RegValue> readValue(std::string_view name) const override { return inner_->readValue(name); }
        std::vector<std::string> valueNames() const override { return inner_->valueNames(); }
        std::vector<std::string> subKeyNames() const override { return inner_->subKeyNames(); }
        // Logs before handing the write on, so the entry stands in the log even if the inner write
        // then fails.
        void writeValue(std::string_view name, const RegValue& value) override {
            log_.push_back(name_() + "\\" + std::string(name));
            if (owner_.offen == 0) ++owner_.ausserhalb;
            inner_->writeValue(name, value);
        }
        bool deleteValue(std::string_view name) override {
            // A deletion is logged with a leading "-", whether or not the value existed.
            log_.push_back("-" + name_() + "\\" + std::string(name));
            if (owner_.offen == 0) ++owner_.ausserhalb;
            return inner_->deleteValue(name);
        }

    private:
        // Drops trailing backslashes and keeps what follows the last one: Produkt gives "zettory"
        // and Produkt + "rules" gives "rules". For a path without a backslash, rfind gives npos,
        // and npos + 1 wraps to 0, so the whole path is kept.
        std::string name_() const {
            std::string p = path();
            while (!p.empty() && p.back() == '\\') p.pop_back();
            return p.substr(p.rfind('\\') + 1);
        }
        std::unique_ptr<zt::platform::RegistryKey> inner_;
        std::vector<std::string>& log_;
        Aufzeichnung& owner_;
    };
    std::shared_ptr<zt::platform::Registry> inner_;
};

class SettingsStore : public ::testing::Test {
public:
    // Installs a fresh, empty memory registry as the current one; tests that loop call SetUp again
    // so each case starts from an empty tree.
    void SetUp() override {
        reg = zt::platform::memoryRegistry();
        zt::platform::setCurrentRegistry(reg);
    }
    // Leaves no registry current, so no later test sees this test's registry.
    void TearDown() override { zt::platform::setCurrentRegistry(nullptr); }

    // Opens with create and writes into reg directly, past any faulty or recording wrapper that is
    // current.
    void put(const std::string& key, const std::string& name, const RegValue& v) {
        reg->openKey(Produkt + key, true)->writeValue(name, v);
    }
    // Opens without create, so a missing key gives false and the check does not create it.
    bool has(const std::string& key, const std::string& name) {
        auto k = reg->openKey(Produkt + key, false);
        return k && k->valueExists(name);
    }
    // Writes the four values of rule n as the store keeps them; a negative target goes in as its
    // 32-bit pattern, so -1 becomes 0xFFFFFFFF.
    void putRule(int n, const std::string& name, const std::string& text, std::uint32_t cond, std::int32_t dest) {
        const std::string nr = std::to_string(n);
        put("rules", "Name" + nr, sz(name));
        put("rules", "Text" + nr, sz(text));
        put("rules", "Condition" + nr, dword(cond));
        put("rules", "Dest" + nr, dword(static_cast<std::uint32_t>(dest)));
    }
    // Only the current registry fails. reg stays reachable without the wrapper, so put, has and a
    // later setCurrentRegistry(reg) bypass the faults.
    void useFaults(zt::platform::RegistryFaults faults) {
        zt::platform::setCurrentRegistry(zt::platform::faultyRegistry(reg, std::move(faults)));
    }

    std::shared_ptr<zt::platform::Registry> reg;
};

TEST_F(SettingsStore, EmptyTreeGivesConfigurationDefaultsAndCreatesTheKeysEmpty) {
    // Loading an empty tree yields the defaults: sameValues and useWorkflow on, TimerInt 2,
    // exchange target -1, default type records and no rules.
    TEinstellungen w = ladeEinstellungen();

    EXPECT_EQ(w.allgemein, TAllgemeinWerte{});
    EXPECT_TRUE(w.allgemein.sameValues);
    EXPECT_EQ(w.allgemein.TimerInt, 2);
    EXPECT_TRUE(w.allgemein.useWorkflow);
    EXPECT_EQ(w.allgemein.stdDest, -1);
    for (const TExportRec& r : w.typen) EXPECT_EQ(r, TExportRec{});
    EXPECT_TRUE(w.regeln.empty());

    // Loading creates the root, exchange, structure and rules keys and the seven type keys, but
    // writes no value into any of them.
    for (std::string key : {"", "exchange", "structure", "rules", "outbox", "email", "fax", "sarvomail", "sms",
                            "voice", "video"}) {
        auto k = reg->openKey(Produkt + key, false);
        ASSERT_TRUE(k) << key;
        EXPECT_TRUE(k->valueNames().empty()) << key;
    }
}

TEST_F(SettingsStore, GeneralValuesTakeOnlyTheirOwnType) {
    struct Fall {
        const char* what;
        const char* key;
        const char* name;
        RegValue value;
        bool TAllgemeinWerte::*schalter;
        bool expected;
    };
    // A switch is read only from REG_SZ. A REG_DWORD of either value keeps the default (useOutbox
    // off, useWv on), and expandable text gives MoveToTrash off. Only the exact text "1" is on, so
    // "true", "01" and " 1" are off, and useWorkflow is delivered as stored.
    const Fall faelle[] = {
        {"switch as REG_DWORD 1 keeps its default", "", "useOutbox", dword(1), &TAllgemeinWerte::useOutbox, false},
        {"switch as REG_DWORD 0 keeps its default", "", "useWv", dword(0), &TAllgemeinWerte::useWv, true},
        {"\"true\" is false", "", "sameValues", sz("true"), &TAllgemeinWerte::sameValues, false},
        {"\"01\" is false", "", "useExchangeFolder", sz("01"), &TAllgemeinWerte::useExchangeFolder, false},
        {"\" 1\" is false", "structure", "SubArchives", sz(" 1"), &TAllgemeinWerte::SubArchives, false},
        {"\"1\" is true", "structure", "ignoreFlag", sz("1"), &TAllgemeinWerte::ignoreFlag, true},
        {"expandable text is another type", "exchange", "MoveToTrash",
         RegValue{RegType::ExpandString, "1", 0, {}}, &TAllgemeinWerte::MoveToTrash, false},
        {"useWorkflow is delivered as stored", "", "useWorkflow", sz("0"), &TAllgemeinWerte::useWorkflow, false},
    };
    for (const Fall& f : faelle) {
        // Each case starts from a fresh tree, so no value from an earlier case remains.
        SetUp();
        put(f.key, f.name, f.value);
        EXPECT_EQ(leseAllgemein().*f.schalter, f.expected) << f.what;
    }

    SetUp();
    // Numbers are read only from REG_DWORD and texts only from REG_SZ: 0xFFFFFFFF becomes -1,
    // stdDest stored as text keeps -1, and Source stored as a number gives "".
    put("", "TimerInt", dword(0xFFFFFFFF));
    put("exchange", "stdDest", sz("4711"));
    put("exchange", "Source", dword(3));
    TAllgemeinWerte w = leseAllgemein();
    EXPECT_EQ(w.TimerInt, -1) << "all 32 bits set read as -1, with no error";
    EXPECT_EQ(w.stdDest, -1) << "a number stored as text keeps its default";
    EXPECT_EQ(w.Source, "");
}

TEST_F(SettingsStore, SaveIsReadBackByBothPrograms) {
    const TEinstellungen w = beispiel();
    ASSERT_TRUE(speichereEinstellungen(w));

    // The main program's readers.
    EXPECT_EQ(zt::common::leseTyp("outbox"), w.typen[Outbox]);
    EXPECT_EQ(zt::common::leseTyp("email"), w.typen[Email]);
    // In a fresh tree the short keys never held the last six values, so the main program reads
    // their defaults there.
    for (std::size_t i = Fax; i < TypAnzahl; ++i)
        EXPECT_EQ(zt::common::leseTyp(zt::common::TypSchluessel[i]), kurz(w.typen[i]))
            << zt::common::TypSchluessel[i];
    zt::common::TAllgemein a = zt::common::leseAllgemein();
    EXPECT_TRUE(a.useExchangeFolder);
    EXPECT_TRUE(a.useOutbox);
    EXPECT_FALSE(a.useWv);
    // The main program holds TimerInt unsigned, hence the comparison with 600000u.
    EXPECT_EQ(a.TimerInt, 600000u);
    EXPECT_EQ(a.Source, w.allgemein.Source);
    EXPECT_EQ(a.stdDest, 4711);
    EXPECT_EQ(a.Status, 2);
    EXPECT_TRUE(a.MoveToTrash);
    EXPECT_TRUE(a.ignoreFlag);
    EXPECT_FALSE(a.SubArchives);
    EXPECT_FALSE(a.useRules);
    // Regeln is a shared list of the main program; clearing it before and after keeps this test's
    // rules from mixing with other tests.
    zt::common::Regeln.clear();
    zt::common::leseRegeln();
    ASSERT_EQ(zt::common::Regeln.size(), 3u);
    // Only Text, Condition and Dest are compared for each of the three rules.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(zt::common::Regeln[i].Text, w.regeln[i].Text);
        EXPECT_EQ(zt::common::Regeln[i].Condition, w.regeln[i].Condition);
        EXPECT_EQ(zt::common::Regeln[i].Dest, w.regeln[i].Dest);
    }
    zt::common::Regeln.clear();

    // The configuration program's own readers.
    TEinstellungen zurueck = ladeEinstellungen();
    TEinstellungen erwartet = w;
    // The save stores useWorkflow off, and the short types keep only nine of their values.
    erwartet.allgemein.useWorkflow = false;
    for (std::size_t i = Fax; i < TypAnzahl; ++i) erwartet.typen[i] = kurz(w.typen[i]);
    EXPECT_EQ(zurueck, erwartet);

    // Switches are the texts "1" and "0", numbers REG_DWORD.
    auto k = reg->openKey(Produkt, false);
    EXPECT_EQ(k->readValue("useWorkflow"), sz("0"));
    EXPECT_EQ(k->readValue("useOutbox"), sz("1"));
    EXPECT_EQ(k->readValue("TimerInt"), dword(600000));
    auto r = reg->openKey(Produkt + "rules", false);
    EXPECT_EQ(r->readValue("Condition2"), dword(4));
    EXPECT_EQ(r->readValue("Dest2"), dword(0xFFFFFFFF));
}

TEST_F(SettingsStore, SaveWritesEveryValueInItsOrder) {
    // Three old rules, so a save with one rule must delete rules 2 and 3.
    putRule(1, "alt1", "x", 1, 1);
    putRule(2, "alt2", "x", 1, 1);
    putRule(3, "alt3", "x", 1, 1);
    auto aufzeichnung = std::make_shared<Aufzeichnung>(reg);
    zt::platform::setCurrentRegistry(aufzeichnung);
    TEinstellungen w = beispiel();
    w.regeln.resize(1);
    ASSERT_TRUE(speichereEinstellungen(w));

    std::vector<std::string> erwartet;
    auto key = [&](const std::string& k, std::initializer_list<const char*> names) {
        for (const char* n : names) erwartet.push_back(k + "\\" + n);
    };
    // The root's six values are logged under "zettory", its last path component. Then come four
    // exchange values, three structure values, and nine per type, with six more for outbox and
    // email. Rule 1's four values follow, then the deletions of all four values of rules 2 and 3.
    key("zettory", {"useExchangeFolder", "useOutbox", "sameValues", "useWv", "useWorkflow", "TimerInt"});
    key("exchange", {"MoveToTrash", "Source", "stdDest", "Status"});
    key("structure", {"ignoreFlag", "SubArchives", "useRules"});
    for (const char* typ : {"outbox", "email", "fax", "sarvomail", "sms", "voice", "video"}) {
        key(typ, {"stdDest", "Mask", "TimeID", "Status", "TypeID", "FromID", "ToID", "MarkerID", "MoveToTrash"});
        if (std::string(typ) == "outbox" || std::string(typ) == "email")
            key(typ, {"stdMethod", "CcID", "BccID", "withStamp", "HTML", "addMemo"});
    }
    key("rules", {"Name1", "Text1", "Condition1", "Dest1"});
    for (const char* n : {"2", "3"})
        for (const char* v : {"Name", "Text", "Condition", "Dest"}) erwartet.push_back("-rules\\" + std::string(v) + n);
    EXPECT_EQ(aufzeichnung->log, erwartet);
    // All of it in one read-modify-write of the registry.
    EXPECT_EQ(aufzeichnung->batches, 1);
    EXPECT_EQ(aufzeichnung->ausserhalb, 0);
}

class SettingsStoreFile : public zt::test::Scratch {
protected:
    // Resets the current registry before Scratch's own TearDown runs.
    void TearDown() override {
        zt::platform::setCurrentRegistry(nullptr);
        Scratch::TearDown();
    }
};

TEST_F(SettingsStoreFile, TenThousandRulesAreSavedInOrderAndReadBack) {
    constexpr int kRegeln = 10000;
    auto datei = zt::platform::fileRegistry();
    // A longer list before: the save removes what lies above its own.
    datei->batch([&](zt::platform::Registry& r) {
        auto key = r.openKey(Produkt + "rules", true);
        for (int n = 1; n <= kRegeln + 2; ++n) {
            key->writeString("Name" + std::to_string(n), "alt");
            key->writeString("Text" + std::to_string(n), "alt");
        }
    });
    TEinstellungen w = beispiel();
    w.regeln.clear();
    for (int n = 1; n <= kRegeln; ++n)
        w.regeln.push_back({"Regel " + std::to_string(n), "absender" + std::to_string(n) + "@firma.de",
                            static_cast<std::uint8_t>(n % 8), n % 3 == 0 ? -1 : n});
    auto aufzeichnung = std::make_shared<Aufzeichnung>(datei);
    zt::platform::setCurrentRegistry(aufzeichnung);
    ASSERT_TRUE(speichereEinstellungen(w));

    EXPECT_EQ(aufzeichnung->batches, 1);
    EXPECT_EQ(aufzeichnung->ausserhalb, 0);
    // The rules in their numbers' order, each as name, text, condition and
    // target, then the four values of each rule above the new count.
    const auto& log = aufzeichnung->log;
    // The rule entries fill the end of the log, four for each of the 10002 numbers. So the first
    // lies 40008 entries before the end and follows video's last short key, MoveToTrash.
    const std::size_t ersteRegel = log.size() - 4 * static_cast<std::size_t>(kRegeln + 2);
    ASSERT_EQ(log[ersteRegel - 1], "video\\MoveToTrash");
    for (int n = 1; n <= kRegeln + 2; ++n) {
        const std::string nr = std::to_string(n);
        // Numbers above 10000 are deletions and the rest are writes, each group in Name, Text,
        // Condition, Dest order. Deletions of Condition and Dest are logged even though the old
        // rules never had them.
        const std::string vorn = n > kRegeln ? "-rules\\" : "rules\\";
        const std::size_t i = ersteRegel + 4 * static_cast<std::size_t>(n - 1);
        ASSERT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(i),
                                           log.begin() + static_cast<std::ptrdiff_t>(i + 4)),
                  (std::vector<std::string>{vorn + "Name" + nr, vorn + "Text" + nr, vorn + "Condition" + nr,
                                            vorn + "Dest" + nr}));
    }

    // Both programs read the saved list back from the file.
    zt::platform::setCurrentRegistry(zt::platform::fileRegistry());
    TEinstellungen zurueck = ladeEinstellungen();
    EXPECT_EQ(zurueck.regeln, w.regeln);
    zt::common::Regeln.clear();
    zt::common::leseRegeln();
    ASSERT_EQ(zt::common::Regeln.size(), static_cast<std::size_t>(kRegeln));
    EXPECT_EQ(zt::common::Regeln.back().Text, w.regeln.back().Text);
    zt::common::Regeln.clear();
}

TEST_F(SettingsStore, ShortKeysKeepTheirLastSixValuesAndTakeTheEmailRecordWithSameValues) {
    // rec(900) gives CcID 908, BccID 909 and the three flags off, matching the values stored
    // below; stdMethod is set to the stored 5 afterwards.
    TExportRec frueher = rec(900);
    // Stores the last six values in each short key; the save must leave them as they are.
    for (std::string key : {"fax", "sarvomail", "sms", "voice", "video"}) {
        put(key, "stdMethod", dword(5));
        put(key, "CcID", dword(908));
        put(key, "BccID", dword(909));
        put(key, "withStamp", sz("0"));
        put(key, "HTML", sz("0"));
        put(key, "addMemo", sz("0"));
    }
    frueher.stdMethod = 5;
    TEinstellungen w = beispiel();
    w.allgemein.sameValues = true;
    ASSERT_TRUE(speichereEinstellungen(w));
    // With sameValues on, each short key takes the nine e-mail values and keeps its own last six.
    for (std::size_t i = Fax; i < TypAnzahl; ++i)
        EXPECT_EQ(zt::common::leseTyp(zt::common::TypSchluessel[i]), kurz(w.typen[Email], frueher))
            << zt::common::TypSchluessel[i];
    // outbox is a full key and keeps its own record whatever sameValues says.
    EXPECT_EQ(zt::common::leseTyp("outbox"), w.typen[Outbox]);
}

TEST_F(SettingsStore, SaveRemovesTheRulesOfALongerListUpToTheFirstGap) {
    // Rules 1 to 5, then rule 7 past a gap at 6.
    for (int n = 1; n <= 5; ++n) putRule(n, "alt" + std::to_string(n), "x", 1, 1);
    putRule(7, "hinter der Lücke"_w, "x", 1, 1);
    ASSERT_TRUE(speichereEinstellungen(beispiel()));

    auto r = reg->openKey(Produkt + "rules", false);
    // Saving three rules deletes rules 4 and 5 and stops at the gap, so rule 7 stays.
    for (int n = 4; n <= 5; ++n)
        for (std::string name : {"Name", "Text", "Condition", "Dest"})
            EXPECT_FALSE(r->valueExists(name + std::to_string(n))) << name << n;
    EXPECT_EQ(r->readValue("Name1"), sz("Chef"));
    EXPECT_EQ(r->readValue("Name3"), sz("Grüße"_w));
    // Every reader stops at the gap at number 6 as well.
    EXPECT_TRUE(r->valueExists("Name7"));
    // The load returns only the three saved rules.
    EXPECT_EQ(ladeEinstellungen().regeln, beispiel().regeln);
}

TEST_F(SettingsStore, SaveOverAGapRemovesNothingAboveIt) {
    // A gap at 4: the save writes rules 1 to 3 and, finding no rule 4, leaves rule 5 untouched.
    for (int n : {1, 2, 3, 5}) putRule(n, "alt" + std::to_string(n), "x", 1, 1);
    TEinstellungen w = beispiel();
    ASSERT_EQ(w.regeln.size(), 3u);
    ASSERT_TRUE(speichereEinstellungen(w));
    EXPECT_TRUE(has("rules", "Name5"));
    EXPECT_TRUE(has("rules", "Dest5"));
    EXPECT_EQ(ladeEinstellungen().regeln, w.regeln);
}

TEST_F(SettingsStore, InvalidRulesArePassedOverAndTheNextSaveRenumbers) {
    struct Fall {
        const char* what;
        void (*verderbe)(SettingsStore&);
    };
    // Each case spoils rule 2 in one way: a condition of 8 or more, 0xFFFFFFFF or text, a target
    // of -2 or text, an empty or numeric name, or an empty or missing text. A missing condition
    // also drops the rule here, where the INI import would give 7.
    const Fall faelle[] = {
        {"condition 8", [](SettingsStore& t) { t.put("rules", "Condition2", dword(8)); }},
        {"condition 9", [](SettingsStore& t) { t.put("rules", "Condition2", dword(9)); }},
        {"condition 256 does not wrap to 0", [](SettingsStore& t) { t.put("rules", "Condition2", dword(256)); }},
        {"condition 300", [](SettingsStore& t) { t.put("rules", "Condition2", dword(300)); }},
        {"condition -1", [](SettingsStore& t) { t.put("rules", "Condition2", dword(0xFFFFFFFF)); }},
        {"condition as text", [](SettingsStore& t) { t.put("rules", "Condition2", sz("1")); }},
        {"dest -2", [](SettingsStore& t) { t.put("rules", "Dest2", dword(static_cast<std::uint32_t>(-2))); }},
        {"dest as text", [](SettingsStore& t) { t.put("rules", "Dest2", sz("5")); }},
        {"empty name", [](SettingsStore& t) { t.put("rules", "Name2", sz("")); }},
        {"name as REG_DWORD", [](SettingsStore& t) { t.put("rules", "Name2", dword(1)); }},
        {"empty text", [](SettingsStore& t) { t.put("rules", "Text2", sz("")); }},
        {"no text", [](SettingsStore& t) { t.reg->openKey(Produkt + "rules", true)->deleteValue("Text2"); }},
        {"no condition", [](SettingsStore& t) { t.reg->openKey(Produkt + "rules", true)->deleteValue("Condition2"); }},
    };
    for (const Fall& f : faelle) {
        SetUp();
        // Rule 3 follows the spoiled rule 2, so the load must skip rule 2 and still read on.
        putRule(1, "eins", "a", 0, 10);
        putRule(2, "zwei", "b", 1, 20);
        putRule(3, "drei", "c", 7, -1);
        f.verderbe(*this);

        TEinstellungen w = ladeEinstellungen();
        const std::vector<TRegel> erwartet = {{"eins", "a", 0, 10}, {"drei", "c", 7, -1}};
        EXPECT_EQ(w.regeln, erwartet) << f.what;

        // Saving the two loaded rules numbers them 1 and 2, so "drei" moves to number 2 and rule
        // 3's values are deleted.
        ASSERT_TRUE(speichereEinstellungen(w)) << f.what;
        EXPECT_FALSE(has("rules", "Name3")) << f.what;
        EXPECT_FALSE(has("rules", "Condition3")) << f.what;
        EXPECT_EQ(ladeEinstellungen().regeln, erwartet) << f.what;
    }
}

TEST_F(SettingsStore, ANewRuleWithoutTargetIsWrittenButNotReadBack) {
    TRegel neu;
    // initRegel makes a rule with target -2, which the readers refuse.
    initRegel(neu);
    EXPECT_EQ(neu, (TRegel{"neue Regel", "", 0, -2}));
    neu.Text = "irgendwas";
    TEinstellungen w;
    w.regeln = {neu, {"gut", "x", 3, 0}};
    ASSERT_TRUE(speichereEinstellungen(w));
    auto r = reg->openKey(Produkt + "rules", false);
    // The save still writes the -2 target as its 32-bit pattern; the load then drops that rule and
    // keeps only "gut".
    EXPECT_EQ(r->readValue("Dest1"), dword(static_cast<std::uint32_t>(-2)));
    EXPECT_EQ(ladeEinstellungen().regeln, (std::vector<TRegel>{{"gut", "x", 3, 0}}));
}

TEST_F(SettingsStore, FailedGeneralValuesStopTheChainButRulesAreStillWritten) {
    putRule(1, "alt1", "x", 1, 1);
    putRule(2, "alt2", "x", 1, 1);
    putRule(3, "alt3", "x", 1, 1);
    putRule(4, "alt4", "x", 1, 1);
    // Writes to the exchange key fail; the root values come before it in the save order.
    useFaults({.failOpen = {}, .failRead = {}, .failWrite = {Produkt + "exchange"}});

    TEinstellungen w = beispiel();
    EXPECT_FALSE(speichereEinstellungen(w));

    // What came before the failure stays; no per-type key was written.
    EXPECT_EQ(reg->openKey(Produkt, false)->readValue("TimerInt"), dword(600000));
    EXPECT_FALSE(has("exchange", "Source"));
    EXPECT_FALSE(has("structure", "useRules"));
    for (std::string key : {"outbox", "email", "fax", "video"}) EXPECT_FALSE(has(key, "stdDest")) << key;
    zt::platform::setCurrentRegistry(reg);
    // The rules still go out, and rule 4 of the old list is removed.
    EXPECT_EQ(ladeEinstellungen().regeln, w.regeln);
    EXPECT_FALSE(has("rules", "Name4"));
}

TEST_F(SettingsStore, AFailingTypeKeyStopsTheKeysAfterIt) {
    // fax is the first short type. Failing it stops fax through video, but outbox and email were
    // written before it and the rules after it.
    useFaults({.failOpen = {}, .failRead = {}, .failWrite = {Produkt + "fax"}});
    TEinstellungen w = beispiel();
    EXPECT_FALSE(speichereEinstellungen(w));
    zt::platform::setCurrentRegistry(reg);
    EXPECT_EQ(zt::common::leseTyp("outbox"), w.typen[Outbox]);
    EXPECT_EQ(zt::common::leseTyp("email"), w.typen[Email]);
    for (std::string key : {"fax", "sarvomail", "sms", "voice", "video"}) EXPECT_FALSE(has(key, "stdDest")) << key;
    EXPECT_EQ(ladeEinstellungen().regeln, w.regeln);
}

TEST_F(SettingsStore, UnwritableRulesFailTheSaveAfterEveryRuleWasTried) {
    useFaults({.failOpen = {}, .failRead = {}, .failWrite = {Produkt + "rules"}});
    // Every rule write fails, so the save returns false, yet every type was written; video's last
    // six values are defaults because the tree started empty.
    EXPECT_FALSE(speichereEinstellungen(beispiel()));
    zt::platform::setCurrentRegistry(reg);
    // The chain itself ran to its end.
    EXPECT_EQ(zt::common::leseTyp("video"), kurz(beispiel().typen[Video]));
    EXPECT_FALSE(has("rules", "Name1"));
}

TEST_F(SettingsStore, AKeyThatCannotBeOpenedKeepsItsDefaultsAndAReadFailureLeaves) {
    // Status 2 under exchange, whose opening will fail, and TimerInt 5 at the root.
    put("exchange", "Status", dword(2));
    put("", "TimerInt", dword(5));
    useFaults({.failOpen = {Produkt + "exchange"}, .failRead = {}, .failWrite = {}});
    TAllgemeinWerte w = leseAllgemein();
    // The key that cannot be opened keeps its default Status 1, while the root is still read.
    EXPECT_EQ(w.Status, 1);
    EXPECT_EQ(w.TimerInt, 5);

    putRule(1, "eins", "a", 0, 10);
    putRule(2, "zwei", "b", 1, 20);
    // Reading rule 2's target throws RegistryError, and rule 1, read before the failure, stays in
    // regeln.
    useFaults({.failOpen = {}, .failRead = {{Produkt + "rules", "Dest2"}}, .failWrite = {}});
    std::vector<TRegel> regeln;
    EXPECT_THROW(leseRegeln(regeln), zt::platform::RegistryError);
    EXPECT_EQ(regeln, (std::vector<TRegel>{{"eins", "a", 0, 10}}));
}

}  // namespace
