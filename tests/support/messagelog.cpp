#include "support/messagelog.h"


namespace TestSupport {

namespace {
// Held by a handler for the whole of its append, and by a log as it comes and
// goes: a worker thread that logs while a test's log is destroyed must not
// append to it after it is gone.
QMutex g_currentLock;
MessageLog *g_current = nullptr;
}

MessageLog::MessageLog()
{
    QMutexLocker current(&g_currentLock);
    m_outer = g_current;
    g_current = this;
    m_previous = qInstallMessageHandler(&MessageLog::handler);
}

MessageLog::~MessageLog()
{
    QMutexLocker current(&g_currentLock);
    qInstallMessageHandler(m_previous);
    g_current = m_outer;
}

void MessageLog::handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QMutexLocker current(&g_currentLock);
    MessageLog *log = g_current;
    if (!log)
        return;
    QMutexLocker lock(&log->m_mutex);
    log->m_messages.append({type, QString::fromLatin1(context.category), text});
}

QList<MessageLog::Message> MessageLog::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QStringList MessageLog::texts() const
{
    QStringList result;
    for (const Message &message : messages())
        result << message.text;
    return result;
}

QStringList MessageLog::texts(QtMsgType type) const
{
    QStringList result;
    for (const Message &message : messages()) {
        if (message.type == type)
            result << message.text;
    }
    return result;
}

bool MessageLog::contains(const QString &text) const
{
    for (const Message &message : messages()) {
        if (message.text.contains(text))
            return true;
    }
    return false;
}

bool MessageLog::contains(QtMsgType type, const QString &text) const
{
    return contains(type, QStringList{text});
}

bool MessageLog::contains(QtMsgType type, const QStringList &fragments) const
{
    for (const Message &message : messages()) {
        if (message.type != type)
            continue;
        bool all = true;
        for (const QString &fragment : fragments)
            all = all && message.text.contains(fragment);
        if (all)
            return true;
    }
    return false;
}

void MessageLog::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
}

} // namespace TestSupport
