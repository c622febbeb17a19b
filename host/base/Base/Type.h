#pragma once

#include "BaseExport.h"

namespace Gui {
class CmdBase;
}

namespace Base {

// The type record of a class that the host creates by type: its fully qualified name,
// the record of its parent class and its creation function. Feature plug-ins keep one
// static record per command class, fill parent and factory at library load and enter
// the record in the host's type registry with a static TypeInit.
struct BASE_EXPORT Type {
    const char* name;
    const Type* parent;
    Gui::CmdBase* (*factory)();

    // The parent record; null at the root.
    const Type* base() const { return parent; }

    // The registered record of that name, or null.
    static const Type* fromName(const char* name);
};

// Enters a type record in the registry for as long as it lives. A second record of a
// name already registered is not entered.
class BASE_EXPORT TypeInit {
public:
    explicit TypeInit(const Type* type);
    ~TypeInit();
    TypeInit(const TypeInit&) = delete;
    TypeInit& operator=(const TypeInit&) = delete;

private:
    const Type* entered;
};

}  // namespace Base
