/*
 * Looks up values by key and copies texts out; a null key, an absent key and a value of another
 * type all end as a null pointer.
 */
#include "property_store_p.h"

#include <algorithm>
#include <cstring>

namespace zel {

const PropertyValue* PropertyStore::find(const char* key) const
{
    if (!key)
        return nullptr;
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
}

void PropertyStore::copyText(const char* key, char* buffer, int size) const
{
    const PropertyValue* value = find(key);
    const std::string* text = value ? boost::get<std::string>(value) : nullptr;
    if (!text || !buffer || size < 1)
        return;
    // The size is at least 1 here, so the subtraction cannot wrap: "hello" with size 4 becomes
    // "hel".
    const std::size_t length = std::min(text->size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text->data(), length);
    buffer[length] = '\0';
}

} // namespace zel
