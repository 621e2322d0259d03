#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace TestSupport {

//! Collects every Qt message (debug included) for its lifetime, so a test can
//! check that a warning was or was not written. Messages from other threads are
//! collected too.
class MessageLog
{
public:
    struct Message
    {
        QtMsgType type;
        QString text;
    };

    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    QList<Message> messages() const;
    QStringList texts(QtMsgType type) const;
    QStringList warnings() const { return texts(QtWarningMsg); }
    //! True when a message of the type contains every one of the fragments.
    bool contains(QtMsgType type, const QStringList &fragments) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    mutable QMutex m_mutex;
    QList<Message> m_messages;
    MessageLog *m_previousLog = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace TestSupport
