#include "qamqpcontentframe.h"

#include "qamqpcodec_p.h"
#include "qamqpglobal.h"
#include "qamqptable.h"

namespace {

using namespace QAmqpMetaType;

struct PropertyEntry
{
    QAmqpMessage::Property property;
    ValueType type;
};

// The header properties in wire order, highest flag first.
constexpr PropertyEntry propertyTable[] = {
    {QAmqpMessage::ContentType, ShortString}, {QAmqpMessage::ContentEncoding, ShortString},
    {QAmqpMessage::Headers, Hash},            {QAmqpMessage::DeliveryMode, ShortShortUint},
    {QAmqpMessage::Priority, ShortShortUint}, {QAmqpMessage::CorrelationId, ShortString},
    {QAmqpMessage::ReplyTo, ShortString},     {QAmqpMessage::Expiration, ShortString},
    {QAmqpMessage::MessageId, ShortString},   {QAmqpMessage::Timestamp, Timestamp},
    {QAmqpMessage::Type, ShortString},        {QAmqpMessage::UserId, ShortString},
    {QAmqpMessage::AppId, ShortString},       {QAmqpMessage::ClusterID, ShortString},
};

} // namespace

QAmqpContentFrame::QAmqpContentFrame() : QAmqpFrame(Header) {}

QAmqpContentFrame::QAmqpContentFrame(quint16 methodClass) : QAmqpFrame(Header), m_methodClass(methodClass) {}

qint32 QAmqpContentFrame::size() const
{
    m_buffer.clear();
    QDataStream out(&m_buffer, QIODevice::WriteOnly);
    quint16 flags = 0;
    for (const PropertyEntry &entry : propertyTable) {
        if (m_properties.contains(entry.property))
            flags |= quint16(entry.property);
    }
    out << m_methodClass << quint16(0) << m_bodySize << flags;
    for (const PropertyEntry &entry : propertyTable) {
        const auto it = m_properties.constFind(entry.property);
        if (it == m_properties.constEnd())
            continue;
        // A short-string property takes the value's text, so a number such as
        // an expiration goes out as its decimal digits.
        QAmqpFrame::writeAmqpField(out, entry.type, it.value());
    }
    return m_buffer.size();
}

void QAmqpContentFrame::writePayload(QDataStream &stream) const
{
    stream.writeRawData(m_buffer.constData(), m_buffer.size());
}

void QAmqpContentFrame::readPayload(QDataStream &stream)
{
    quint16 weight = 0;
    quint16 flags = 0;
    stream >> m_methodClass >> weight >> m_bodySize >> flags;
    m_properties.clear();
    for (const PropertyEntry &entry : propertyTable) {
        if (!(flags & quint16(entry.property)))
            continue;
        QVariant value = QAmqpFrame::readAmqpField(stream, entry.type);
        if (!QAmqpCodec::ok(stream))
            return;
        if (entry.property == QAmqpMessage::Headers)
            value = QVariant::fromValue(QAmqpTable(value.toHash()));
        m_properties.insert(entry.property, value);
    }
}
