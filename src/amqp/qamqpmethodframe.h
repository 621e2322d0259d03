#pragma once

#include "qamqpframe.h"

#include <QByteArray>

//! A method frame: class, method id and the encoded argument list.
class QAmqpMethodFrame : public QAmqpFrame
{
public:
    QAmqpMethodFrame();
    QAmqpMethodFrame(quint16 methodClass, quint16 id);

    quint16 methodClass() const { return m_methodClass; }
    quint16 id() const { return m_id; }
    QByteArray arguments() const { return m_arguments; }
    void setArguments(const QByteArray &arguments) { m_arguments = arguments; }

    qint32 size() const override;

protected:
    void writePayload(QDataStream &stream) const override;
    void readPayload(QDataStream &stream) override;

private:
    quint16 m_methodClass = 0;
    quint16 m_id = 0;
    QByteArray m_arguments;
};
