/*
 * Checks which folder the state root resolves to under different environments, and that asking for
 * a folder below it creates that folder.
 */
#include <platform/StateRoot.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "ScopedEnvironment.h"

TEST(StateRoot, FollowsTheVariableAndFallsBackToTheUsersDataFolder)
{
    const std::string testRoot = platform::stateRoot();
    // The state variable wins over XDG_DATA_HOME, which wins over HOME. In the third row the empty
    // variable counts as unset and the relative data folder is passed over, so HOME decides.
    const struct {
        std::optional<std::string> stateRoot;
        std::optional<std::string> dataHome;
        std::string expected;
    } cases[] = {
        {testRoot + "/moved", "/data", testRoot + "/moved"},
        {std::nullopt, "/data", "/data/ovik"},
        {std::string(), "relative", "/home/tester/.local/share/ovik"},
        {std::nullopt, std::nullopt, "/home/tester/.local/share/ovik"},
    };
    ScopedEnvironment home("HOME", "/home/tester");
    for (const auto& c : cases) {
        // Both objects end with each round, so no row's settings reach the next.
        ScopedEnvironment root(platform::kStateRootVariable, c.stateRoot);
        ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(platform::stateRoot(), c.expected);
    }
    EXPECT_EQ(platform::stateRoot(), testRoot);
}

TEST(StateRoot, FoldersAreCreatedUnderTheRoot)
{
    const std::string root = platform::stateRoot();
    EXPECT_EQ(platform::systemDirectory(), root + "/Windows/System32");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/Windows/System32"));
    EXPECT_EQ(platform::windowsDirectory(), root + "/Windows");
    EXPECT_EQ(platform::stateFolder("a/b"), root + "/a/b");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/a/b"));
}
