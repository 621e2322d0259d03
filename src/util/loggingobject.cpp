#include "util/loggingobject.h"

LoggingObject::LoggingObject(const QString &name) : m_name(name), m_prefix(name.toLatin1() + ':') {}

void LoggingObject::setName(const QString &name, const QString &detail)
{
    m_name = name;
    m_detail = detail;
    m_prefix = name.toLatin1() + ": ";
    if (!detail.isEmpty())
        m_prefix += detail.toLatin1() + ':';
}

void LoggingObject::logError(const QString &text, quint32 code)
{
    const QString error = code != 0 ? QStringLiteral("(error=0x%1)").arg(code, 8, 16, QLatin1Char('0')) : QString();
    qCritical().noquote() << m_prefix.constData() << text << error;
}

QDebug LoggingObject::logDebug() const
{
    return qDebug().noquote() << m_prefix.constData();
}

QDebug LoggingObject::logInfo() const
{
    return qInfo().noquote() << m_prefix.constData();
}

QDebug LoggingObject::logWarning() const
{
    return qWarning().noquote() << m_prefix.constData();
}
