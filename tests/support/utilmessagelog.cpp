/*
 * Catches Qt messages with a static handler that appends to the log in g_current. A new log takes
 * the place of the one before it and puts it back when destroyed, so nested logs must end in
 * reverse order. The queries loop over a copy from messages(), without holding the mutex.
 */
#include "support/utilmessagelog.h"

#include <QStringList>

namespace TestSupport {

namespace {
MessageLog *g_current = nullptr;
}

MessageLog::MessageLog()
    : m_previousLog(g_current)
{
    g_current = this;
    m_previousHandler = qInstallMessageHandler(&MessageLog::handler);
}

MessageLog::~MessageLog()
{
    qInstallMessageHandler(m_previousHandler);
    g_current = m_previousLog;
}

QList<MessageLog::Message> MessageLog::messages() const
{
    QMutexLocker locker(&m_mutex);
    return m_messages;
}

void MessageLog::clear()
{
    QMutexLocker locker(&m_mutex);
    m_messages.clear();
}

QStringList MessageLog::texts(QtMsgType type) const
{
    QStringList result;
    for (const Message &message : messages()) {
        if (message.type == type)
            result.append(message.text);
    }
    return result;
}

bool MessageLog::contains(QtMsgType type, const QStringList &fragments) const
{
    for (const Message &message : messages()) {
        if (message.type != type)
            continue;
        // The fragments must all be in the same message, in whatever order; an empty list matches
        // the first message of the type.
        bool all = true;
        for (const QString &fragment : fragments)
            all = all && message.text.contains(fragment);
        if (all)
            return true;
    }
    return false;
}

void MessageLog::handler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (!g_current)
        return;
    QMutexLocker locker(&g_current->m_mutex);
    g_current->m_messages.append({type, text});
}

} // namespace TestSupport
