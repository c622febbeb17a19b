#include <platform/PrivateProfile.h>

#include <cstring>
#include <mutex>

#include <platform/Log.h>
#include <platform/StateRoot.h>

#include "FileStore.h"
#include "ProfileText.h"
#include "TextCase.h"

namespace platform {

namespace {

// Serialises read-modify-write cycles of this process; each write replaces the file whole,
// so a reader never sees half of one.
std::mutex& profileMutex()
{
    static std::mutex instance;
    return instance;
}

std::string resolveFileName(const std::string& fileName)
{
    if (!fileName.empty() && fileName.front() == '/')
        return fileName;
    return windowsDirectory() + "/" + fileName;
}

std::optional<std::string> readValue(const std::string& section, const std::string& key, const std::string& fileName)
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(profileMutex());
        if (readWholeFile(resolveFileName(fileName), text) != ReadResult::Read)
            return std::nullopt;
    }
    return ProfileText(text).value(section, key);
}

bool breaksLines(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// The value as GetPrivateProfileInt reads it.
int parseProfileInt(const std::string& text)
{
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
    if (breaksLines(section) || breaksLines(key) || (value && breaksLines(value)) ||
        key.find('=') != std::string::npos || section.find(']') != std::string::npos) {
        writeLog("private profile write refused: a line break, \"=\" in the key or \"]\" in the section [" +
                 section + "] would damage " + fileName);
        return false;
    }
    const std::string path = resolveFileName(fileName);
    std::lock_guard<std::mutex> lock(profileMutex());
    std::string text;
    const ReadResult read = readWholeFile(path, text);
    if (read == ReadResult::Failed)
        return false;
    ProfileText profile(read == ReadResult::Read ? text : std::string());
    if (!value) {
        return !profile.removeKey(section, key) || replaceFile(path, profile.text());
    }
    profile.setValue(section, key, value);
    return replaceFile(path, profile.text());
}

}  // namespace platform
