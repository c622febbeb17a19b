#pragma once

#include <zel/export.h>

#include <memory>

namespace zel {

class ParametersPrivate;

// Named parameters of a few plain types under case-sensitive text keys. A setter replaces
// whatever the key held. A getter of an absent key, or of a key holding another type,
// gives false, 0, 0.0 or leaves the buffer untouched; getters never add a key.
class ZEL_EXPORT Parameters {
public:
    Parameters();
    Parameters(const Parameters& other);
    ~Parameters();
    Parameters& operator=(const Parameters& other);

    void setParameter(const char* key, bool value);  // stored as the int 1 or 0
    void setParameter(const char* key, int value);
    void setParameter(const char* key, unsigned int value);
    void setParameter(const char* key, double value);
    void setParameter(const char* key, const char* value);

    bool parameterBool(const char* key) const;
    int parameterInt(const char* key) const;
    unsigned int parameterUInt(const char* key) const;
    double parameterDouble(const char* key) const;
    // Copies at most size - 1 characters and always terminates.
    void parameterString(const char* key, char* buffer, int size) const;

private:
    ParametersPrivate* yr_d();
    const ParametersPrivate* yr_d() const;

    std::unique_ptr<ParametersPrivate> d;
};

} // namespace zel
