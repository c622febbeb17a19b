#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <platform/Registry.h>

namespace platform {

// The contents of one registry root file, in file order.
//
// File format: the first line is the header; then for each key a line "[path]" followed by
// one line per value, "name"=type:hexbytes. Key paths and value names are kept with
// %XX escapes for bytes outside printable ASCII and for % " [ ] =.
class RegistryStore {
public:
    struct Key {
        std::string path;  // normalised: "\"-separated, no empty parts
        std::vector<std::pair<std::string, RegistryValue>> values;
    };

    // Parses file text; nullopt when a line is damaged (`damagedLine` tells which).
    static std::optional<RegistryStore> parse(const std::string& text, size_t& damagedLine);
    std::string serialise() const;

    // "Software\\\\X\\" -> "Software\\X".
    static std::string normalisePath(const std::string& path);

    // Whether the key or a key below it is stored (the root "" always exists).
    bool keyExists(const std::string& path) const;
    Key* findKey(const std::string& path);
    const Key* findKey(const std::string& path) const;
    Key& createKey(const std::string& path);

    static const RegistryValue* findValue(const Key& key, const std::string& name);
    static void setValue(Key& key, const std::string& name, RegistryValue value);
    static bool deleteValue(Key& key, const std::string& name);

private:
    std::vector<Key> keys;
};

}  // namespace platform
