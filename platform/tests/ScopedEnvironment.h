/*
 * Lets a test change the environment for one scope, saving the old value before the new one is
 * applied.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets (or with nullopt unsets) an environment variable and restores it when destroyed.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : variableName(name)
    {
        // Copied at once, because setenv may invalidate the pointer. An unset variable leaves
        // previous empty, so the destructor unsets it again.
        if (const char* old = std::getenv(name))
            previous = old;
        apply(value);
    }
    ~ScopedEnvironment() { apply(previous); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void apply(const std::optional<std::string>& value)
    {
        if (value)
            setenv(variableName.c_str(), value->c_str(), 1);
        else
            unsetenv(variableName.c_str());
    }

    std::string variableName;
    std::optional<std::string> previous;
};
