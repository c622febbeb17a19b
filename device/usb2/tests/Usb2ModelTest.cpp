/*
 * Holds the table of USB2 models against the plug-ins the build was told to make, which arrive as
 * one comma-separated macro. The lookup goes from plug-in to model and the size check goes back,
 * so neither list can grow alone. The other tests look only at the table's own numbers and open no
 * camera.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "Usb2Model.h"

using CameraDevice::findUsb2Model;
using CameraDevice::Usb2Model;
using CameraDevice::usb2Models;

namespace {

// The plug-ins the build makes, each picking its model by its own name.
QStringList builtPlugins()
{
    return QString::fromLatin1(OVIK_USB2_PLUGINS).split(QLatin1Char(','));
}

TEST(Usb2Model, EveryBuiltPluginFindsItsModelAndLibrary)
{
    for (const QString& plugin : builtPlugins()) {
        const Usb2Model* model = findUsb2Model(plugin);
        ASSERT_NE(model, nullptr) << plugin.toStdString();
        EXPECT_EQ(model->libraryFile, plugin + QStringLiteral("SDK.dll")) << "the loader looks for this file";
    }
    // Each plug-in has found a model by now, so with distinct names a larger table means a
    // leftover entry.
    EXPECT_EQ(usb2Models().size(), builtPlugins().size()) << "a model that no plug-in serves";
    EXPECT_EQ(findUsb2Model(QStringLiteral("KorrinDevice")), nullptr);
}

TEST(Usb2Model, ListsFitTheResolutions)
{
    for (const Usb2Model& model : usb2Models()) {
        const std::string name = model.pluginName.toStdString();
        // An empty list ends the test here, before largestFrame() is asked about it.
        ASSERT_FALSE(model.resolutions.isEmpty()) << name;
        EXPECT_GE(model.captureResolutionCount, 1) << name;
        EXPECT_LE(model.captureResolutionCount, model.resolutions.size()) << name << ": capture list beyond the resolutions";
        if (model.is2010()) {
            EXPECT_GE(model.stageZeroWidth, model.largestFrame().width()) << name << ": raw rows narrower than a frame";
        }
    }
}

// The 2010 build's largest frame is not its first resolution.
TEST(Usb2Model, LargestFrameIsFoundAtAnyIndex)
{
    EXPECT_EQ(findUsb2Model(QStringLiteral("ZathDevice"))->largestFrame(), QSize(2560, 1944));
}

}  // namespace
