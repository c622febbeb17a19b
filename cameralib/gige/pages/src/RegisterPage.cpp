/*
 * Runs the page that reads and writes one register: the edits' texts are parsed as hexadecimal,
 * passed to the library with the device index and the chosen addressing, and the answer is shown.
 * Text that does not parse is reported without calling the library. The addressing follows the two
 * radio buttons and is kept between accesses.
 */
#include "RegisterPage.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

#include <platform/Log.h>

namespace yrgige::pages {

namespace {

enum Control : int {
    kExit = 1,
    kCancel = 2,
    kRegister = 1001,
    kValue = 1003,
    kRead = 1005,
    kWrite = 1007,
    kSensor = 1115,
    kCamera = 1116,
};

// A hexadecimal number of up to 32 bits, with or without "0x"; nothing for other text.
std::optional<uint32_t> hexNumber(const std::string& text)
{
    size_t begin = text.find_first_not_of(' ');
    const size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos)
        return std::nullopt;
    if (text.compare(begin, 2, "0x") == 0 || text.compare(begin, 2, "0X") == 0)
        begin += 2;
    // The first test catches "0x" with nothing after it. The end is inclusive, so eight digits
    // differ by 7 and pass, while nine are refused and cannot overflow the value.
    if (begin > end || end - begin >= 8)
        return std::nullopt;
    uint32_t value = 0;
    for (size_t i = begin; i <= end; ++i) {
        // The casts matter because the character functions are undefined for negative char values.
        // An inner space or a sign gives -1 and refuses the whole text.
        const int digit = std::isxdigit(static_cast<unsigned char>(text[i])) == 0 ? -1
                          : std::isdigit(static_cast<unsigned char>(text[i])) != 0
                              ? text[i] - '0'
                              : std::tolower(static_cast<unsigned char>(text[i])) - 'a' + 10;
        if (digit < 0)
            return std::nullopt;
        // Four bits per digit: "1F" gives 1, then 1 << 4 | 15 = 31.
        value = value << 4 | uint32_t(digit);
    }
    return value;
}

std::string hexText(uint32_t value)
{
    // Eight digits for 32 bits, and the terminator.
    char text[9];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// Tells the user why nothing was sent; true when the access was made.
bool reportRefusal(DialogControls& dialog, RegisterAccess answer)
{
    if (answer == RegisterAccess::BadAddress)
        dialog.showMessage("Invalid register address!", "Error");
    else if (answer == RegisterAccess::BadValue)
        dialog.showMessage("Invalid register value!", "Error");
    // Failed gives false without a message; read() logs that case itself.
    return answer == RegisterAccess::Done;
}

}  // namespace

RegisterPage::RegisterPage(DialogControls& controls, const LibraryAccess& access, int deviceIndex)
    : dialog(controls), library(access), index(deviceIndex)
{
}

void RegisterPage::initialise()
{
    // Checking a button from code raises no click, so this choice has to agree with the initial
    // cameraAddressing of 0.
    dialog.setChecked(kSensor, true);
}

void RegisterPage::clicked(int id)
{
    switch (id) {
    case kExit: case kCancel: dialog.hideWindow(); break;
    case kSensor: cameraAddressing = 0; break;
    case kCamera: cameraAddressing = 1; break;
    case kRead: read(); break;
    case kWrite: write(); break;
    default: break;
    }
}

void RegisterPage::read()
{
    const std::optional<uint32_t> address = hexNumber(dialog.text(kRegister));
    if (!address) {
        reportRefusal(dialog, RegisterAccess::BadAddress);
        return;
    }
    uint32_t value = 0;
    const RegisterAccess answer = library.readRegister(index, cameraAddressing, *address, &value);
    // The Value edit keeps its old text unless the read was made.
    if (reportRefusal(dialog, answer))
        dialog.setText(kValue, hexText(value));
    else if (answer == RegisterAccess::Failed)
        platform::writeLog("GigE register page: no answer to the read of register " + hexText(*address));
}

void RegisterPage::write()
{
    const std::optional<uint32_t> address = hexNumber(dialog.text(kRegister));
    const std::optional<uint32_t> value = hexNumber(dialog.text(kValue));
    if (!address || !value) {
        // When both texts are bad, the address is the one reported.
        reportRefusal(dialog, address ? RegisterAccess::BadValue : RegisterAccess::BadAddress);
        return;
    }
    reportRefusal(dialog, library.writeRegister(index, cameraAddressing, *address, *value));
}

}  // namespace yrgige::pages
