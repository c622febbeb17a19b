#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Runs the probe, which sits beside a link to the application's outside modules, with
// OVIK_SIMULATED_USB2 set as given (unset for nullopt), and returns what it printed.
std::string devicesFoundWith(const std::optional<std::string>& setting)
{
    const char* variable = "OVIK_SIMULATED_USB2";
    if (setting) {
        setenv(variable, setting->c_str(), 1);
    } else {
        unsetenv(variable);
    }
    std::string output;
    if (FILE* probe = popen(USB2_PROBE_PATH, "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, probe) != nullptr) output += buffer;
        EXPECT_EQ(pclose(probe), 0);
    } else {
        ADD_FAILURE() << "cannot run " << USB2_PROBE_PATH;
    }
    unsetenv(variable);
    return output;
}

TEST(OutsideModule, PlugsTheCamerasTheSettingListsIntoTheApplication)
{
    EXPECT_EQ(devicesFoundWith(std::nullopt), "quarvel-0\ndennor-0\npellit-0\nquesso-0\ntarvo-0\nSorbax-0\nOmbrel-0\n")
        << "by default one camera of each model";
    EXPECT_EQ(devicesFoundWith("quarvel:0,3;pellit:1"), "quarvel-0\nquarvel-3\npellit-1\n");
    EXPECT_EQ(devicesFoundWith("sorbax:1;ombrel:0,1;quesso:2"), "quesso-2\nSorbax-1\nOmbrel-0\nOmbrel-1\n");
    EXPECT_EQ(devicesFoundWith(""), "");
    EXPECT_EQ(devicesFoundWith("nonsense;quarvel:9"), "");
}

}  // namespace
