/*
 * Checks the free-space query on real folders and with a replacement function, where a missing
 * answer is an empty optional rather than zero.
 */
#include <platform/DiskSpace.h>
#include <platform/StateRoot.h>

#include <gtest/gtest.h>

TEST(DiskSpace, RealQueryAnswersForAFolderAndNothingForAMissingOne)
{
    const std::optional<uint64_t> free = platform::freeDiskBytes(platform::stateRoot());
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
    EXPECT_FALSE(platform::freeDiskBytes(platform::stateRoot() + "/no/such/folder").has_value());
    EXPECT_FALSE(platform::freeDiskBytes("").has_value());
}

TEST(DiskSpace, ReplacedQueryIsUsedUntilRestored)
{
    std::string asked;
    // The function refers to a local variable, so it must be removed before this test returns.
    platform::setFreeDiskFunction([&asked](const std::string& path) -> std::optional<uint64_t> {
        asked = path;
        return 200u << 20;
    });
    EXPECT_EQ(platform::freeDiskBytes("/records"), std::optional<uint64_t>(200u << 20));
    EXPECT_EQ(asked, "/records");
    // An empty function brings the real query back.
    platform::setFreeDiskFunction({});
    EXPECT_FALSE(platform::freeDiskBytes("/no/such/folder").has_value());
}
