/*
 * Reads and writes INI-style files in the manner of the Windows private-profile functions. A read
 * loads the whole file, decodes it to UTF-8 and looks the key up in a ProfileText. A write does
 * the same under a lock file, edits the text, encodes it in the file's own encoding and replaces
 * the file. Failed reads fall back to the caller's default, while a write that would damage the
 * file is refused with false.
 */
#include <platform/PrivateProfile.h>

#include <cstring>

#include <platform/FileStore.h>
#include <platform/Log.h>
#include <platform/StateRoot.h>

#include "ProfileEncoding.h"
#include "ProfileText.h"
#include "TextCase.h"

namespace platform {

namespace {

std::string resolveFileName(const std::string& fileName)
{
    // Any other name, even one with folders in it, is taken below windowsDirectory() and not the
    // current directory.
    if (!fileName.empty() && fileName.front() == '/')
        return fileName;
    return windowsDirectory() + "/" + fileName;
}

// Each write replaces the file whole, so a reader needs no lock to see either all of one
// write or none of it.
std::optional<std::string> readValue(const std::string& section, const std::string& key, const std::string& fileName)
{
    std::string bytes;
    // A missing or malformed file ends as nullopt just like a missing key, so callers cannot tell
    // them apart.
    if (readWholeFile(resolveFileName(fileName), bytes) != ReadResult::Read)
        return std::nullopt;
    const std::optional<std::string> text = decodeProfile(bytes, profileEncodingOf(bytes));
    return text ? ProfileText(*text).value(section, key) : std::nullopt;
}

bool breaksLines(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// A name or value that would read back as something else: a line break anywhere, "=" in
// the key or a key line that reads as a section header, "]" in the section.
bool breaksTheFile(const std::string& section, const std::string& key, const char* value)
{
    return breaksLines(section) || breaksLines(key) || (value && breaksLines(value)) ||
           key.find('=') != std::string::npos || trimBlanks(key).compare(0, 1, "[") == 0 ||
           section.find(']') != std::string::npos;
}

// The value as GetPrivateProfileInt reads it.
int parseProfileInt(const std::string& text)
{
    // " -0x1Fz" skips the blank, notes the sign, switches to base 16, reads 31 and stops at "z",
    // giving -31. Text without a leading number gives 0.
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    unsigned base = 10;
    if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    // Unsigned, so long numbers wrap modulo 2^32 instead of overflowing: "4294967295" comes out as
    // -1.
    uint32_t value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        value = value * base + digit;
    }
    return static_cast<int>(negative ? 0u - value : value);
}

}  // namespace

std::string getPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& fileName)
{
    // A key that is present but empty returns an empty string, not the default;
    // getPrivateProfileInt treats that case the other way.
    const std::optional<std::string> value = readValue(section, key, fileName);
    if (value)
        return *value;
    // Trailing blanks of the default are cut.
    const size_t last = defaultValue.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : defaultValue.substr(0, last + 1);
}

size_t getPrivateProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                               char* buffer, size_t size, const std::string& fileName)
{
    if (!buffer || size == 0)
        return 0;
    const std::string value = getPrivateProfileString(section, key, defaultValue, fileName);
    // One byte is kept for the terminator: "hello" with size 4 stores "hel" and returns 3.
    const size_t length = std::min(value.size(), size - 1);
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return length;
}

int getPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& fileName)
{
    const std::optional<std::string> value = readValue(section, key, fileName);
    return value && !value->empty() ? parseProfileInt(*value) : defaultValue;
}

bool writePrivateProfileString(const std::string& section, const std::string& key, const char* value,
                               const std::string& fileName)
{
    // Checked before the lock is taken, so a refused write leaves the disk alone.
    if (breaksTheFile(section, key, value)) {
        writeLog("private profile write refused: a line break, \"=\" or a leading \"[\" in the key or \"]\" in "
                 "the section [" + section + "] would damage " + fileName);
        return false;
    }
    const std::string path = resolveFileName(fileName);
    // Other processes write the file too: the read-modify-write holds the file's lock.
    FileLock lock(path + ".lock", true);
    // The lock sits on a file of its own because path itself is replaced by the write.
    if (!lock.isLocked())
        return false;
    std::string bytes;
    const ReadResult read = readWholeFile(path, bytes);
    // A failed read must not pass for an empty file, or the replacement would drop what is there.
    // A file that does not exist goes on as empty 8-bit text.
    if (read == ReadResult::Failed)
        return false;
    const ProfileEncoding encoding = read == ReadResult::Read ? profileEncodingOf(bytes) : ProfileEncoding::EightBit;
    const std::optional<std::string> text = read == ReadResult::Read ? decodeProfile(bytes, encoding) : std::string();
    if (!text) {
        writeLog("private profile write refused: " + path + " is not valid UTF-16 and is left as it is");
        return false;
    }
    ProfileText profile(*text);
    // A null value deletes the key. Deleting one that is absent succeeds without rewriting the
    // file.
    if (!value) {
        if (!profile.removeKey(section, key))
            return true;
    } else {
        profile.setValue(section, key, value);
    }
    const std::optional<std::string> encoded = encodeProfile(profile.text(), encoding);
    // 8-bit files take any bytes, so only a UTF-16 file can fail here.
    if (!encoded) {
        writeLog("private profile write refused: the text for [" + section + "] is not UTF-8, which the UTF-16 file " +
                 path + " needs");
        return false;
    }
    return replaceFile(path, *encoded);
}

}  // namespace platform
