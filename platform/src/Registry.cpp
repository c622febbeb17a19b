/*
 * Keeps registry keys and values in one text file per root, and goes back to that file on every
 * operation instead of holding contents in the key object. Reads go through readRoot under a
 * shared lock and changes through changeRoot under an exclusive one; both load with loadStore, and
 * changeRoot edits a copy before replacing the file. A RegistryKey holds just its root, normalised
 * path and opened flag, so create or open must succeed before the value calls, which otherwise
 * return InvalidHandle. The typed reads and writes are built on queryValue and setValue, except
 * writeDwords, which makes one change for its whole list.
 */
#include <platform/Registry.h>

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <platform/FileStore.h>
#include <platform/Log.h>
#include <platform/StateRoot.h>

#include "RegistryStore.h"

namespace platform {

namespace {

struct FaultHookState {
    std::mutex mutex;  // guards hook
    RegistryFaultHook hook;
};

FaultHookState& faultHookState()
{
    // Built on first use, so a caller running during static initialisation still finds a
    // constructed mutex.
    static FaultHookState instance;
    return instance;
}

bool faultAt(RegistryFaultPoint point)
{
    // The hook is copied out and called after the mutex is released; a hook that itself calls
    // setRegistryFaultHook would otherwise deadlock.
    RegistryFaultHook hook;
    {
        std::lock_guard<std::mutex> lock(faultHookState().mutex);
        hook = faultHookState().hook;
    }
    return hook && hook(point);
}

// The parsed contents of each root file with the text they were parsed from, so that an
// unchanged file (compared byte for byte) is not parsed again.
struct StoreCache {
    struct Entry {
        std::string text;
        // Const and shared: a reader can go on using these contents after another thread has put a
        // newer entry in their place.
        std::shared_ptr<const RegistryStore> store;
    };
    std::mutex mutex;  // guards entries
    std::unordered_map<std::string, Entry> entries;  // by file path
};

StoreCache& storeCache()
{
    static StoreCache instance;
    return instance;
}

// The text must be the exact file text that `store` stands for; the pair is not checked here, and
// a mismatch would serve wrong contents on later loads.
void rememberStore(const std::string& file, std::string text, std::shared_ptr<const RegistryStore> store)
{
    std::lock_guard<std::mutex> lock(storeCache().mutex);
    storeCache().entries[file] = {std::move(text), std::move(store)};
}

// Null on a miss, which tells loadStore to parse. Comparing the text also notices a file that
// another process has replaced.
std::shared_ptr<const RegistryStore> cachedStore(const std::string& file, const std::string& text)
{
    std::lock_guard<std::mutex> lock(storeCache().mutex);
    const auto found = storeCache().entries.find(file);
    return found != storeCache().entries.end() && found->second.text == text ? found->second.store : nullptr;
}

// Called under the root's file lock.
RegistryResult loadStore(const std::string& file, std::shared_ptr<const RegistryStore>& store)
{
    std::string text;
    switch (readWholeFile(file, text)) {
    // No file yet means an empty registry, not an error, so the first change can create the file.
    case ReadResult::Missing:
        store = std::make_shared<const RegistryStore>();
        return RegistryResult::Ok;
    case ReadResult::Failed:
        writeLog("registry file " + file + " cannot be read");
        return RegistryResult::AccessDenied;
    case ReadResult::Read:
        break;
    }
    // The assignment is intended: a miss leaves `store` null, and it is filled from the parse
    // below.
    if ((store = cachedStore(file, text)))
        return RegistryResult::Ok;
    size_t damagedLine = 0;
    std::optional<RegistryStore> parsed = RegistryStore::parse(text, damagedLine);
    if (!parsed) {
        writeLog("registry file " + file + " is damaged at line " + std::to_string(damagedLine) +
                 "; it is left as it is and not used");
        // Failing here makes changeRoot return before it writes, so a damaged file is never
        // replaced by a nearly empty one.
        return RegistryResult::AccessDenied;
    }
    store = std::make_shared<const RegistryStore>(std::move(*parsed));
    rememberStore(file, std::move(text), store);
    return RegistryResult::Ok;
}

// Runs `read` on the root's contents under a shared lock.
template <typename Read>
RegistryResult readRoot(RegistryRoot root, Read&& read)
{
    const std::string file = registryFilePath(root);
    // The lock is taken on a neighbouring file because the contents file itself gets replaced;
    // every reader and writer must meet on a path that stays put.
    FileLock lock(file + ".lock", false);
    if (!lock.isLocked())
        return RegistryResult::AccessDenied;
    std::shared_ptr<const RegistryStore> store;
    const RegistryResult loaded = loadStore(file, store);
    return loaded == RegistryResult::Ok ? read(*store) : loaded;
}

// Runs `change` under an exclusive lock and writes the contents back when it reports a
// change.
template <typename Change>
RegistryResult changeRoot(RegistryRoot root, Change&& change)
{
    const std::string file = registryFilePath(root);
    // Held from the load to the replacement, so that two writers cannot start from the same
    // contents and lose one of the changes.
    FileLock lock(file + ".lock", true);
    if (!lock.isLocked())
        return RegistryResult::AccessDenied;
    std::shared_ptr<const RegistryStore> loaded;
    const RegistryResult result = loadStore(file, loaded);
    if (result != RegistryResult::Ok)
        return result;
    // A copy, because the loaded store may be the cached one that other threads are reading. If
    // the change or the write fails, the copy is dropped and the cache still matches the file.
    auto store = std::make_shared<RegistryStore>(*loaded);
    bool changed = false;
    const RegistryResult changeResult = change(*store, changed);
    if (changeResult != RegistryResult::Ok || !changed)
        return changeResult;
    // Under the exclusive lock no other changeRoot can be halfway through a replacement of its
    // own.
    removeStaleReplacements(file);
    std::string text = store->serialise();
    // A BeforeReplace fault reaches replaceFile as a callback returning false.
    if (!replaceFile(file, text, [] { return !faultAt(RegistryFaultPoint::BeforeReplace); })) {
        writeLog("registry file " + file + " cannot be written");
        return RegistryResult::AccessDenied;
    }
    // Only after a successful replacement; the cached text is what was just written, so the next
    // load needs no parse.
    rememberStore(file, std::move(text), std::move(store));
    return RegistryResult::Ok;
}

// A DWORD as the registry stores it: four bytes, least significant first.
RegistryValue dwordValue(uint32_t value)
{
    // Each cast keeps the low eight bits: 0x12345678 becomes 78 56 34 12.
    return {kRegistryDword, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                             static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)}};
}

}  // namespace

std::string registryFilePath(RegistryRoot root)
{
    const char* fileName = root == RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE.reg" : "HKEY_CURRENT_USER.reg";
    // stateFolder creates the folder on the way, so the lock file and the contents file have
    // somewhere to go.
    return stateFolder("Registry") + "/" + fileName;
}

// Hands back the hook that was set before, so that the caller can restore it.
RegistryFaultHook setRegistryFaultHook(RegistryFaultHook hook)
{
    std::lock_guard<std::mutex> lock(faultHookState().mutex);
    RegistryFaultHook previous = std::move(faultHookState().hook);
    faultHookState().hook = std::move(hook);
    return previous;
}

RegistryResult RegistryKey::create(RegistryRoot keyRoot, const std::string& keyPath)
{
    // Cleared first, so a failed call leaves the object closed even if it was open on another key.
    opened = false;
    if (faultAt(RegistryFaultPoint::CreateKey))
        return RegistryResult::AccessDenied;
    const std::string normalised = RegistryStore::normalisePath(keyPath);
    const RegistryResult result = changeRoot(keyRoot, [&](RegistryStore& store, bool& changed) {
        // A path that is only the parent of stored keys counts as existing: with Software\A\B
        // stored, creating Software\A opens it without writing the file.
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
        // The path keeps the caller's spelling; lookups fold its case.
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
        // An opened key can lack an entry of its own, as a mere parent or the empty path, and then
        // has no values to find.
        const RegistryValue* found = key ? RegistryStore::findValue(*key, name) : nullptr;
        if (!found)
            return RegistryResult::NotFound;
        // Copied out while the store is still held; `found` points into it.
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
    // Null data stores an empty value, whatever `size` says.
    if (bytes)
        value.data.assign(bytes, bytes + size);
    return changeRoot(root, [&](RegistryStore& store, bool& changed) {
        // createKey rather than findKey, because a key opened as a mere parent gets its own entry
        // with its first value.
        RegistryStore::setValue(store.createKey(path), name, std::move(value));
        // Set even when the same value is stored again, so each successful call rewrites the file.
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
        // A missing key and a missing value both end as NotFound, with nothing written.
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
    // The size is checked as well as the type, since setValue accepts any byte count under any
    // type. `value` is untouched unless the result is Ok.
    if (stored.type != kRegistryDword || stored.data.size() != 4)
        return RegistryResult::WrongType;
    // Reverses dwordValue: 78 56 34 12 gives 0x12345678. Widening before the shift keeps a top
    // byte of 0x80 or more out of an int's sign bit.
    value = static_cast<uint32_t>(stored.data[0]) | static_cast<uint32_t>(stored.data[1]) << 8 |
            static_cast<uint32_t>(stored.data[2]) << 16 | static_cast<uint32_t>(stored.data[3]) << 24;
    return RegistryResult::Ok;
}

RegistryResult RegistryKey::writeDword(const std::string& name, uint32_t value)
{
    const RegistryValue stored = dwordValue(value);
    return setValue(name, stored.type, stored.data.data(), stored.data.size());
}

// Stores the whole list under one lock and with one replacement, so a reader finds either none or
// all of it. When a name occurs twice, the later entry wins.
RegistryResult RegistryKey::writeDwords(const std::vector<std::pair<std::string, uint32_t>>& values)
{
    if (!opened)
        return RegistryResult::InvalidHandle;
    return changeRoot(root, [&](RegistryStore& store, bool& changed) {
        RegistryStore::Key& key = store.createKey(path);
        for (const auto& [name, value] : values)
            RegistryStore::setValue(key, name, dwordValue(value));
        // An empty list leaves the file alone, including any key entry createKey just added to the
        // copy.
        changed = !values.empty();
        return RegistryResult::Ok;
    });
}

RegistryResult RegistryKey::readString(const std::string& name, std::string& value, size_t maxBytes) const
{
    RegistryValue stored;
    const RegistryResult result = queryValue(name, stored);
    if (result != RegistryResult::Ok)
        return result;
    if (stored.type != kRegistryString)
        return RegistryResult::WrongType;
    // The limit counts stored bytes with the terminator: "abc" from writeString takes 4, so a
    // limit of 3 gives MoreData. Zero means no limit.
    if (maxBytes != 0 && stored.data.size() > maxBytes)
        return RegistryResult::MoreData;
    std::string text(stored.data.begin(), stored.data.end());
    // Cuts at the first zero byte; without one, find gives npos and the whole text is kept.
    value = text.substr(0, text.find('\0'));
    return RegistryResult::Ok;
}

RegistryResult RegistryKey::writeString(const std::string& name, const std::string& value)
{
    std::string data = value;
    // The terminator is stored as part of the data. A zero byte inside `value` is stored too, but
    // readString stops there.
    data += '\0';
    return setValue(name, kRegistryString, data.data(), data.size());
}

}  // namespace platform
