/*
 * Checks how environment variables reach the program. get() turns the UTF-8 value into
 * Windows-1252 text, and the CJK character and the stray byte both become '?'. localPath() hands
 * the same bytes back unchanged as a path. fixedEnvironment builds the same kind of object from a
 * list, where a nullptr value means unset. setCurrentEnvironment swaps what currentEnvironment()
 * returns.
 */
#include "zettory/platform/env.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "zettory/platform/text.h"

using namespace zt::platform;
using namespace zt::text::literals;

namespace {

TEST(Environment, ValuesArriveAsWindows1252AndPathsByteForByte) {
    ::setenv("ZT_ENV_TEST", "Gr\u00FC\u00DFe \u20AC", 1);
    ::setenv("ZT_ENV_FOREIGN", "/tmp/\u4E2D/x", 1);
    ::setenv("ZT_ENV_BROKEN", "a\xFF" "b", 1);
    ::setenv("ZT_ENV_EMPTY", "", 1);
    ::unsetenv("ZT_ENV_UNSET");
    auto env = processEnvironment();
    EXPECT_EQ(env->get("ZT_ENV_TEST"), "Grüße €"_w);
    EXPECT_EQ(env->get("ZT_ENV_FOREIGN"), "/tmp/?/x");
    EXPECT_EQ(env->get("ZT_ENV_BROKEN"), "a?b");
    // An empty value is present and distinct from an unset one, which gives nullopt.
    EXPECT_EQ(env->get("ZT_ENV_EMPTY"), "");
    EXPECT_EQ(env->get("ZT_ENV_UNSET"), std::nullopt);
    EXPECT_EQ(env->localPath("ZT_ENV_FOREIGN"), std::filesystem::path("/tmp/\u4E2D/x"));
    // The raw byte that get replaced with '?' survives localPath unchanged.
    EXPECT_EQ(env->localPath("ZT_ENV_BROKEN")->string(), "a\xFF" "b");
    EXPECT_EQ(env->localPath("ZT_ENV_UNSET"), std::nullopt);
}

TEST(Environment, FixedValuesAreConvertedTheSameWay) {
    auto env = fixedEnvironment({{"HOME", "/home/j\u00FCrgen"}, {"EMPTY", ""}, {"UNSET", nullptr}});
    EXPECT_EQ(env->get("HOME"), "/home/jürgen"_w);
    // localPath of a fixed value gives the original UTF-8 bytes, just as it does for the process
    // environment.
    EXPECT_EQ(env->localPath("HOME"), std::filesystem::path("/home/j\u00FCrgen"));
    EXPECT_EQ(env->get("EMPTY"), "");
    EXPECT_EQ(env->get("PATH"), std::nullopt);
    EXPECT_EQ(env->get("UNSET"), std::nullopt);
}

TEST(Environment, TheCurrentOneCanBeReplaced) {
    auto fixed = fixedEnvironment({{"A", "1"}});
    setCurrentEnvironment(fixed);
    EXPECT_EQ(currentEnvironment(), fixed);
    setCurrentEnvironment(nullptr);
    ::setenv("ZT_ENV_TEST", "2", 1);
    // After setCurrentEnvironment(nullptr) the live process environment is read again, so a setenv
    // made afterwards is visible.
    EXPECT_EQ(currentEnvironment()->get("ZT_ENV_TEST"), "2");
}

}  // namespace
