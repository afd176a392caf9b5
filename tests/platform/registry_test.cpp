// What every registry backend must do alike: run against the memory and the
// file backend.
#include "zettory/platform/registry.h"

#include <functional>
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

#include "zettory/platform/text.h"
#include "zettory/test/scratch.h"

using namespace zt::platform;
using namespace zt::text::literals;

namespace {

// One backend for the shared tests: name labels the test instances, and make builds a fresh
// registry for each test.
struct Backend {
    const char* name;
    std::function<std::shared_ptr<Registry>()> make;
};

// Lets GoogleTest print a Backend parameter by its name in failure messages.
void PrintTo(const Backend& backend, std::ostream* os) { *os << backend.name; }

class RegistryBackends : public zt::test::Scratch, public ::testing::WithParamInterface<Backend> {
protected:
    // Scratch::SetUp runs before make(), so each backend is built after the scratch setup.
    void SetUp() override {
        Scratch::SetUp();
        registry = GetParam().make();
    }
    std::shared_ptr<Registry> registry;
};

// The path ends in a separator. Tests append child names to it and also open it alone, so a
// trailing separator must be accepted.
const std::string kProduct = "Software\\Kelvorn\\zettory\\";

// Builds a Dword value with every other field left at its default, for comparing whole RegValues.
RegValue dword(std::uint32_t n) {
    RegValue v;
    v.type = RegType::Dword;
    v.dword = n;
    return v;
}

// A lookup must bring neither the key nor any of its ancestors into being.
TEST_P(RegistryBackends, OpeningWithoutCreationFindsNothingAndCreatesNothing) {
    EXPECT_EQ(registry->openKey(kProduct + "exchange", false), nullptr);
    EXPECT_FALSE(registry->keyExists(kProduct + "exchange"));
    EXPECT_FALSE(registry->keyExists("Software"));
}

// Creating a deep key makes each missing ancestor, and a parent lists only its direct child.
TEST_P(RegistryBackends, OpeningWithCreationMakesTheKeyAndItsParentsEmpty) {
    auto key = registry->openKey(kProduct + "exchange", true);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->valueNames().empty());
    EXPECT_TRUE(key->subKeyNames().empty());
    EXPECT_TRUE(registry->keyExists(kProduct));
    EXPECT_TRUE(registry->keyExists("Software\\Kelvorn"));
    auto product = registry->openKey(kProduct, false);
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->subKeyNames(), std::vector<std::string>{"exchange"});
}

// Lookups fold ASCII case, but stored names keep the spelling first written. An opened key's
// path() reports the spelling used to open it, without the trailing separator.
TEST_P(RegistryBackends, NamesIgnoreAsciiCaseAndKeepTheirFirstSpelling) {
    registry->openKey("Software\\Kelvorn\\Zettory", true)->writeString("useOutbox", "1");
    auto key = registry->openKey("SOFTWARE\\kelvorn\\ZETTORY\\", false);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->path(), "SOFTWARE\\kelvorn\\ZETTORY");
    EXPECT_EQ(key->readString("USEOUTBOX"), "1");
    // Writing under another spelling overwrites the existing value and keeps the name useOutbox.
    key->writeString("UseOutBox", "0");
    auto again = registry->openKey("software\\kelvorn\\zettory", false);
    EXPECT_EQ(again->valueNames(), std::vector<std::string>{"useOutbox"});
    EXPECT_EQ(again->readString("useoutbox"), "0");
    EXPECT_EQ(registry->openKey("Software\\Kelvorn", false)->subKeyNames(), std::vector<std::string>{"Zettory"});
    // Only ASCII letters fold: the German letters are names of their own.
    key->writeString("Größe"_w, "a");
    // Größe, GRÖSSE and grÖße differ outside the ASCII letters, so neither of the last two finds
    // the first.
    EXPECT_FALSE(registry->openKey("Software\\Kelvorn\\Zettory", false)->valueExists("GRÖSSE"_w));
    EXPECT_FALSE(registry->openKey("Software\\Kelvorn\\Zettory", false)->valueExists("grÖße"_w));
}

TEST_P(RegistryBackends, ValuesKeepTheirType) {
    auto key = registry->openKey(kProduct + "rules", true);
    RegValue expand{RegType::ExpandString, "%TEMP%\\x", 0, {}};
    RegValue binary{RegType::Other, {}, 0, std::string("\x00\x01\xFF", 3)};
    // An Other value carries raw bytes plus the type number 7 given after them, and the comparison
    // below needs both back.
    RegValue multi{RegType::Other, {}, 0, std::string("a\0b\0\0", 5), 7};
    key->writeString("Text1", "Rechnung");
    // -1 is stored as the Dword 0xFFFFFFFF, and readInteger turns it back into -1.
    key->writeInteger("Dest1", -1);
    key->writeValue("Path", expand);
    key->writeValue("Blob", binary);
    key->writeValue("List", multi);
    // The empty name is a value of its own and is stored like any other name.
    key->writeValue("", dword(7));

    auto back = registry->openKey(kProduct + "rules", false);
    EXPECT_EQ(back->valueType("Text1"), RegType::String);
    EXPECT_EQ(back->valueType("Dest1"), RegType::Dword);
    EXPECT_EQ(back->readValue("Dest1")->dword, 0xFFFFFFFFu);
    EXPECT_EQ(back->readInteger("Dest1"), -1);
    EXPECT_EQ(back->readValue("Path"), expand);
    EXPECT_EQ(back->readValue("Blob"), binary);
    EXPECT_EQ(back->readValue("List"), multi);
    EXPECT_EQ(back->readValue(""), dword(7));
    // Missing values give nullopt from the untyped queries, while the typed reads below throw
    // instead.
    EXPECT_EQ(back->valueType("Missing"), std::nullopt);
    EXPECT_EQ(back->readValue("Missing"), std::nullopt);
}

// readString accepts only String and readInteger only Dword; an ExpandString, a numeric text or a
// missing value all throw RegistryError.
TEST_P(RegistryBackends, TypedReadsRefuseMissingValuesAndOtherTypes) {
    auto key = registry->openKey(kProduct, true);
    key->writeString("TimerInt", "600000");
    key->writeInteger("useWv", 1);
    key->writeValue("Expand", RegValue{RegType::ExpandString, "x", 0, {}});
    EXPECT_THROW(key->readInteger("TimerInt"), RegistryError);
    EXPECT_THROW(key->readString("useWv"), RegistryError);
    EXPECT_THROW(key->readString("Expand"), RegistryError);
    EXPECT_THROW(key->readString("Missing"), RegistryError);
    EXPECT_THROW(key->readInteger("Missing"), RegistryError);
}

// A key keeps what it read when opened; its own writes show through it, but another key's writes
// show only through a new open.
TEST_P(RegistryBackends, AnOpenKeyReadsItsSnapshotAndANewOpenSeesLaterWrites) {
    auto writer = registry->openKey(kProduct + "email", true);
    auto reader = registry->openKey(kProduct + "email", false);
    writer->writeInteger("Mask", 4);
    EXPECT_EQ(writer->readInteger("Mask"), 4);  // a key sees its own writes
    EXPECT_FALSE(reader->valueExists("Mask"));
    EXPECT_EQ(registry->openKey(kProduct + "email", false)->readInteger("Mask"), 4);
}

TEST_P(RegistryBackends, DeletingValuesAndKeys) {
    auto rules = registry->openKey(kProduct + "rules", true);
    rules->writeString("Name1", "a");
    rules->writeString("Name2", "b");
    // deleteValue folds case and reports whether a value was removed: true the first time, then
    // false.
    EXPECT_TRUE(rules->deleteValue("NAME1"));
    EXPECT_FALSE(rules->deleteValue("Name1"));
    EXPECT_FALSE(rules->valueExists("Name1"));
    EXPECT_EQ(registry->openKey(kProduct + "rules", false)->valueNames(), std::vector<std::string>{"Name2"});

    registry->openKey(kProduct + "rules\\deeper", true);
    // deleteKey removes the key together with its subkeys, whatever the case, returns false when
    // nothing is left, and keeps the parent.
    EXPECT_TRUE(registry->deleteKey(kProduct + "RULES"));
    EXPECT_FALSE(registry->keyExists(kProduct + "rules\\deeper"));
    EXPECT_FALSE(registry->deleteKey(kProduct + "rules"));
    EXPECT_TRUE(registry->keyExists(kProduct));
    // A key deleted behind an open key's back cannot be written any more.
    EXPECT_THROW(rules->writeString("Name3", "c"), RegistryError);
    EXPECT_FALSE(registry->keyExists(kProduct + "rules"));
}

TEST_P(RegistryBackends, MalformedPathsAreRefused) {
    // An empty component between separators is refused, and so is an empty path.
    EXPECT_THROW(registry->openKey("Software\\\\Kelvorn", true), RegistryError);
    EXPECT_THROW(registry->deleteKey(""), RegistryError);
    // Keys nest at most 64 deep.
    std::string deep = "k";
    // Builds a path of exactly 64 components; one more is refused, even by keyExists.
    for (int level = 2; level <= 64; ++level) deep += "\\k";
    EXPECT_NE(registry->openKey(deep, true), nullptr);
    EXPECT_THROW(registry->openKey(deep + "\\k", true), RegistryError);
    EXPECT_THROW(registry->keyExists(deep + "\\k"), RegistryError);
}

TEST_P(RegistryBackends, ABatchIsStoredAtItsEndAndSeesItsOwnWrites) {
    registry->openKey(kProduct + "rules", true)->writeString("Name9", "alt");
    // Runs the lookup on another thread through std::async and waits for it, so it reads the
    // stored state while the batch is still open on this thread.
    auto seenElsewhere = [&](const std::string& path, const char* name) {
        // Another thread reads the store, not the batch.
        return std::async(std::launch::async, [&] {
            auto key = registry->openKey(path, false);
            return key && key->valueExists(name);
        }).get();
    };
    registry->batch([&](Registry& inBatch) {
        auto rules = inBatch.openKey(kProduct + "rules", true);
        rules->writeString("Name1", "a");
        rules->writeInteger("Dest1", 4);
        EXPECT_TRUE(rules->deleteValue("Name9"));
        auto email = inBatch.openKey(kProduct + "email", true);
        email->writeInteger("Mask", 2);
        // The batch sees what it wrote, also through the registry itself and
        // through keys opened later.
        EXPECT_EQ(registry->openKey(kProduct + "rules", false)->readInteger("Dest1"), 4);
        EXPECT_FALSE(inBatch.openKey(kProduct + "rules", false)->valueExists("Name9"));
        // Value names keep the order they were written in: Name9 was deleted, then Name1 and Dest1
        // were added in that order.
        EXPECT_EQ(rules->valueNames(), (std::vector<std::string>{"Name1", "Dest1"}));
        // A batch inside is part of this one.
        inBatch.batch([&](Registry& inner) { inner.openKey(kProduct + "fax", true)->writeInteger("Mask", 3); });
        // Nothing from the batch, including the nested one, reaches the store before the outer
        // batch ends.
        EXPECT_FALSE(seenElsewhere(kProduct + "rules", "Name1"));
        EXPECT_TRUE(seenElsewhere(kProduct + "rules", "Name9"));
        EXPECT_FALSE(seenElsewhere(kProduct + "fax", "Mask"));
    });
    auto rules = registry->openKey(kProduct + "rules", false);
    EXPECT_EQ(rules->valueNames(), (std::vector<std::string>{"Name1", "Dest1"}));
    EXPECT_EQ(registry->openKey(kProduct + "email", false)->readInteger("Mask"), 2);
    EXPECT_EQ(registry->openKey(kProduct + "fax", false)->readInteger("Mask"), 3);
}

TEST_P(RegistryBackends, WhatABatchWroteBeforeItFailedStays) {
    // Wraps the backend so that writes to the fax key fail, then lets the batch throw after that
    // fault.
    auto faulty = faultyRegistry(registry, {.failOpen = {}, .failRead = {}, .failWrite = {kProduct + "fax"}});
    EXPECT_THROW(faulty->batch([&](Registry& inBatch) {
        inBatch.openKey(kProduct + "email", true)->writeInteger("Mask", 2);
        // The fault acts inside the batch, at once.
        EXPECT_THROW(inBatch.openKey(kProduct + "fax", true), RegistryError);
        inBatch.openKey(kProduct + "sms", true)->writeInteger("Mask", 5);
        throw std::runtime_error("abgebrochen");
    }), std::runtime_error);
    // The batch's runtime_error reaches the caller unchanged, yet the writes made before and after
    // the fault are stored, with nothing rolled back.
    EXPECT_EQ(registry->openKey(kProduct + "email", false)->readInteger("Mask"), 2);
    EXPECT_EQ(registry->openKey(kProduct + "sms", false)->readInteger("Mask"), 5);
    EXPECT_FALSE(registry->keyExists(kProduct + "fax"));
}

// Writes forty thousand values in one batch, then deletes all but the last three from the front
// under another case.
TEST_P(RegistryBackends, TensOfThousandsOfValuesInOneKey) {
    constexpr int kCount = 40000;
    registry->batch([&](Registry& inBatch) {
        auto key = inBatch.openKey(kProduct + "rules", true);
        for (int n = 1; n <= kCount; ++n) key->writeInteger("Dest" + std::to_string(n), n);
        // Deleting most of them from the front keeps the rest and their order.
        for (int n = 1; n <= kCount - 3; ++n) key->deleteValue("DEST" + std::to_string(n));
    });
    auto key = registry->openKey(kProduct + "rules", false);
    EXPECT_EQ(key->valueNames(),
              (std::vector<std::string>{"Dest39998", "Dest39999", "Dest40000"}));
    EXPECT_EQ(key->readInteger("dest39999"), 39999);
    EXPECT_FALSE(key->valueExists("Dest1"));
}

// The backend names become the instance name suffixes, memory and file.
INSTANTIATE_TEST_SUITE_P(All, RegistryBackends,
                         ::testing::Values(Backend{"memory", [] { return memoryRegistry(); }},
                                           Backend{"file", [] { return fileRegistry(); }}),
                         [](const ::testing::TestParamInfo<Backend>& p) { return std::string(p.param.name); });

// After a reset to nullptr, currentRegistry() returns a registry that is neither null nor the
// memory one set before.
TEST(CurrentRegistry, CanBeReplacedAndFallsBackToTheFile) {
    auto memory = memoryRegistry();
    setCurrentRegistry(memory);
    EXPECT_EQ(currentRegistry(), memory);
    setCurrentRegistry(nullptr);
    EXPECT_NE(currentRegistry(), memory);
    EXPECT_NE(currentRegistry(), nullptr);
}

}  // namespace
