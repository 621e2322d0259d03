#include "support/messagelog.h"

#include <atomic>

namespace TestSupport {

namespace {
std::atomic<MessageLog *> g_current{nullptr};
}

MessageLog::MessageLog()
{
    m_outer = g_current.exchange(this);
    m_previous = qInstallMessageHandler(&MessageLog::handler);
}

MessageLog::~MessageLog()
{
    qInstallMessageHandler(m_previous);
    g_current.store(m_outer);
}

void MessageLog::handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    MessageLog *log = g_current.load();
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
