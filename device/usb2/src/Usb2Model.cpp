#include "Usb2Model.h"

namespace CameraDevice {

namespace {

// libdc1394's colour-filter code (zel::eBayerMatrix) of every model's raw frames: even rows
// G R G R, odd rows B G B G, as the camera libraries deliver them.
constexpr int kBayerGRBG = 514;

QList<Usb2Model> makeModels()
{
    return {
        {QStringLiteral("QuessoDevice"), QStringLiteral("QUESSA"), QStringLiteral("QuessoDeviceSDK.dll"),
         {{2592, 1944}, {1280, 960}, {1024, 768}, {640, 480}}, 4, kBayerGRBG, kBayerGRBG, true},
        {QStringLiteral("FerrioDevice"), QStringLiteral("FERROW"), QStringLiteral("FerrioDeviceSDK.dll"),
         {{4384, 3288}, {2048, 1536}, {1280, 960}, {1024, 768}, {640, 480}}, 4, kBayerGRBG, kBayerGRBG,
         true},
        {QStringLiteral("LumboDevice"), QStringLiteral("LUMBRA"), QStringLiteral("LumboDeviceSDK.dll"),
         {{3664, 2748}, {1600, 1200}, {1280, 960}, {800, 600}, {640, 480}}, 5, kBayerGRBG, kBayerGRBG,
         true},
        {QStringLiteral("OstivoDevice"), QStringLiteral("OSTIVA"), QStringLiteral("OstivoDeviceSDK.dll"),
         {{3488, 2616}, {1600, 1200}, {1280, 960}, {800, 600}, {640, 480}}, 5, kBayerGRBG, kBayerGRBG,
         true},
        {QStringLiteral("TarvoDevice"), QStringLiteral("TARVEL"), QStringLiteral("TarvoDeviceSDK.dll"),
         {{2048, 1536}, {1024, 768}, {640, 480}}, 3, kBayerGRBG, kBayerGRBG, false},
    };
}

}  // namespace

const QList<Usb2Model>& usb2Models()
{
    static const QList<Usb2Model> models = makeModels();
    return models;
}

const Usb2Model* findUsb2Model(const QString& pluginName)
{
    for (const Usb2Model& model : usb2Models()) {
        if (model.pluginName == pluginName)
            return &model;
    }
    return nullptr;
}

}  // namespace CameraDevice
