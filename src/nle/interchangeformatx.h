#pragma once

#include "nle/iinterchangeformat.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QSet>
#include <QString>

namespace Media {
class Timecode;
}

namespace NLE::FCP {

//! The FCP X XML (fcpxml 1.5) writer for FCP version 10: clips, multiclips
//! (a multicam media and the mc-clip using it), sequences (a project whose
//! spine lines the clips up) and folder trees (one event, sub-folders as
//! keyword collections).
class InterchangeFormatX : public IInterchangeFormat
{
public:
    QByteArray clipDocument(const FCPClipData &clip) const override;
    QByteArray multiclipDocument(const FCPMultiClipData &multiclip) const override;
    QByteArray sequenceDocument(const FCPSequenceData &sequence) const override;
    QByteArray projectDocument(const FCPFolderData &folder) const override;
    QByteArray multiclipSequenceDocument(const FCPMultiClipSequenceData &sequence) const override;
    QString fileSuffix() const override { return QStringLiteral("fcpxml"); }

    //! Null when the clip has no usable timecodes.
    QDomElement clipElement(QDomDocument &document, QDomElement &parent, const FCPClipData &clip,
                            const QString &keyword) const;
    QDomElement formatElement(QDomDocument &document, QDomElement &resources, const FCPClipData &clip) const;
    QDomElement assetElement(QDomDocument &document, QDomElement &resources, const QDomElement &format,
                             const FCPClipData &clip) const;
    QDomElement multiclipElement(QDomDocument &document, QDomElement &parent, const FCPMultiClipData &multiclip) const;
    QDomElement multiclipMedia(QDomDocument &document, QDomElement &resources,
                               const FCPMultiClipData &multiclip) const;
    QDomElement multicamElement(QDomDocument &document, QDomElement &media, const FCPMultiClipData &multiclip) const;
    QDomElement sequenceElement(QDomDocument &document, QDomElement &parent, const FCPSequenceData &sequence) const;
    void folderElements(QDomDocument &document, QDomElement &event, const FCPFolderData &folder,
                        const QString &keywordPath) const;
    static QString formatName(const FCPClipData &clip);
    static QDomElement findChildElement(const QDomElement &parent, const QString &tag, const QString &attribute,
                                        const QString &value);
    static QDomElement findElement(const QDomDocument &document, const QString &tag, const QString &attribute,
                                   const QString &value);
    static QString uniqueKeyword(const QDomElement &clip);
    //! Rational seconds of the timecode's frame count at its own rate: always
    //! a whole number of frame durations, drop-frame labels included.
    static QString timeText(const Media::Timecode &time);

private:
    // What the resources hold, by id, so that each look-up is a hash probe
    // rather than a walk over a large project's resources (writing stays
    // linear in the clips). It follows whichever resources element it is
    // given; a writer serves one thread at a time.
    struct ResourceIndex
    {
        QDomElement resources;
        QHash<QString, QDomElement> formats; // by name; formats without a known name are never shared
        int formatCount = 0;
        QHash<QString, QDomElement> assets; // by id
        QHash<QString, QDomElement> angles; // mc-angle by angleID
        QSet<QString> mediaIds;
    };
    ResourceIndex &indexFor(const QDomElement &resources) const;
    QDomElement angleElement(const QDomDocument &document, const QString &angleId) const;

    static QDomDocument newDocument(QDomElement &event);
    QByteArray documentBytes(QDomDocument &document) const;
    QDomElement projectElement(QDomDocument &document, QDomElement &parent, const FCPSequenceData &sequence) const;
    void insertKeyword(QDomDocument &document, QDomElement &clipElement, const FCPClipData &clip,
                       const QString &value) const;

    mutable ResourceIndex m_index;
};

} // namespace NLE::FCP
