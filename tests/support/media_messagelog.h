#pragma once

#include <QStringList>
#include <QtGlobal>

namespace TestSupport {

//! Captures the Qt messages (debug, warning, critical) logged while it lives,
//! so a test can check both that a warning was logged and that none was.
class MessageLog
{
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    QStringList warnings() const;
    QStringList debugs() const;
    //! All warnings joined by newlines, for readable failure output.
    QString warningText() const { return warnings().join(QLatin1Char('\n')); }
    void clear();

private:
    QtMessageHandler m_previous;
};

} // namespace TestSupport
