#pragma once

#include <QDataStream>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace DeviceControl {

//! One input of a video router, as the device-control service reports it.
class DeviceInput
{
public:
    //! "input_id" (0 when missing) and "mnemonic"; always true.
    bool fromJSON(const QVariant &json);
    bool operator==(const DeviceInput &other) const
    {
        return inputId == other.inputId && mnemonic == other.mnemonic;
    }
    bool operator!=(const DeviceInput &other) const { return !(*this == other); }

    QString mnemonic;
    qint32 inputId = -1;
};

//! The input id as an int32, then the mnemonic.
QDataStream &operator<<(QDataStream &stream, const DeviceInput &input);
QDataStream &operator>>(QDataStream &stream, DeviceInput &input);

} // namespace DeviceControl

Q_DECLARE_METATYPE(DeviceControl::DeviceInput)
