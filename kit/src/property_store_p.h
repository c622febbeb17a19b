#pragma once

#include <boost/variant.hpp>

#include <map>
#include <string>

namespace zel {

// The value of a named property or parameter.
using PropertyValue = boost::variant<int, unsigned int, double, std::string>;

// Values under byte-wise compared text keys. A null key is never stored and reads as
// absent; reads of a key that holds another type give the absent-key result.
class PropertyStore {
public:
    template <typename T>
    void set(const char* key, T value)
    {
        if (key)
            values[key] = PropertyValue(std::move(value));
    }

    template <typename T>
    T get(const char* key, T absent) const
    {
        const PropertyValue* value = find(key);
        const T* typed = value ? boost::get<T>(value) : nullptr;
        return typed ? *typed : absent;
    }

    // Copies the text with its terminating NUL into buffer (capacity `size` bytes), cut to
    // size - 1 characters; nothing is written for an absent key or a size below 1.
    void copyText(const char* key, char* buffer, int size) const;

private:
    const PropertyValue* find(const char* key) const;

    std::map<std::string, PropertyValue> values;
};

} // namespace zel
