/*
 * Holds the table of camera models that the plug-ins serve and finds an entry by plug-in name. The
 * table is built on first use and not changed afterwards, so references and pointers to its
 * entries stay valid until the program ends.
 */
#include "Usb2Model.h"

#include <zel/types.h>

namespace CameraDevice {

namespace {

// The colour-filter code of each model's raw frames as the camera libraries deliver them.
constexpr int kBayerGRBG = zel::BayerMatrixGRBG;
constexpr int kBayerRGGB = zel::BayerMatrixRGGB;
constexpr int kBayerBGGR = zel::BayerMatrixBGGR;

// Entries are filled by position, so they must follow the order of Usb2Model's fields. The place
// of a size in its list is the index that profiles store, so reordering a list changes what a
// stored index means. The 2010 models alone give the last two values.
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
        // The 2010 build reads 2560 samples a row and bins them to the mode's width; its
        // mosaic turns with the frame speed (Usb2Frame2010.h), RGGB at the default speed.
        {QStringLiteral("ZathDevice"), QStringLiteral("ZATHEN"), QStringLiteral("ZathDeviceSDK.dll"),
         {{320, 240}, {2560, 1944}, {1280, 980}}, 3, kBayerRGGB, kBayerRGGB, true, LibraryForm::Zath2010, 2560},
        {QStringLiteral("OmbrDevice"), QStringLiteral("OMBREL"), QStringLiteral("OmbrDeviceSDK.dll"),
         {{1360, 1024}}, 1, kBayerBGGR, kBayerBGGR, false, LibraryForm::Ombr2010, 1360},
    };
}

}  // namespace

const QList<Usb2Model>& usb2Models()
{
    static const QList<Usb2Model> models = makeModels();
    return models;
}

QSize Usb2Model::largestFrame() const
{
    QSize largest;
    // Width and height grow separately: 320 x 240, 2560 x 1944 and 1280 x 980 give 2560 x 1944.
    for (const QSize& size : resolutions)
        largest = largest.expandedTo(size);
    return largest;
}

// The name must match exactly, including case; an unknown one gives null.
const Usb2Model* findUsb2Model(const QString& pluginName)
{
    for (const Usb2Model& model : usb2Models()) {
        if (model.pluginName == pluginName)
            return &model;
    }
    return nullptr;
}

}  // namespace CameraDevice
