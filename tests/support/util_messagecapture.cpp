/*
 * Catches Qt messages with a static handler, which finds the active capture through g_capture.
 * Captures nest: each one remembers the capture and the handler that were there before it and puts
 * both back, so they must end in the reverse order of their construction. While an inner capture
 * lives, the outer one receives nothing. The queries work on a copy of the list taken under the
 * mutex.
 */
#include "support/util_messagecapture.h"

#include <atomic>

namespace TestSupport {

namespace {
std::atomic<MessageCapture *> g_capture{nullptr};
}

MessageCapture::MessageCapture()
{
    // The pointer is set before the handler is installed, so the first message already finds its
    // capture.
    m_outer = g_capture.exchange(this);
    m_previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_previous);
    g_capture.store(m_outer);
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    MessageCapture *capture = g_capture.load();
    if (!capture)
        return;
    QMutexLocker lock(&capture->m_mutex);
    capture->m_messages.append({type, QString::fromLatin1(context.category), text});
}

QList<MessageCapture::Message> MessageCapture::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QStringList MessageCapture::texts() const
{
    QStringList result;
    for (const Message &message : messages())
        result << message.text;
    return result;
}

QStringList MessageCapture::texts(QtMsgType type) const
{
    QStringList result;
    for (const Message &message : messages()) {
        if (message.type == type)
            result << message.text;
    }
    return result;
}

bool MessageCapture::contains(const QString &text) const
{
    for (const Message &message : messages()) {
        if (message.text.contains(text))
            return true;
    }
    return false;
}

bool MessageCapture::contains(QtMsgType type, const QString &text) const
{
    for (const Message &message : messages()) {
        if (message.type == type && message.text.contains(text))
            return true;
    }
    return false;
}

void MessageCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
}

} // namespace TestSupport
