/*
 * Checks the wrapper that faultyRegistry puts around a memory registry, which SetUp seeds with one
 * key holding a string and an integer. The wrapper takes three lists: key paths whose open fails,
 * key-and-value pairs whose data read fails, and key paths whose writes fail. Each test checks
 * that only those operations throw RegistryError. Every other call passes through to the inner
 * registry.
 */
#include <gtest/gtest.h>

#include "zettory/platform/registry.h"

using namespace zt::platform;

namespace {

const std::string kRules = "Software\\Kelvorn\\zettory\\rules";

class FaultyRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        auto key = inner->openKey(kRules, true);
        key->writeString("Text1", "Rechnung");
        key->writeInteger("Dest1", 5);
    }
    std::shared_ptr<Registry> inner = memoryRegistry();
};

TEST_F(FaultyRegistry, AKeyThatCannotBeOpened) {
    // The fault path differs from kRules in letter case and ends in a separator, yet both opens
    // fail, so matching folds ASCII case and ignores that separator; keyExists is not refused.
    auto registry = faultyRegistry(inner, {.failOpen = {"software\\kelvorn\\ZETTORY\\rules\\"}});
    EXPECT_THROW(registry->openKey(kRules, true), RegistryError);
    EXPECT_THROW(registry->openKey(kRules, false), RegistryError);
    EXPECT_NE(registry->openKey("Software\\Kelvorn\\zettory", false), nullptr);
    EXPECT_TRUE(registry->keyExists(kRules));
}

TEST_F(FaultyRegistry, AValueWhoseDataCannotBeFetched) {
    auto registry = faultyRegistry(inner, {.failRead = {{kRules, "DEST1"}}});
    auto key = registry->openKey(kRules, false);
    EXPECT_TRUE(key->valueExists("Dest1"));
    EXPECT_EQ(key->valueType("Dest1"), RegType::Dword);
    EXPECT_THROW(key->readValue("Dest1"), RegistryError);
    EXPECT_THROW(key->readInteger("Dest1"), RegistryError);
    EXPECT_EQ(key->readString("Text1"), "Rechnung");
}

TEST_F(FaultyRegistry, AKeyThatCannotBeWritten) {
    auto registry = faultyRegistry(inner, {.failWrite = {kRules, "Software\\Kelvorn\\zettory\\fax"}});
    auto key = registry->openKey(kRules, true);  // it exists: opening writes nothing
    EXPECT_EQ(key->readInteger("Dest1"), 5);
    EXPECT_THROW(key->writeInteger("Dest1", 6), RegistryError);
    EXPECT_THROW(key->deleteValue("Text1"), RegistryError);
    EXPECT_THROW(registry->deleteKey(kRules), RegistryError);
    EXPECT_THROW(registry->openKey("Software\\Kelvorn\\zettory\\fax", true), RegistryError);
    // Refused writes leave the inner registry untouched, while keys outside the list still write
    // through to it.
    EXPECT_EQ(inner->openKey(kRules, false)->readInteger("Dest1"), 5);
    EXPECT_FALSE(inner->keyExists("Software\\Kelvorn\\zettory\\fax"));
    registry->openKey("Software\\Kelvorn\\zettory\\email", true)->writeInteger("Mask", 1);
    EXPECT_EQ(inner->openKey("Software\\Kelvorn\\zettory\\email", false)->readInteger("Mask"), 1);
}

}  // namespace
