#include "qamqpmethodframe.h"

#include "qamqpcodec_p.h"

QAmqpMethodFrame::QAmqpMethodFrame() : QAmqpFrame(Method) {}

QAmqpMethodFrame::QAmqpMethodFrame(quint16 methodClass, quint16 id)
    : QAmqpFrame(Method), m_methodClass(methodClass), m_id(id)
{
}

qint32 QAmqpMethodFrame::size() const
{
    return m_arguments.size() + 4;
}

void QAmqpMethodFrame::writePayload(QDataStream &stream) const
{
    stream << m_methodClass << m_id;
    stream.writeRawData(m_arguments.constData(), m_arguments.size());
}

void QAmqpMethodFrame::readPayload(QDataStream &stream)
{
    if (m_size < 4) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    stream >> m_methodClass >> m_id;
    QAmqpCodec::readBytes(stream, m_size - 4, &m_arguments);
}
