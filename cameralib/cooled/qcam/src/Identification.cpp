/*
 * Maps what a device reports on its transport to a type code by scanning or indexing constant
 * tables, one function per transport. They share no state, and 0 means that nothing matched. Where
 * a product has a colour and a mono code, pick() chooses between them by the colour flag; a pair
 * with the same code twice ignores that flag. Each code returned has a row in kModels of
 * ModelTables.cpp, so a code added here needs one there too, or it is treated as unknown.
 */
#include "Identification.h"

#include <iterator>

#include <qCam/CooledProtocol.h>

namespace qcam {

namespace {

struct ColourMono {
    qCamType colour;
    qCamType mono;
};

struct ProductRow {
    std::uint16_t productId;
    ColourMono types;
};

// Products whose model byte does not matter (0x0921 and 0xF10A are decided below).
constexpr ProductRow kProducts[] = {
    {0xF002, {0x50600, 0x50601}}, {0xF004, {0x50300, 0x50301}}, {0xF006, {0x50900, 0x50901}},
    {0xF008, {0x50100, 0x50101}}, {0xF00A, {0x90600, 0x90600}}, {0xF102, {0x30600, 0x30601}},
    {0xF104, {0x32000, 0x32000}}, {0xF106, {0x31200, 0x31200}}, {0xF108, {0xA0600, 0xA0601}},
    {0xF10C, {0xB1604, 0xB1604}}, {0xF10E, {0xA0500, 0xA0500}},
};

struct ModelRow {
    std::uint8_t model;
    ColourMono types;
};

constexpr ModelRow kFamily4Models[] = {
    {6, {0x40100, 0x40101}}, {1, {0x40110, 0x40110}}, {2, {0x40300, 0x40300}}, {5, {0x40500, 0x40501}},
};

// The position in this array is the class index, so a new pair goes at the end: one inserted
// earlier would shift the types of those after it.
constexpr ColourMono kWinUsbClasses[] = {
    {0x10000, 0x10001}, {0x10100, 0x10101}, {0x10110, 0x10111}, {0x10300, 0x10300}, {0x10500, 0x10500},
    {0x20000, 0x20000}, {0x20100, 0x20100}, {0x20104, 0x20105}, {0x20300, 0x20300}, {0x20400, 0x20400},
    {0x20600, 0x20600}, {0x20610, 0x20611}, {0x20800, 0x20800}, {0x20804, 0x20804}, {0x20900, 0x20900},
    {0x30100, 0x30100}, {0x20108, 0x20108},
};

struct GigERow {
    const char* typeString;
    qCamType type;
};

constexpr GigERow kGigETypes[] = {
    {"Tolv-1", 0x60100}, {"Tolv-2", 0x60500}, {"Mirra-S1", 0x60800}, {"Mirra-A1", 0x70000},
    {"Gira-E1", 0x80201}, {"Gira-Series", 0x80500}, {"Gira-E2", 0x80600}, {"Gira-E3", 0x81400},
};

qCamType pick(const ColourMono& types, bool colour)
{
    return colour ? types.colour : types.mono;
}

}  // namespace

qCamType identifyCyUsb(std::uint16_t vendorId, std::uint16_t productId, std::uint8_t model, bool colour)
{
    if (vendorId != protocol::kVendorId) return 0;
    if (productId == protocol::kProductFamily4) {
        for (const ModelRow& row : kFamily4Models)
            if (row.model == model) return pick(row.types, colour);
        return 0;
    }
    if (productId == 0xF10A) {
        // The colour flag is decided first, so the model byte counts only for a mono camera: 1
        // gives 0xC1600, 2 gives 0xC1000, anything else 0xB1601.
        if (colour) return 0xB1600;
        return model == 1 ? 0xC1600 : model == 2 ? 0xC1000 : 0xB1601;
    }
    for (const ProductRow& row : kProducts)
        if (row.productId == productId) return pick(row.types, colour);
    return 0;
}

qCamType identifyWinUsb(int classIndex, bool colour)
{
    if (classIndex < 0 || classIndex >= static_cast<int>(std::size(kWinUsbClasses))) return 0;
    return pick(kWinUsbClasses[classIndex], colour);
}

qCamType identifyGigE(const std::string& typeString)
{
    for (const GigERow& row : kGigETypes)
        if (typeString == row.typeString) return row.type;
    return 0;
}

}  // namespace qcam
