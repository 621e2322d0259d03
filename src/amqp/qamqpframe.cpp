#include "qamqpframe.h"

#include "qamqpcodec_p.h"
#include "qamqpglobal.h"
#include "qamqptable.h"

#include <QDateTime>

namespace {

using namespace QAmqpMetaType;

// Seconds of 9999-12-31T23:59:59Z: later timestamps are not dates any program
// means, and QDateTime would overflow on far larger ones.
constexpr quint64 maxTimestamp = 253402300799ULL;

// Short strings hold at most 255 bytes. A longer text is cut at the last whole
// UTF-8 character that fits, so the length octet always matches the bytes.
QByteArray shortStringBytes(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= 255)
        return bytes;
    qAmqpDebug() << Q_FUNC_INFO << "invalid shortstr length: " << bytes.size();
    qWarning() << "QAmqpFrame: a short string of" << bytes.size() << "bytes is cut to 255";
    int cut = 255;
    while (cut > 0 && (quint8(bytes.at(cut)) & 0xC0) == 0x80)
        --cut; // bytes[cut] continues a character: cut before that character starts
    bytes.truncate(cut);
    return bytes;
}

} // namespace

bool QAmqpCodec::readBytes(QDataStream &stream, quint32 len, QByteArray *out)
{
    QIODevice *device = stream.device();
    if (!ok(stream) || !device || quint64(len) > quint64(device->bytesAvailable())) {
        stream.setStatus(QDataStream::ReadPastEnd);
        out->clear();
        return false;
    }
    out->resize(int(len));
    if (len && stream.readRawData(out->data(), int(len)) != int(len)) {
        stream.setStatus(QDataStream::ReadPastEnd);
        out->clear();
        return false;
    }
    return true;
}

QByteArray QAmqpCodec::closeArguments(const CloseReason &reason)
{
    QByteArray arguments;
    QDataStream stream(&arguments, QIODevice::WriteOnly);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortUint, reason.code);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, reason.text);
    stream << reason.classId << reason.methodId;
    return arguments;
}

QAmqpCodec::CloseReason QAmqpCodec::readClose(const QByteArray &arguments)
{
    QDataStream stream(arguments);
    CloseReason reason;
    reason.code = int(QAmqpFrame::readAmqpField(stream, QAmqpMetaType::ShortUint).toUInt());
    reason.text = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::ShortString).toString();
    stream >> reason.classId >> reason.methodId;
    return reason;
}

QAmqpFrame::QAmqpFrame(FrameType type) : m_type(quint8(type)) {}

QAmqpFrame::~QAmqpFrame() = default;

qint32 QAmqpFrame::size() const
{
    return 0;
}

QVariant QAmqpFrame::readAmqpField(QDataStream &stream, QAmqpMetaType::ValueType type)
{
    switch (type) {
    case Boolean: {
        quint8 v = 0;
        stream >> v;
        return v != 0;
    }
    case ShortUint: {
        quint16 v = 0;
        stream >> v;
        return uint(v);
    }
    case LongUint: {
        quint32 v = 0;
        stream >> v;
        return uint(v);
    }
    case LongLongUint: {
        quint64 v = 0;
        stream >> v;
        return qulonglong(v);
    }
    case ShortString:
        return QString::fromUtf8(QAmqpCodec::readSized<quint8>(stream));
    case LongString:
        return QString::fromUtf8(QAmqpCodec::readSized<quint32>(stream));
    case ShortShortUint: {
        quint8 v = 0;
        stream >> v;
        return int(v);
    }
    case Timestamp: {
        quint64 seconds = 0;
        stream >> seconds;
        if (seconds > maxTimestamp) {
            qAmqpDebug() << Q_FUNC_INFO << "timestamp out of range: " << seconds;
            return QDateTime();
        }
        return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
    }
    case Hash: {
        QAmqpTable table;
        stream >> table;
        return QVariant(QVariantHash(table));
    }
    case Void:
        return QVariant();
    default:
        break;
    }
    qAmqpDebug() << Q_FUNC_INFO << "unsupported value type: " << int(type);
    return QVariant();
}

void QAmqpFrame::writeAmqpField(QDataStream &stream, QAmqpMetaType::ValueType type, const QVariant &value)
{
    switch (type) {
    case Boolean:
        stream << quint8(value.toBool() ? 1 : 0);
        return;
    case ShortUint:
        stream << quint16(value.toUInt());
        return;
    case LongUint:
        stream << quint32(value.toUInt());
        return;
    case LongLongUint:
        stream << quint64(value.toULongLong());
        return;
    case ShortString: {
        const QByteArray bytes = shortStringBytes(value.toString());
        stream << quint8(bytes.size());
        stream.writeRawData(bytes.constData(), bytes.size());
        return;
    }
    case LongString: {
        const QByteArray bytes = value.toString().toUtf8();
        stream << quint32(bytes.size());
        stream.writeRawData(bytes.constData(), bytes.size());
        return;
    }
    case ShortShortUint:
        stream << quint8(value.toUInt());
        return;
    case Timestamp: {
        const QDateTime when = value.toDateTime();
        const qint64 seconds = when.isValid() ? when.toSecsSinceEpoch() : 0;
        stream << quint64(qMax<qint64>(seconds, 0));
        return;
    }
    case Hash: {
        const QAmqpTable table = value.userType() == qMetaTypeId<QAmqpTable>() ? value.value<QAmqpTable>()
                                                                            : QAmqpTable(value.toHash());
        stream << table;
        return;
    }
    default:
        break;
    }
    qAmqpDebug() << Q_FUNC_INFO << "unsupported value type: " << int(type);
}

QDataStream &operator<<(QDataStream &stream, const QAmqpFrame &frame)
{
    const qint32 size = frame.size(); // a content header encodes itself here
    stream << frame.m_type << frame.m_channel << quint32(size);
    frame.writePayload(stream);
    stream << quint8(QAmqpFrame::FrameEnd);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, QAmqpFrame &frame)
{
    stream >> frame.m_type >> frame.m_channel >> frame.m_size;
    frame.readPayload(stream);
    return stream;
}
