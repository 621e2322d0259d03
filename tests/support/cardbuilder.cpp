#include "cardbuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestSupport {

CardBuilder::CardBuilder(const QString &root) : m_root(QDir(root).absolutePath())
{
    QDir().mkpath(m_root);
}

QString CardBuilder::path(const QString &relative) const
{
    return relative.isEmpty() ? m_root : m_root + QLatin1Char('/') + relative;
}

QString CardBuilder::folder(const QString &relative) const
{
    QDir().mkpath(path(relative));
    return path(relative);
}

QString CardBuilder::file(const QString &relative, const QByteArray &content) const
{
    const QString target = path(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qWarning("CardBuilder: cannot write %s", qPrintable(target));
    out.write(content);
    return target;
}

void CardBuilder::files(const QStringList &relatives) const
{
    for (const QString &relative : relatives)
        file(relative);
}

QStringList CardBuilder::media(const QList<MediaFixtures::Output> &outputs, double seconds) const
{
    for (const MediaFixtures::Output &output : outputs)
        QDir().mkpath(QFileInfo(path(output.name)).absolutePath());
    return MediaFixtures::make(m_root, outputs, seconds);
}

static QString p2Relation(const char *tag, const QString &name, const QString &id)
{
    if (name.isEmpty())
        return QString();
    return QStringLiteral("<%1><ClipName>%2</ClipName><GlobalClipID>%3</GlobalClipID></%1>")
        .arg(QLatin1String(tag), name, id);
}

QByteArray CardBuilder::p2ClipXml(const P2Clip &clip)
{
    QString audio;
    for (int i = 0; i < clip.audioChannels; ++i)
        audio += QStringLiteral("<Audio><AudioFormat>MXF</AudioFormat><SamplingRate>48000</SamplingRate>"
                                "<BitsPerSample>16</BitsPerSample></Audio>");
    const QString relation = p2Relation("Top", clip.topName, clip.topId)
                             + p2Relation("Previous", clip.previousName, clip.previousId)
                             + p2Relation("Next", clip.nextName, clip.nextId);
    const QString text =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
            "<P2Main xmlns=\"urn:schemas-Professional-Plug-in:P2:ClipMetadata:v3.0\">\n"
            "<ClipContent><ClipName>%1</ClipName><GlobalClipID>%2</GlobalClipID><Duration>50</Duration>"
            "<EditUnit>1/25</EditUnit>"
            "%3"
            "<EssenceList><Video><VideoFormat>MXF</VideoFormat><Codec Class=\"\">%4</Codec>"
            "<FrameRate DropFrameFlag=\"false\">%5</FrameRate><StartTimecode>%6</StartTimecode></Video>%7</EssenceList>"
            "<ClipMetadata><UserClipName>%8</UserClipName><Thumbnail><ThumbnailFormat>%9</ThumbnailFormat></Thumbnail>"
            "<Access><CreationDate>2026-03-01T12:00:00+02:00</CreationDate></Access>"
            "<Device><ModelName>AJ-PX270</ModelName></Device></ClipMetadata>"
            "</ClipContent></P2Main>\n")
            .arg(clip.name, clip.globalId,
                 relation.isEmpty() ? QString() : QStringLiteral("<Relation><Connection>%1</Connection></Relation>").arg(relation),
                 clip.codec, clip.frameRate, clip.startTimecode, audio, clip.userClipName, clip.thumbnailFormat);
    return text.toUtf8();
}

void CardBuilder::p2Clip(const P2Clip &clip) const
{
    file(QStringLiteral("CONTENTS/CLIP/%1.XML").arg(clip.name), p2ClipXml(clip));
    file(QStringLiteral("CONTENTS/VIDEO/%1.MXF").arg(clip.name));
    // Written last channel first, so a listing in creation order is not channel order.
    for (int i = clip.audioChannels - 1; i >= 0; --i)
        file(QStringLiteral("CONTENTS/AUDIO/%1%2.MXF").arg(clip.name).arg(i, 2, 10, QLatin1Char('0')));
    folder(QStringLiteral("CONTENTS/ICON"));
    folder(QStringLiteral("CONTENTS/PROXY"));
}

} // namespace TestSupport
