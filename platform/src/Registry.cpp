#include <platform/Registry.h>

#include <mutex>
#include <optional>

#include <platform/Log.h>
#include <platform/StateRoot.h>

#include "FileStore.h"
#include "RegistryStore.h"

namespace platform {

namespace {

struct FaultHookState {
    std::mutex mutex;  // guards hook
    RegistryFaultHook hook;
};

FaultHookState& faultHookState()
{
    static FaultHookState instance;
    return instance;
}

bool faultAt(RegistryFaultPoint point)
{
    RegistryFaultHook hook;
    {
        std::lock_guard<std::mutex> lock(faultHookState().mutex);
        hook = faultHookState().hook;
    }
    return hook && hook(point);
}

RegistryResult loadStore(const std::string& file, std::optional<RegistryStore>& store)
{
    std::string text;
    switch (readWholeFile(file, text)) {
    case ReadResult::Missing:
        store = RegistryStore();
        return RegistryResult::Ok;
    case ReadResult::Failed:
        writeLog("registry file " + file + " cannot be read");
        return RegistryResult::AccessDenied;
    case ReadResult::Read:
        break;
    }
    size_t damagedLine = 0;
    store = RegistryStore::parse(text, damagedLine);
    if (store)
        return RegistryResult::Ok;
    writeLog("registry file " + file + " is damaged at line " + std::to_string(damagedLine) +
             "; it is left as it is and not used");
    return RegistryResult::AccessDenied;
}

// Runs `read` on the root's contents under a shared lock.
template <typename Read>
RegistryResult readRoot(RegistryRoot root, Read&& read)
{
    const std::string file = registryFilePath(root);
    FileLock lock(file + ".lock", false);
    if (!lock.isLocked())
        return RegistryResult::AccessDenied;
    std::optional<RegistryStore> store;
    const RegistryResult loaded = loadStore(file, store);
    return loaded == RegistryResult::Ok ? read(*store) : loaded;
}

// Runs `change` under an exclusive lock and writes the contents back when it reports a
// change.
template <typename Change>
RegistryResult changeRoot(RegistryRoot root, Change&& change)
{
    const std::string file = registryFilePath(root);
    FileLock lock(file + ".lock", true);
    if (!lock.isLocked())
        return RegistryResult::AccessDenied;
    std::optional<RegistryStore> store;
    const RegistryResult loaded = loadStore(file, store);
    if (loaded != RegistryResult::Ok)
        return loaded;
    bool changed = false;
    const RegistryResult result = change(*store, changed);
    if (result != RegistryResult::Ok || !changed)
        return result;
    removeStaleReplacements(file);
    if (!replaceFile(file, store->serialise(), [] { return !faultAt(RegistryFaultPoint::BeforeReplace); })) {
        writeLog("registry file " + file + " cannot be written");
        return RegistryResult::AccessDenied;
    }
    return RegistryResult::Ok;
}

}  // namespace

std::string registryFilePath(RegistryRoot root)
{
    const char* fileName = root == RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE.reg" : "HKEY_CURRENT_USER.reg";
    return stateFolder("Registry") + "/" + fileName;
}

RegistryFaultHook setRegistryFaultHook(RegistryFaultHook hook)
{
    std::lock_guard<std::mutex> lock(faultHookState().mutex);
    RegistryFaultHook previous = std::move(faultHookState().hook);
    faultHookState().hook = std::move(hook);
    return previous;
}

RegistryResult RegistryKey::create(RegistryRoot keyRoot, const std::string& keyPath)
{
    opened = false;
    if (faultAt(RegistryFaultPoint::CreateKey))
        return RegistryResult::AccessDenied;
    const std::string normalised = RegistryStore::normalisePath(keyPath);
    const RegistryResult result = changeRoot(keyRoot, [&](RegistryStore& store, bool& changed) {
        if (!store.keyExists(normalised)) {
            store.createKey(normalised);
            changed = true;
        }
        return RegistryResult::Ok;
    });
    if (result == RegistryResult::Ok) {
        root = keyRoot;
        path = normalised;
        opened = true;
    }
    return result;
}

RegistryResult RegistryKey::open(RegistryRoot keyRoot, const std::string& keyPath)
{
    opened = false;
    const std::string normalised = RegistryStore::normalisePath(keyPath);
    const RegistryResult result = readRoot(keyRoot, [&](const RegistryStore& store) {
        return store.keyExists(normalised) ? RegistryResult::Ok : RegistryResult::NotFound;
    });
    if (result == RegistryResult::Ok) {
        root = keyRoot;
        path = normalised;
        opened = true;
    }
    return result;
}

RegistryResult RegistryKey::queryValue(const std::string& name, RegistryValue& value) const
{
    if (!opened)
        return RegistryResult::InvalidHandle;
    return readRoot(root, [&](const RegistryStore& store) {
        const RegistryStore::Key* key = store.findKey(path);
        const RegistryValue* found = key ? RegistryStore::findValue(*key, name) : nullptr;
        if (!found)
            return RegistryResult::NotFound;
        value = *found;
        return RegistryResult::Ok;
    });
}

RegistryResult RegistryKey::setValue(const std::string& name, uint32_t type, const void* data, size_t size)
{
    if (!opened)
        return RegistryResult::InvalidHandle;
    RegistryValue value;
    value.type = type;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes)
        value.data.assign(bytes, bytes + size);
    return changeRoot(root, [&](RegistryStore& store, bool& changed) {
        RegistryStore::setValue(store.createKey(path), name, std::move(value));
        changed = true;
        return RegistryResult::Ok;
    });
}

RegistryResult RegistryKey::deleteValue(const std::string& name)
{
    if (!opened)
        return RegistryResult::InvalidHandle;
    return changeRoot(root, [&](RegistryStore& store, bool& changed) {
        RegistryStore::Key* key = store.findKey(path);
        changed = key && RegistryStore::deleteValue(*key, name);
        return changed ? RegistryResult::Ok : RegistryResult::NotFound;
    });
}

RegistryResult RegistryKey::readDword(const std::string& name, uint32_t& value) const
{
    RegistryValue stored;
    const RegistryResult result = queryValue(name, stored);
    if (result != RegistryResult::Ok)
        return result;
    if (stored.type != kRegistryDword || stored.data.size() != 4)
        return RegistryResult::WrongType;
    value = static_cast<uint32_t>(stored.data[0]) | static_cast<uint32_t>(stored.data[1]) << 8 |
            static_cast<uint32_t>(stored.data[2]) << 16 | static_cast<uint32_t>(stored.data[3]) << 24;
    return RegistryResult::Ok;
}

RegistryResult RegistryKey::writeDword(const std::string& name, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return setValue(name, kRegistryDword, bytes, sizeof bytes);
}

RegistryResult RegistryKey::readString(const std::string& name, std::string& value, size_t maxBytes) const
{
    RegistryValue stored;
    const RegistryResult result = queryValue(name, stored);
    if (result != RegistryResult::Ok)
        return result;
    if (stored.type != kRegistryString)
        return RegistryResult::WrongType;
    if (maxBytes != 0 && stored.data.size() > maxBytes)
        return RegistryResult::MoreData;
    std::string text(stored.data.begin(), stored.data.end());
    value = text.substr(0, text.find('\0'));
    return RegistryResult::Ok;
}

RegistryResult RegistryKey::writeString(const std::string& name, const std::string& value)
{
    std::string data = value;
    data += '\0';
    return setValue(name, kRegistryString, data.data(), data.size());
}

}  // namespace platform
