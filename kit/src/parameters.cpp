/*
 * Keeps named parameters in a typed store that each Parameters object owns alone, copies included.
 * Numbers are not converted on reading: a value stored as one type reads as zero through the
 * getter of another.
 */
#include <zel/parameters.h>

#include "property_store_p.h"

namespace zel {

class ParametersPrivate {
public:
    PropertyStore store;
};

Parameters::Parameters() : d(std::make_unique<ParametersPrivate>()) {}

Parameters::Parameters(const Parameters& other) : d(std::make_unique<ParametersPrivate>(*other.yr_d())) {}

Parameters::~Parameters() = default;

Parameters& Parameters::operator=(const Parameters& other)
{
    // Assignment replaces the whole store, so keys that only the target had are gone afterwards.
    if (this != &other)
        yr_d()->store = other.yr_d()->store;
    return *this;
}

ParametersPrivate* Parameters::yr_d()
{
    return d.get();
}

const ParametersPrivate* Parameters::yr_d() const
{
    return d.get();
}

void Parameters::setParameter(const char* key, bool value)
{
    // Stored as an int: parameterInt reads it back as 0 or 1, and parameterBool takes any nonzero
    // int as true.
    yr_d()->store.set(key, value ? 1 : 0);
}

void Parameters::setParameter(const char* key, int value)
{
    yr_d()->store.set(key, value);
}

void Parameters::setParameter(const char* key, unsigned int value)
{
    yr_d()->store.set(key, value);
}

void Parameters::setParameter(const char* key, double value)
{
    yr_d()->store.set(key, value);
}

void Parameters::setParameter(const char* key, const char* value)
{
    // A null text leaves the key's earlier value in place.
    if (value)
        yr_d()->store.set(key, std::string(value));
}

bool Parameters::parameterBool(const char* key) const
{
    return yr_d()->store.get(key, 0) != 0;
}

int Parameters::parameterInt(const char* key) const
{
    return yr_d()->store.get(key, 0);
}

unsigned int Parameters::parameterUInt(const char* key) const
{
    // The 0u selects the unsigned type, so a 5 stored as int gives 0 here.
    return yr_d()->store.get(key, 0u);
}

double Parameters::parameterDouble(const char* key) const
{
    return yr_d()->store.get(key, 0.0);
}

void Parameters::parameterString(const char* key, char* buffer, int size) const
{
    yr_d()->store.copyText(key, buffer, size);
}

} // namespace zel
