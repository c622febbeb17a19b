/*
 * Turns registry file text into ordered keys and values and back, and finds them without regard to
 * ASCII case. The vectors keep file order, while the indexes map folded names to positions in
 * them, so both must change together, as createKey, setValue and deleteValue see to. parse builds
 * a store through the same createKey and setValue that later edits use, and serialise writes a
 * form that parse accepts. Paths are expected in normalised form; the lookups do not normalise
 * them. Pointers and references to a key hold only until createKey adds another, which may move
 * the vector's elements.
 */
#include "RegistryStore.h"

#include <algorithm>

#include "TextCase.h"

namespace platform {

namespace {

constexpr const char* kHeader = "OVIK-REGISTRY 2";
// Files of the first format have no end marker; they are read as they stand and written
// in the current format.
constexpr const char* kHeaderWithoutEndMarker = "OVIK-REGISTRY 1";
constexpr const char* kEndMarker = "END";
constexpr const char* kHexDigits = "0123456789abcdef";

bool needsEscape(unsigned char c)
{
    // Covers line breaks, so an entry stays on one line, the delimiters that parsing searches for,
    // and % itself, so that an escape cannot be confused with plain text.
    return c < 0x20 || c > 0x7E || c == '%' || c == '"' || c == '[' || c == ']' || c == '=';
}

std::string escapeName(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        // Unsigned, because a byte above 0x7F in a signed char would make c >> 4 a negative index.
        // Example: "a=b" becomes "a%3Db".
        const auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            out += '%';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Accepts upper and lower case hex digits. On failure `out` may hold the part decoded so far.
bool unescapeName(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            // A raw byte that escapeName would have escaped is taken as damage.
            if (needsEscape(static_cast<unsigned char>(text[i])))
                return false;
            out += text[i];
            continue;
        }
        // Two digits must follow: "%4" fails with 2 >= 2, while "%41" passes with 2 < 3.
        if (i + 2 >= text.size())
            return false;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own step passes the percent sign.
        i += 2;
    }
    return true;
}

// Empty text is valid and gives a value without data.
bool parseHexBytes(const std::string& text, std::vector<uint8_t>& out)
{
    if (text.size() % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

bool parseType(const std::string& text, uint32_t& type)
{
    // Digits only, as stoull would also take signs and leading spaces, and at most ten of them, so
    // that it cannot overflow and throw.
    if (text.empty() || text.size() > 10 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const unsigned long long value = std::stoull(text);
    // Ten digits can still exceed 32 bits: 4294967295 passes, 4294967296 does not.
    if (value > 0xFFFFFFFFull)
        return false;
    type = static_cast<uint32_t>(value);
    return true;
}

// "name"=type:hex
bool parseValueLine(const std::string& line, std::string& name, RegistryValue& value)
{
    if (line.size() < 2 || line.front() != '"')
        return false;
    // A quote inside a name is written as %22, so the next quote is always the closing one.
    const size_t closing = line.find('"', 1);
    if (closing == std::string::npos || closing + 1 >= line.size() || line[closing + 1] != '=')
        return false;
    const size_t colon = line.find(':', closing + 2);
    if (colon == std::string::npos)
        return false;
    // For "a"=4:01000000 closing is 2 and colon is 5, which gives name a, type text 4 and four
    // data bytes.
    return unescapeName(line.substr(1, closing - 1), name) &&
           parseType(line.substr(closing + 2, colon - closing - 2), value.type) &&
           parseHexBytes(line.substr(colon + 1), value.data);
}

}  // namespace

std::optional<RegistryStore> RegistryStore::parse(const std::string& text, size_t& damagedLine)
{
    RegistryStore store;
    // Points into the store's key vector, which createKey may reallocate; it is set anew after
    // each such call and so never goes stale.
    Key* current = nullptr;
    bool endMarked = false;
    bool ended = false;
    size_t lineNumber = 0;
    size_t start = 0;
    damagedLine = 1;
    while (start < text.size()) {
        // A last line without a line break is accepted.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        damagedLine = ++lineNumber;
        // Once the end marker is read, even an empty further line is damage.
        if (ended)
            return std::nullopt;
        if (lineNumber == 1) {
            endMarked = line == kHeader;
            if (!endMarked && line != kHeaderWithoutEndMarker)
                return std::nullopt;
            continue;
        }
        // In a file without end markers this text is no marker; it falls through to the value
        // parser and fails there.
        if (endMarked && line == kEndMarker) {
            ended = true;
            continue;
        }
        if (line.empty())
            continue;
        if (line.front() == '[') {
            std::string path;
            // A lone "[" fails the first test, since its last character is not "]", so size() - 2
            // cannot wrap around.
            if (line.back() != ']' || !unescapeName(line.substr(1, line.size() - 2), path) ||
                path != normalisePath(path))
                return std::nullopt;
            // A path that appears twice continues the same key instead of starting a second one.
            current = &store.createKey(path);
            continue;
        }
        std::string name;
        RegistryValue value;
        // A value line ahead of the first key line has no owner and counts as damage.
        if (!current || !parseValueLine(line, name, value))
            return std::nullopt;
        // For a repeated name the later line wins.
        setValue(*current, name, std::move(value));
    }
    if (lineNumber == 0 || (endMarked && !ended)) {
        damagedLine = lineNumber + 1;
        return std::nullopt;
    }
    damagedLine = 0;
    return store;
}

std::string RegistryStore::serialise() const
{
    std::string out = std::string(kHeader) + "\n";
    for (const Key& key : keys) {
        out += "[" + escapeName(key.path) + "]\n";
        for (const auto& [name, value] : key.values) {
            out += "\"" + escapeName(name) + "\"=" + std::to_string(value.type) + ":";
            for (uint8_t byte : value.data) {
                out += kHexDigits[byte >> 4];
                out += kHexDigits[byte & 0xF];
            }
            out += "\n";
        }
    }
    return out + kEndMarker + "\n";
}

std::string RegistryStore::normalisePath(const std::string& path)
{
    std::string out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start) {
            if (!out.empty())
                out += '\\';
            out.append(path, start, end - start);
        }
        start = end + 1;
    }
    return out;
}

bool RegistryStore::keyExists(const std::string& path) const
{
    if (path.empty() || findKey(path))
        return true;
    // The trailing separator stops Soft from matching Software\X. This scan over all keys runs
    // only when the index has no exact entry.
    const std::string prefix = path + "\\";
    return std::any_of(keys.begin(), keys.end(), [&](const Key& key) {
        return key.path.size() > prefix.size() && equalsIgnoringCase(key.path.substr(0, prefix.size()), prefix);
    });
}

RegistryStore::Key* RegistryStore::findKey(const std::string& path)
{
    const auto found = keyIndex.find(foldCase(path));
    return found == keyIndex.end() ? nullptr : &keys[found->second];
}

const RegistryStore::Key* RegistryStore::findKey(const std::string& path) const
{
    // Casting const away is harmless here because the other overload only reads.
    return const_cast<RegistryStore*>(this)->findKey(path);
}

// Returns the existing key when there is one, keeping the spelling it was first stored with.
RegistryStore::Key& RegistryStore::createKey(const std::string& path)
{
    // emplace leaves an existing entry as it is, so keys.size() counts only for a new key, whose
    // position it will be.
    const auto [entry, added] = keyIndex.emplace(foldCase(path), keys.size());
    if (added)
        keys.emplace_back(path);
    return keys[entry->second];
}

const RegistryValue* RegistryStore::findValue(const Key& key, const std::string& name)
{
    const auto found = key.valueIndex.find(foldCase(name));
    return found == key.valueIndex.end() ? nullptr : &key.values[found->second].second;
}

// Overwriting keeps the value's place in the file and the first spelling of its name.
void RegistryStore::setValue(Key& key, const std::string& name, RegistryValue value)
{
    const auto [entry, added] = key.valueIndex.emplace(foldCase(name), key.values.size());
    if (added)
        key.values.emplace_back(name, std::move(value));
    else
        key.values[entry->second].second = std::move(value);
}

bool RegistryStore::deleteValue(Key& key, const std::string& name)
{
    const auto found = key.valueIndex.find(foldCase(name));
    if (found == key.valueIndex.end())
        return false;
    const size_t index = found->second;
    key.values.erase(key.values.begin() + static_cast<std::ptrdiff_t>(index));
    key.valueIndex.erase(found);
    // Erasing moves later values down by one, so their indexes must follow: after position 1 of 3
    // is deleted, the value at 2 is found at 1.
    for (auto& [folded, position] : key.valueIndex)
        if (position > index)
            --position;
    return true;
}

}  // namespace platform
