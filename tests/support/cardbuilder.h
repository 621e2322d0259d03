#pragma once

#include "mediafixtures.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace TestSupport {

//! Writes camera-card trees under a root folder: folders, small placeholder
//! files, sidecar XML from templates and media made by ffmpeg, names spelt
//! exactly as given.
class CardBuilder
{
public:
    explicit CardBuilder(const QString &root);

    QString root() const { return m_root; }
    QString path(const QString &relative) const;
    //! Creates the folder and its parents; returns its absolute path.
    QString folder(const QString &relative) const;
    //! Writes the file (its folders created); returns its absolute path.
    QString file(const QString &relative, const QByteArray &content = QByteArrayLiteral("x")) const;
    //! Writes every file of the list with the placeholder content.
    void files(const QStringList &relatives) const;
    //! Makes the outputs with ffmpeg, names relative to the root (folders made first).
    QStringList media(const QList<MediaFixtures::Output> &outputs, double seconds = 0.08) const;

    //! One clip of a P2 card as its clip XML describes it.
    struct P2Clip
    {
        QString name;
        QString globalId;
        int audioChannels = 2;
        QString startTimecode = QStringLiteral("10:00:00:00");
        QString frameRate = QStringLiteral("50i");
        QString codec = QStringLiteral("DV50_422");
        QString userClipName;
        QString thumbnailFormat = QStringLiteral("BMP");
        //! ClipName and GlobalClipID of the related clips; empty for none.
        QString topName, topId, previousName, previousId, nextName, nextId;
    };
    static QByteArray p2ClipXml(const P2Clip &clip);
    //! Writes the clip XML, the video file and the audio files of the clip.
    void p2Clip(const P2Clip &clip) const;

private:
    QString m_root;
};

} // namespace TestSupport
