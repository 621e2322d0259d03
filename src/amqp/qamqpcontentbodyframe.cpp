#include "qamqpcontentbodyframe.h"

#include "qamqpcodec_p.h"

QAmqpContentBodyFrame::QAmqpContentBodyFrame() : QAmqpFrame(Body) {}

qint32 QAmqpContentBodyFrame::size() const
{
    return m_body.size();
}

void QAmqpContentBodyFrame::writePayload(QDataStream &stream) const
{
    stream.writeRawData(m_body.constData(), m_body.size());
}

void QAmqpContentBodyFrame::readPayload(QDataStream &stream)
{
    QAmqpCodec::readBytes(stream, m_size, &m_body);
}
