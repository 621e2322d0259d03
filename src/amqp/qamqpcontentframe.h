#pragma once

#include "qamqpframe.h"
#include "qamqpmessage.h"

#include <QByteArray>

//! A content header: class, body size and the message properties.
class QAmqpContentFrame : public QAmqpFrame
{
public:
    QAmqpContentFrame();
    explicit QAmqpContentFrame(quint16 methodClass);

    quint16 methodClass() const { return m_methodClass; }
    qint64 bodySize() const { return m_bodySize; }
    void setBodySize(qint64 size) { m_bodySize = size; }
    QAmqpMessage::PropertyHash properties() const { return m_properties; }
    QVariant property(QAmqpMessage::Property property) const { return m_properties.value(property); }
    void setProperty(QAmqpMessage::Property property, const QVariant &value) { m_properties.insert(property, value); }

    //! Encodes the payload into the frame's buffer and returns its length; the
    //! frame writer calls it before writePayload.
    qint32 size() const override;

protected:
    void writePayload(QDataStream &stream) const override;
    void readPayload(QDataStream &stream) override;

private:
    quint16 m_methodClass = 0;
    qint64 m_bodySize = 0;
    QAmqpMessage::PropertyHash m_properties;
    mutable QByteArray m_buffer;
};
