/*
 * Reads a device input from JSON and streams it, with its type registered at start-up so that
 * QVariant can stream it too.
 */
#include "data/deviceinput.h"

#include "data/ingestjson_p.h"

namespace DeviceControl {

namespace {

[[maybe_unused]] const int registered = [] {
    qRegisterMetaType<DeviceInput>("DeviceControl::DeviceInput");
    qRegisterMetaTypeStreamOperators<DeviceInput>("DeviceControl::DeviceInput");
    return 0;
}();

} // namespace

bool DeviceInput::fromJSON(const QVariant &value)
{
    // Anything but a map becomes an empty one here, giving id 0 and an empty mnemonic.
    const QVariantMap map = value.toMap();
    inputId = Ingest::json::int32(map, "input_id", 0);
    mnemonic = map.value(QStringLiteral("mnemonic")).toString();
    return true;
}

QDataStream &operator<<(QDataStream &stream, const DeviceInput &input)
{
    return stream << input.inputId << input.mnemonic;
}

QDataStream &operator>>(QDataStream &stream, DeviceInput &input)
{
    // Must read in the order operator<< writes.
    return stream >> input.inputId >> input.mnemonic;
}

} // namespace DeviceControl
