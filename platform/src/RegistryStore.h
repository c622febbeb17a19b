#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <platform/Registry.h>

namespace platform {

// The contents of one registry root file, in file order, with indexes by name so that
// loading and every lookup take time linear in the file's size at most.
//
// File format: the first line is the header; then for each key a line "[path]" followed by
// one line per value, "name"=type:hexbytes; the last line is the end marker, so a file cut
// short reads as damaged. Key paths and value names are kept with %XX escapes for bytes
// outside printable ASCII and for % " [ ] =.
class RegistryStore {
public:
    class Key {
    public:
        explicit Key(std::string keyPath) : path(std::move(keyPath)) {}

        std::string path;  // normalised: "\"-separated, no empty parts
        std::vector<std::pair<std::string, RegistryValue>> values;

    private:
        friend class RegistryStore;
        std::unordered_map<std::string, size_t> valueIndex;  // folded name -> index in values
    };

    // Parses file text; nullopt when a line is damaged or the end marker is missing
    // (`damagedLine` tells which line).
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
    std::unordered_map<std::string, size_t> keyIndex;  // folded path -> index in keys
};

}  // namespace platform
