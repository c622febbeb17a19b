#pragma once

#include <QObject>

#include "BaseExport.h"

namespace Base {

// The base of the host's objects that plug-ins derive from (commands).
class BASE_EXPORT Object : public QObject {
    Q_OBJECT
public:
    explicit Object(QObject* parent = nullptr);
    ~Object() override;
};

}  // namespace Base
