/*
 * Maps type names to type records for the whole process. A TypeInit enters its record when
 * constructed and takes it out when destroyed, fromName looks records up, and all of them hold the
 * registry's mutex.
 */
#include "Base/Type.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>

namespace {

struct TypeRegistry {
    QMutex mutex;  // guards types
    QHash<QByteArray, const Base::Type*> types;
};

TypeRegistry& registry()
{
    // Static TypeInit objects may be constructed before other statics. Building the registry
    // inside the first call also makes it outlive the object that made that call.
    static TypeRegistry instance;
    return instance;
}

}  // namespace

namespace Base {

const Type* Type::fromName(const char* name)
{
    if (!name)
        return nullptr;
    TypeRegistry& types = registry();
    QMutexLocker lock(&types.mutex);
    return types.types.value(QByteArray(name), nullptr);
}

TypeInit::TypeInit(const Type* type)
    : entered(nullptr)
{
    if (!type || !type->name)
        return;
    TypeRegistry& types = registry();
    QMutexLocker lock(&types.mutex);
    const QByteArray key(type->name);
    // The first record of a name stays. The later object keeps a null entered, so its destructor
    // leaves the other's record alone.
    if (types.types.contains(key))
        return;
    types.types.insert(key, type);
    entered = type;
}

// A plug-in's registration goes with its library, so that no record of an unloaded
// library stays behind.
TypeInit::~TypeInit()
{
    if (!entered)
        return;
    TypeRegistry& types = registry();
    QMutexLocker lock(&types.mutex);
    const QByteArray key(entered->name);
    if (types.types.value(key) == entered)
        types.types.remove(key);
}

}  // namespace Base
