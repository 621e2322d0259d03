#include "support/mediafixtures.h"

#include "support/testsupport.h"

#include <QDebug>
#include <QFile>

namespace TestSupport {

namespace MediaFixtures {

QStringList make(const QString &dir, const QList<Output> &outputs, double seconds)
{
    const QString length = QString::number(seconds, 'f', 3);
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-nostdin"), QStringLiteral("-y"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-t"), length,
                          QStringLiteral("-i"), QStringLiteral("testsrc=size=64x48:rate=25"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-t"), length,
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

QByteArray decode(const QStringList &input, const QStringList &outputOptions)
{
    const QStringList arguments = QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                              QStringLiteral("error"), QStringLiteral("-nostdin")}
                                + input + outputOptions + QStringList{QStringLiteral("-")};
    QByteArray out, err;
    if (runProgram(QStringLiteral("ffmpeg"), arguments, &out, &err) != 0) {
        qWarning() << "MediaFixtures: ffmpeg failed:" << err;
        return QByteArray();
    }
    return out;
}

QList<QByteArray> decodeEach(const QStringList &paths, const QStringList &outputOptions, const QString &suffix,
                             const QStringList &inputOptions)
{
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-nostdin"), QStringLiteral("-y")};
    for (const QString &path : paths)
        arguments << inputOptions << QStringLiteral("-i") << path;
    for (int i = 0; i < paths.size(); ++i)
        arguments << QStringLiteral("-map") << QString::number(i) << outputOptions << paths[i] + suffix;
    QByteArray err;
    QList<QByteArray> decoded;
    if (runProgram(QStringLiteral("ffmpeg"), arguments, nullptr, &err) != 0) {
        qWarning() << "MediaFixtures: ffmpeg failed:" << err;
        return decoded;
    }
    for (const QString &path : paths) {
        QFile file(path + suffix);
        decoded << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return decoded;
}

QStringList frameMd5s(const QStringList &input, const QString &pixelFormat)
{
    const QByteArray text = decode(input, {QStringLiteral("-pix_fmt"), pixelFormat, QStringLiteral("-f"),
                                           QStringLiteral("framemd5")});
    QStringList hashes;
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        hashes << QString::fromLatin1(line.split(',').last().trimmed());
    }
    return hashes;
}

QMap<QString, QString> probe(const QString &path, const QString &streamType, const QStringList &entries)
{
    QByteArray out, err;
    const QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                streamType + QStringLiteral(":0"), QStringLiteral("-show_entries"),
                                QStringLiteral("stream=") + entries.join(QLatin1Char(',')), QStringLiteral("-of"),
                                QStringLiteral("default=noprint_wrappers=1"), path};
    QMap<QString, QString> values;
    if (runProgram(QStringLiteral("ffprobe"), arguments, &out, &err) != 0) {
        qWarning() << "MediaFixtures: ffprobe failed:" << err;
        return values;
    }
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1).trimmed());
    }
    return values;
}

} // namespace MediaFixtures

} // namespace TestSupport
