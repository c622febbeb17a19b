#include <gtest/gtest.h>

#include "Usb2Model.h"

using CameraDevice::findUsb2Model;

namespace {

struct ModelCase {
    const char* plugin;
    const char* word;
    int roiIndex;
    int captureCount;
    bool superSpeed;
};

TEST(Usb2Model, EachPluginHasItsModelData)
{
    const ModelCase cases[] = {
        {"QuessoDevice", "QUESSA", 4, 4, true}, {"FerrioDevice", "FERROW", 5, 4, true},
        {"LumboDevice", "LUMBRA", 5, 5, true},  {"OstivoDevice", "OSTIVA", 5, 5, true},
        {"TarvoDevice", "TARVEL", 3, 3, false}, {"ZathDevice", "ZATHEN", -1, 3, true},
        {"OmbrDevice", "OMBREL", -1, 1, false},
    };
    for (const ModelCase& c : cases) {
        const auto* model = findUsb2Model(QString::fromLatin1(c.plugin));
        ASSERT_NE(model, nullptr) << c.plugin;
        EXPECT_EQ(model->deviceTypeWord, QLatin1String(c.word));
        EXPECT_EQ(model->libraryFile, QString::fromLatin1(c.plugin).replace("Device", "DeviceSDK.dll"));
        EXPECT_EQ(model->roiIndex(), c.roiIndex) << c.plugin;
        EXPECT_EQ(model->captureResolutionCount, c.captureCount) << c.plugin;
        EXPECT_EQ(model->hasSuperSpeed, c.superSpeed) << c.plugin;
    }
    EXPECT_EQ(findUsb2Model("KorrinDevice"), nullptr);
    EXPECT_EQ(findUsb2Model("ZathDevice")->largestFrame(), QSize(2560, 1944));
    EXPECT_EQ(findUsb2Model("ZathDevice")->resolutions.at(2), QSize(1280, 980));
}

}  // namespace
