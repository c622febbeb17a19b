/*
 * Finds the USB identity of a camera type in two constant tables, one for each USB driver. A type
 * is in at most one table, so the order of the search does not matter.
 */
#include "CameraModels.h"

namespace outside::cooled {

namespace {

struct CyUsbRow {
    std::uint32_t type;
    std::uint16_t productId;
    std::uint8_t modelByte;
    bool colourFlag;
};

// Several types share a product id, so within one id the model byte and colour flag together must
// tell them apart: 0x40100 and 0x40101 differ in the flag alone, 0x40110 in its model byte too.
constexpr CyUsbRow kCyUsbCameras[] = {
    {0x40100, 0x0921, 6, true},  {0x40101, 0x0921, 6, false}, {0x40110, 0x0921, 1, false},
    {0x40300, 0x0921, 2, true},  {0x40500, 0x0921, 5, true},  {0x40501, 0x0921, 5, false},
    {0x50600, 0xF002, 0, true},  {0x50601, 0xF002, 0, false}, {0x50300, 0xF004, 0, true},
    {0x50301, 0xF004, 0, false}, {0x50900, 0xF006, 0, true},  {0x50901, 0xF006, 0, false},
    {0x50100, 0xF008, 0, true},  {0x50101, 0xF008, 0, false}, {0x90600, 0xF00A, 0, false},
    {0x30600, 0xF102, 0, true},  {0x30601, 0xF102, 0, false}, {0x32000, 0xF104, 0, true},
    {0x31200, 0xF106, 0, true},  {0xA0600, 0xF108, 0, true},  {0xA0601, 0xF108, 0, false},
    {0xB1600, 0xF10A, 0, true},  {0xC1600, 0xF10A, 1, false}, {0xC1000, 0xF10A, 2, false},
    {0xB1601, 0xF10A, 3, false}, {0xB1604, 0xF10C, 0, true},  {0xA0500, 0xF10E, 0, true},
};

struct WinUsbRow {
    std::uint32_t type;
    int classIndex;
    bool colourFlag;
};

// Here the class index and the colour flag together are unique to a type.
constexpr WinUsbRow kWinUsbCameras[] = {
    {0x10000, 0, true},   {0x10001, 0, false},  {0x10100, 1, true},   {0x10101, 1, false}, {0x10110, 2, true},
    {0x10111, 2, false},  {0x10300, 3, true},   {0x10500, 4, true},   {0x20000, 5, false}, {0x20100, 6, false},
    {0x20104, 7, true},   {0x20105, 7, false},  {0x20300, 8, false},  {0x20400, 9, false}, {0x20600, 10, true},
    {0x20610, 11, true},  {0x20611, 11, false}, {0x20800, 12, false}, {0x20804, 13, false},
    {0x20900, 14, false}, {0x30100, 15, true},  {0x20108, 16, false},
};

}  // namespace

std::optional<UsbIdentity> usbIdentityOf(std::uint32_t type)
{
    // The field of the other bus gets a filler: class index -1 here, product id and model byte 0
    // below. An unknown type gives nullopt.
    for (const CyUsbRow& row : kCyUsbCameras)
        if (row.type == type) return UsbIdentity{false, row.productId, -1, row.modelByte, row.colourFlag};
    for (const WinUsbRow& row : kWinUsbCameras)
        if (row.type == type) return UsbIdentity{true, 0, row.classIndex, 0, row.colourFlag};
    return std::nullopt;
}

}  // namespace outside::cooled
