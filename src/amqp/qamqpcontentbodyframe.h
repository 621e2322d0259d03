#pragma once

#include "qamqpframe.h"

#include <QByteArray>

//! A body frame: one piece of a message body.
class QAmqpContentBodyFrame : public QAmqpFrame
{
public:
    QAmqpContentBodyFrame();

    QByteArray body() const { return m_body; }
    void setBody(const QByteArray &body) { m_body = body; }

    qint32 size() const override;

protected:
    void writePayload(QDataStream &stream) const override;
    void readPayload(QDataStream &stream) override;

private:
    QByteArray m_body;
};
