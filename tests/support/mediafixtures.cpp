#include "support/mediafixtures.h"

#include "support/testsupport.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace TestSupport {

namespace MediaFixtures {

QString make(const QString &dir, const QString &name, const QStringList &options)
{
    const QString path = dir + QLatin1Char('/') + name;
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-nostdin"), QStringLiteral("-y")};
    arguments << options << path;
    QByteArray err;
    if (runProgram(QStringLiteral("ffmpeg"), arguments, nullptr, &err) != 0) {
        qWarning() << "MediaFixtures: ffmpeg failed for" << name << err;
        return QString();
    }
    return path;
}

QString video(const QString &dir, const QString &name, const QStringList &outputOptions)
{
    return make(dir, name,
                QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("testsrc=size=64x48:rate=25"), QStringLiteral("-frames:v"),
                            QStringLiteral("2")}
                    + outputOptions);
}

QString audio(const QString &dir, const QString &name, const QStringList &outputOptions)
{
    return make(dir, name,
                QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("sine=sample_rate=48000:duration=0.04"), QStringLiteral("-ar"),
                            QStringLiteral("48000")}
                    + outputOptions);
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
