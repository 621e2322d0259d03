#include "support/mediafixtures.h"

#include "support/testsupport.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace TestSupport {

namespace MediaFixtures {

QStringList make(const QString &dir, const QList<Output> &outputs)
{
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-nostdin"), QStringLiteral("-y"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-t"), QStringLiteral("0.08"),
                          QStringLiteral("-i"), QStringLiteral("testsrc=size=64x48:rate=25"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-t"), QStringLiteral("0.08"),
                          QStringLiteral("-i"), QStringLiteral("sine=sample_rate=48000")};
    QStringList paths;
    for (const Output &output : outputs) {
        paths << dir + QLatin1Char('/') + output.name;
        arguments << output.options << paths.last();
    }
    QByteArray err;
    if (runProgram(QStringLiteral("ffmpeg"), arguments, nullptr, &err) != 0) {
        qWarning() << "MediaFixtures: ffmpeg failed:" << err;
        return QStringList();
    }
    return paths;
}

QStringList video(const QStringList &options)
{
    return QStringList{QStringLiteral("-map"), QStringLiteral("0:v")} + options;
}

QStringList audio(const QStringList &options)
{
    return QStringList{QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-ar"), QStringLiteral("48000")}
        + options;
}

} // namespace MediaFixtures

namespace {

struct Captured
{
    QMutex mutex;
    QStringList warnings;
    QStringList debugs;
    QtMessageHandler previous = nullptr;
};

Captured &captured()
{
    static Captured instance;
    return instance;
}

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Captured &c = captured();
    {
        QMutexLocker locker(&c.mutex);
        if (type == QtWarningMsg)
            c.warnings << message;
        else if (type == QtDebugMsg)
            c.debugs << message;
    }
    if (c.previous)
        c.previous(type, context, message);
}

} // namespace

MediaMessageLog::MediaMessageLog()
{
    clear();
    captured().previous = qInstallMessageHandler(capture);
}

MediaMessageLog::~MediaMessageLog()
{
    qInstallMessageHandler(captured().previous);
}

QStringList MediaMessageLog::warnings() const
{
    QMutexLocker locker(&captured().mutex);
    return captured().warnings;
}

QStringList MediaMessageLog::debugs() const
{
    QMutexLocker locker(&captured().mutex);
    return captured().debugs;
}

bool MediaMessageLog::hasWarning(const QString &text) const
{
    for (const QString &warning : warnings()) {
        if (warning.contains(text))
            return true;
    }
    return false;
}

void MediaMessageLog::clear()
{
    QMutexLocker locker(&captured().mutex);
    captured().warnings.clear();
    captured().debugs.clear();
}

} // namespace TestSupport
