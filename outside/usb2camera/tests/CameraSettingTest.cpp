/*
 * Checks how a setting string becomes a set of plugged cameras, and how device words map to
 * models. A setting lists entries separated by semicolons, each a device word, a colon and
 * comma-separated indexes. One parser serves the 2012 cameras and another the 2010 ones, and both
 * can be given the same string. The returned objects own the cameras, so destroying them must also
 * empty the device registry.
 */
#include <outside/usb2/SimulatedCamera.h>
#include <outside/usb2/SimulatedCamera2010.h>

#include <gtest/gtest.h>

#include <cctype>

#include <platform/usb/DeviceRegistry.h>

namespace outside::usb2 {
namespace {

std::vector<std::string> namesOf(const std::vector<std::unique_ptr<SimulatedCamera>>& cameras)
{
    std::vector<std::string> names;
    for (const auto& camera : cameras) names.push_back(camera->deviceName());
    return names;
}

TEST(CameraSetting, PlugsTheListedCamerasAndSkipsWhatItCannotRead)
{
    // Unreadable parts are dropped one by one, not the whole entry: "quarvel:0,,12,1" loses the
    // empty index and 12 but keeps 0 and 1. Index 7 is accepted and 8 is not. Names use the
    // model's own spelling, so "PELLIT:2" becomes pellit-2.
    const struct {
        const char* setting;
        std::vector<std::string> plugged;
    } cases[] = {
        {"quarvel:0,3;dennor:1", {"quarvel-0", "quarvel-3", "dennor-1"}},
        {"PELLIT:2;quesso:0;tarvo:7", {"pellit-2", "quesso-0", "tarvo-7"}},
        {"", {}},
        {";;", {}},
        {"bogus:0;quarvel:8;quarvel:x;quarvel:-1;pellit;dennor:", {}},
        {"quarvel:0,,12,1", {"quarvel-0", "quarvel-1"}},
    };
    for (const auto& c : cases) {
        const auto cameras = plugCamerasFromSetting(c.setting);
        EXPECT_EQ(namesOf(cameras), c.plugged) << c.setting;
        for (const auto& camera : cameras) {
            EXPECT_TRUE(camera->isPlugged()) << camera->deviceName();
            EXPECT_NE(platform::usb::DeviceRegistry::instance().find(camera->deviceName()), nullptr);
        }
    }
    // The cameras of each case went out of scope at the end of its pass, so a name left here means
    // a destructor did not unplug.
    EXPECT_TRUE(platform::usb::DeviceRegistry::instance().names().empty()) << "destroyed cameras must be unplugged";
}

TEST(CameraSetting, PlugsTheListed2010CamerasBesideThe2012Ones)
{
    // Each parser passes over the other's words. The 2010 cameras take indexes 0 and 1 but not 2,
    // and come out in the order listed, so "1,0" gives Ombrel-1 first.
    const struct {
        const char* setting;
        std::vector<std::string> plugged2012;
        std::vector<std::string> plugged2010;
    } cases[] = {
        {"sorbax:0;quarvel:1;OMBREL:1,0", {"quarvel-1"}, {"Sorbax-0", "Ombrel-1", "Ombrel-0"}},
        {"sorbax:2;sorbax:x;sorbax", {}, {}},
    };
    for (const auto& c : cases) {
        const auto cameras = plugCamerasFromSetting(c.setting);
        const auto cameras2010 = plug2010CamerasFromSetting(c.setting);
        EXPECT_EQ(namesOf(cameras), c.plugged2012) << c.setting;
        std::vector<std::string> names2010;
        for (const auto& camera : cameras2010) {
            names2010.push_back(camera->deviceName());
            EXPECT_NE(platform::usb::DeviceRegistry::instance().find(camera->deviceName()), nullptr);
        }
        EXPECT_EQ(names2010, c.plugged2010) << c.setting;
    }
}

TEST(CameraSetting, DeviceWordsNameTheModels)
{
    for (const ModelFirmware* model : kModels) {
        std::string word = model->deviceWord;
        // A changed first letter shows that the lookup ignores case.
        word[0] = static_cast<char>(std::toupper(word[0]));
        const ModelFirmware* found = modelByDeviceWord(word);
        ASSERT_NE(found, nullptr) << word;
        EXPECT_STREQ(found->deviceWord, model->deviceWord);
        EXPECT_EQ(found->chipId, model->chipId);
    }
    EXPECT_EQ(modelByDeviceWord("sorbax"), nullptr);
}

}  // namespace
}  // namespace outside::usb2
