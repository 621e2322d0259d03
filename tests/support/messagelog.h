#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace TestSupport {

//! Collects every Qt message (debug included, from any thread) while it lives and
//! passes nothing on, so a test can check that a warning was or was not written
//! without an exact-match ignoreMessage. Logs nest: the innermost one collects.
class MessageLog
{
public:
    struct Message
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    QList<Message> messages() const;
    QStringList texts() const;
    QStringList texts(QtMsgType type) const;
    QStringList warnings() const { return texts(QtWarningMsg); }
    QStringList debugs() const { return texts(QtDebugMsg); }
    //! All warnings joined by newlines, for readable failure output.
    QString warningText() const { return warnings().join(QLatin1Char('\n')); }
    //! True when some message contains the text.
    bool contains(const QString &text) const;
    bool contains(QtMsgType type, const QString &text) const;
    //! True when one message of the type contains every one of the fragments.
    bool contains(QtMsgType type, const QStringList &fragments) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    mutable QMutex m_mutex;
    QList<Message> m_messages;
    QtMessageHandler m_previous = nullptr;
    MessageLog *m_outer = nullptr;
};

} // namespace TestSupport
