#include "database/field.h"

#include <QDataStream>

namespace Kelm {

QDataStream &operator<<(QDataStream &stream, Field field)
{
    return stream << static_cast<qint32>(field);
}

QDataStream &operator>>(QDataStream &stream, Field &field)
{
    qint32 value = 0;
    stream >> value;
    field = static_cast<Field>(value);
    return stream;
}

int registerFieldMetaType()
{
    static const int id = [] {
        const int type = qRegisterMetaType<Field>("Kelm::Field");
        qRegisterMetaTypeStreamOperators<Field>("Kelm::Field");
        return type;
    }();
    return id;
}

namespace {
// Registered before main so queued signals and stored variants can carry it.
const int fieldTypeId = registerFieldMetaType();
}

} // namespace Kelm
