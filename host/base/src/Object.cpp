/*
 * Passes the parent on to QObject and adds no behaviour.
 */
#include "Base/Object.h"

namespace Base {

Object::Object(QObject* parent)
    : QObject(parent)
{
}

Object::~Object() = default;

}  // namespace Base
