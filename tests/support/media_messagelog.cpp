/*
 * Collects Qt log messages in one mutex-guarded list shared by the whole process, from the
 * constructor's installing of the handler until the destructor restores the previous one.
 */
#include "support/media_messagelog.h"

#include <QMutex>
#include <QMutexLocker>
#include <QVector>

namespace TestSupport {

namespace {

struct Captured
{
    QtMsgType type;
    QString text;
};

QMutex mutex;
QVector<Captured> captured;

void capture(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    QMutexLocker lock(&mutex);
    captured.append({type, text});
}

QStringList ofType(bool warnings)
{
    QMutexLocker lock(&mutex);
    QStringList texts;
    for (const Captured &c : qAsConst(captured)) {
        // Every other type, info included, is returned by debugs().
        const bool isWarning = c.type == QtWarningMsg || c.type == QtCriticalMsg;
        if (isWarning == warnings)
            texts << c.text;
    }
    return texts;
}

} // namespace

MessageLog::MessageLog()
{
    // Emptied before the handler is installed, so messages from an earlier log are not counted.
    clear();
    m_previous = qInstallMessageHandler(capture);
}

MessageLog::~MessageLog()
{
    qInstallMessageHandler(m_previous);
}

QStringList MessageLog::warnings() const
{
    return ofType(true);
}

QStringList MessageLog::debugs() const
{
    return ofType(false);
}

void MessageLog::clear()
{
    QMutexLocker lock(&mutex);
    captured.clear();
}

} // namespace TestSupport
