#include "util/logging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QTextStream>

#include <cstdio>

#include "util/logfile.h"
#include "util/logging_p.h"
#include "util/signalhandler.h"

namespace Util {

Logging::LoggingPrivate::~LoggingPrivate()
{
    if (enabled)
        Log::stopLogging();
}

Logging::Logging(QObject *parent) : QObject(parent), d(new LoggingPrivate(this))
{
    connect(SignalHandler::instance(), &SignalHandler::unixSignalReceived, d, &LoggingPrivate::onSignalReceived);
}

Logging::~Logging() = default;

void Logging::setEnabled(bool enable, const QString &spec)
{
    if (enable == d->enabled)
        return;
    if (enable) {
        // Reaches only the previous handler, never the file.
        qInfo() << "Enable logging (" << spec << ")";
        Log::startLogging(spec);
    } else {
        // The last line of the file before its exit marker.
        qInfo() << "Disable logging (" << spec << ")";
        Log::stopLogging();
    }
    d->enabled = enable;
    d->spec = spec;
}

bool Logging::isEnabled() const
{
    return d->enabled;
}

QString Logging::spec() const
{
    return d->spec;
}

} // namespace Util

namespace Log {

QString fileNameForSpec(const QString &spec)
{
    // An empty log target (a "-log" the parse never reached) gets the usual file
    // rather than the folder's own name, which no file can have.
    if (spec.isEmpty() || spec == QLatin1String("auto") || spec == QLatin1String("debug"))
        return QStringLiteral("kelm-%1.log").arg(applicationLogName());
    if (spec == QLatin1String("quillmere"))
        return QStringLiteral("%1.log").arg(applicationLogName());
    return spec;
}

void startLogging(const QString &spec)
{
    const QSharedPointer<DebugLogger> logger = DebugLogger::instance();
    logger->setOutput(fileNameForSpec(spec));
    if (spec == QLatin1String("debug"))
        logger->setDetailedContext(true);
    qInstallMessageHandler(messageHandler);
}

void stopLogging()
{
    qInstallMessageHandler(nullptr);
    DebugLogger::instance()->close();
    DebugLogger::release();
}

QString contextText(const QMessageLogContext &context, bool detailed)
{
    if (!detailed) {
        if (!context.category || qstrcmp(context.category, "default") == 0)
            return QString();
        return QString::fromLatin1(context.category);
    }
    return QStringLiteral("\t%1#L%2\t%3\t%4\t")
        .arg(QString::fromLatin1(context.file))
        .arg(context.line)
        .arg(QString::fromLatin1(context.function), QString::fromLatin1(context.category));
}

QString formatLine(QtMsgType type, const QString &context, const QString &text)
{
    static const char letters[] = "DWCFI";
    const QChar letter = QLatin1Char(type >= 0 && type < 5 ? letters[type] : '?');
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    if (!context.isEmpty())
        return QStringLiteral("(%1) %2: %3: %4").arg(letter).arg(time, context, text);
    return QStringLiteral("(%1) %2: %3").arg(letter).arg(time, text);
}

namespace {

// Writes the line and returns it, so the standard-error copy is the same text.
QString writeLine(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Holding the logger keeps it alive while a stop runs on another thread.
    const QSharedPointer<DebugLogger> logger = DebugLogger::current();
    const QString line = formatLine(type, contextText(context, logger && logger->detailedContext()), text);
    if (!logger)
        return line;
    QMutexLocker lock(&logger->mutex());
    if (QIODevice *device = logger->output()) {
        QTextStream stream(device);
        stream << line << '\n';
        stream.flush();
    }
    return line;
}

} // namespace

void writeToFile(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    writeLine(type, context, text);
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QByteArray line = writeLine(type, context, text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace Log
