#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Runs the probe, which sits beside a link to the application's outside modules, with
// OVIK_SIMULATED_COOLED set as given (unset for nullopt), and returns what it printed.
std::string camerasFoundWith(const std::optional<std::string>& setting)
{
    const char* variable = "OVIK_SIMULATED_COOLED";
    if (setting)
        setenv(variable, setting->c_str(), 1);
    else
        unsetenv(variable);
    std::string output;
    if (FILE* probe = popen(COOLED_PROBE_PATH " 2>/dev/null", "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, probe) != nullptr) output += buffer;
        EXPECT_EQ(pclose(probe), 0);
    } else {
        ADD_FAILURE() << "cannot run " << COOLED_PROBE_PATH;
    }
    unsetenv(variable);
    return output;
}

TEST(CooledOutsideModule, PlugsTheCamerasTheSettingListsIntoTheApplication)
{
    EXPECT_EQ(camerasFoundWith(std::nullopt), "cooled-10110-0\ncooled-40500-0\ncooled-20100-0\n")
        << "by default a colour camera on each USB transport and a monochrome one";
    EXPECT_EQ(camerasFoundWith("40100:0,3;31200:1"), "cooled-40100-0\ncooled-40100-3\ncooled-31200-1\n");
    EXPECT_EQ(camerasFoundWith(""), "");
    EXPECT_EQ(camerasFoundWith("nonsense;40100:9;12345:0"), "");
}

}  // namespace
