#pragma once

#include <QDataStream>
#include <QHostAddress>
#include <QMetaType>
#include <QVariant>

//! Where a capture's live preview is streamed: a host and its video and audio ports.
class PreviewDescription
{
public:
    //! "server", "video_port", "audio_port"; a port outside 0..65535 reads as 0.
    bool fromJSON(const QVariant &json);
    //! The address is not null and both ports are above 0.
    bool isUsable() const { return !hostAddress.isNull() && videoPort > 0 && audioPort > 0; }

    QHostAddress hostAddress;
    quint16 videoPort = 65535;
    quint16 audioPort = 65535;
};

//! The address, then the video and audio ports as 16-bit numbers.
QDataStream &operator<<(QDataStream &stream, const PreviewDescription &description);
QDataStream &operator>>(QDataStream &stream, PreviewDescription &description);

Q_DECLARE_METATYPE(PreviewDescription)
