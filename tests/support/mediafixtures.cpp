#include "support/mediafixtures.h"

#include "support/testsupport.h"

#include <QDebug>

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

} // namespace TestSupport
