#pragma once

#include <QByteArray>
#include <QDebug>
#include <QString>

//! A second base for long-lived objects whose messages start with their name.
class LoggingObject
{
public:
    explicit LoggingObject(const QString &name);
    virtual ~LoggingObject() = default;

    //! A critical message: the prefix, the text and "(error=0x%08x)" for a non-zero code.
    virtual void logError(const QString &text, quint32 code = 0);
    //! The prefix becomes "<name>: " and, with a detail, "<detail>:".
    virtual void setName(const QString &name, const QString &detail = QString());

    QDebug logDebug() const;
    QDebug logInfo() const;
    QDebug logWarning() const;

    QString name() const { return m_name; }
    QString detail() const { return m_detail; }
    QByteArray prefix() const { return m_prefix; }

private:
    QString m_name;
    QString m_detail;
    QByteArray m_prefix;
};
