#include "clients/json/previewdescription.h"

#include "util/variantnumber.h"

namespace {

[[maybe_unused]] const int registered = [] {
    qRegisterMetaType<PreviewDescription>("PreviewDescription");
    qRegisterMetaTypeStreamOperators<PreviewDescription>("PreviewDescription");
    return 0;
}();

quint16 portOf(const QVariantMap &map, const QString &key)
{
    qint64 number = 0;
    if (!Util::variantToInteger(map.value(key), number) || number < 0 || number > 65535)
        return 0;
    return quint16(number);
}

} // namespace

bool PreviewDescription::fromJSON(const QVariant &json)
{
    const QVariantMap map = json.toMap();
    hostAddress = QHostAddress(map.value(QStringLiteral("server")).toString());
    videoPort = portOf(map, QStringLiteral("video_port"));
    audioPort = portOf(map, QStringLiteral("audio_port"));
    return true;
}

QDataStream &operator<<(QDataStream &stream, const PreviewDescription &description)
{
    return stream << description.hostAddress << description.videoPort << description.audioPort;
}

QDataStream &operator>>(QDataStream &stream, PreviewDescription &description)
{
    return stream >> description.hostAddress >> description.videoPort >> description.audioPort;
}
