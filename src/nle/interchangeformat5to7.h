#pragma once

#include "nle/iinterchangeformat.h"

#include <QColor>
#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace Media {
class AudioInfo;
class Timecode;
class FrameFormat;
class FrameRate;
}


namespace NLE::FCP {

struct FCPClipData;
struct FCPFolderData;
struct FCPMarkerData;
struct FCPMultiClipData;
struct FCPMultiClipSequenceData;
struct FCPSequenceData;

//! What one document run shares across its elements: a media file is described
//! at its first reference and only referred to by id afterwards, so every file
//! reference of a document resolves and no file is defined twice.
struct DocumentContext
{
    QSet<QString> writtenFileIds;
    //! Clip items of one clip name are numbered on through the whole document,
    //! so that no two clip items share an id.
    QHash<QString, qint32> clipItemCounters;
    //! Sequences written so far; the clip items of every sequence after the
    //! first carry its number, as two sequences may hold the same clip.
    qint32 sequenceCount = 0;
    //! The "id" attributes of the clips written so far: an editing system
    //! takes a second element of a known id for a reference to the first.
    QSet<QString> clipIds;
    //! The ids of the multiclips described so far, for the same reason.
    QSet<QString> multiclipIds;

    //! Takes `count` clip item numbers of the name; gives the first.
    qint32 reserveClipItems(const QString &name, int count);
    //! The wanted clip id, or the first free "<wanted>-<n>" (n from 2) when a
    //! clip of the document has it already.
    QString claimClipId(const QString &wanted);
    QString claimMulticlipId(const QString &wanted);
};

//! The state of one run of `writeClip` (a multiclip and its angles).
struct WriteClipContext
{
    QString multiclipName;
    qint32 linkClipIndex = -1;
};

//! The FCP 7 XML (xmeml) writer for FCP versions 5 to 7. It holds no state; each
//! builder appends one element to its parent and returns it. The builders a
//! flavour writes differently are virtual (InterchangeFormatPremiere).
class InterchangeFormat5to7 : public IInterchangeFormat
{
public:
    //! A writer for versions 5, 6 and 7; null for any other.
    static InterchangeFormat5to7 *create(int version);

    QByteArray clipDocument(const FCPClipData &clip) const override;
    QByteArray multiclipDocument(const FCPMultiClipData &multiclip) const override;
    QByteArray sequenceDocument(const FCPSequenceData &sequence) const override;
    QByteArray projectDocument(const FCPFolderData &folder) const override;
    QByteArray multiclipSequenceDocument(const FCPMultiClipSequenceData &sequence) const override;
    QString fileSuffix() const override;

    // Element builders.
    QDomElement createImportOptionsElement(QDomDocument &document, QDomElement &parent) const;
    virtual QDomElement createRateElement(QDomDocument &document, QDomElement &parent,
                                          const Media::FrameFormat &format) const;
    QDomElement createTimecodeElement(QDomDocument &document, QDomElement &parent, const QString &reel) const;
    virtual QDomElement createSampleCharacteristicsElement(QDomDocument &document, QDomElement &parent,
                                                           const Media::FrameFormat &format,
                                                           const FCPClipData &clip) const;
    static QString pixelAspectRatioName(const Media::FrameFormat &format);
    virtual void createAudioElement(QDomDocument &document, QDomElement &parent, const FCPClipData &clip) const;
    QDomElement createDiscreteAudioElement(QDomDocument &document, QDomElement &parent,
                                           const Media::AudioInfo &audio, int channel) const;
    QDomElement createAudioFormatElement(QDomDocument &document, QDomElement &parent,
                                         const Media::AudioInfo &audio) const;
    QDomElement createAudioPanFilterElement(QDomDocument &document, QDomElement &parent) const;
    QDomElement createClipItemElement(QDomDocument &document, QDomElement &parent, const QString &baseId,
                                      int clipIndex, int trackIndex) const;
    QDomElement createLinkElement(QDomDocument &document, QDomElement &parent, const QString &clipItemRef,
                                  const QString &mediaType, int trackIndex, int clipIndex, int groupIndex) const;
    void createClipItemLinks(QDomDocument &document, QDomElement &clipItem, const FCPClipData &clip, int clipIndex,
                             bool grouped) const;
    //! The same, for clip items whose ids start with the given base id.
    void createClipItemLinks(QDomDocument &document, QDomElement &clipItem, const FCPClipData &clip,
                             const QString &baseId, int clipIndex, bool grouped) const;
    static QColor convertToFCPColor(const QColor &colour);
    QDomElement createColorElement(QDomDocument &document, QDomElement &parent, const QColor &colour) const;
    QDomElement createLoggingInfoElements(QDomDocument &document, QDomElement &parent, const FCPClipData &clip) const;
    QDomElement createMarkerElement(QDomDocument &document, QDomElement &parent, const FCPMarkerData &marker,
                                    bool premiereStyle) const;
    QDomElement createMultiClipElement(QDomDocument &document, QDomElement &parent, const QString &id) const;
    QDomElement createSourceTrackElement(QDomDocument &document, QDomElement &parent) const;
    static void setDiscreteStreamsAttribute(QDomElement &element, const FCPClipData &clip);
    QDomElement createSequenceFormatElement(QDomDocument &document, QDomElement &parent,
                                            const FCPSequenceData &sequence) const;
    QDomElement createBinElement(QDomDocument &document, QDomElement &parent, const FCPFolderData &folder,
                                 const QString &elementName, DocumentContext &context) const;

    // Clip, sequence and project elements.
    QDomElement createClipElement(QDomDocument &document, QDomElement &parent, const FCPClipData &clip,
                                  DocumentContext &context) const;
    QDomElement writeClip(QDomDocument &document, QDomElement &parent, const FCPClipData &clip,
                          const QList<FCPClipData> &angles, WriteClipContext &clipContext,
                          DocumentContext &context) const;
    QDomElement createXMLSequenceData(QDomDocument &document, QDomElement &parent, const FCPSequenceData &sequence,
                                      DocumentContext &context) const;
    QDomElement createXMLSequenceData(QDomDocument &document, QDomElement &parent,
                                      const FCPMultiClipSequenceData &sequence, DocumentContext &context) const;

protected:
    InterchangeFormat5to7() = default;

    //! The Premiere flavour orders the clip element of its clip and project
    //! documents in its own way and gives its items rates of their own.
    virtual bool isPremiereFlavour() const { return false; }

    //! The video of a media file's description.
    virtual QDomElement createFileVideoElement(QDomDocument &document, QDomElement &media, const FCPClipData &clip,
                                               qint64 mediaFrames) const;
    //! `rate` holding `ntsc` and `timebase`, in this order or the other.
    static QDomElement appendRateElement(QDomDocument &document, QDomElement &parent, const Media::FrameFormat &format,
                                         bool timebaseFirst);
    //! `width`, `height`, `pixelaspectratio` and, for the 601 formats,
    //! `anamorphic` (before the aspect ratio when `anamorphicFirst`).
    static void appendPictureCharacteristics(QDomDocument &document, QDomElement &characteristics,
                                             const Media::FrameFormat &format, const FCPClipData &clip,
                                             bool anamorphicFirst);
    //! `samplecharacteristics` holding `depth` and `samplerate`.
    static QDomElement appendAudioSampleCharacteristics(QDomDocument &document, QDomElement &parent,
                                                        const Media::AudioInfo &audio);
    static QDomElement createAudioSourceTrackElement(QDomDocument &document, QDomElement &parent, int track);
    //! The start and end offsets of a clip that uses part of its media.
    void appendSubclipOffsets(QDomDocument &document, QDomElement &item, const FCPClipData &clip) const;
    //! The `file` element: described in full at the document's first reference.
    QDomElement appendFileElement(QDomDocument &document, QDomElement &parent, const FCPClipData &clip,
                                  bool withNameAndRate, DocumentContext &context, const QString &nameSuffix = QString()) const;
    void appendClipMarkers(QDomDocument &document, QDomElement &parent, const FCPClipData &clip) const;

private:
    //! The xmeml frame around what the body appends to the root.
    template <typename Body>
    QByteArray document(Body body) const;
    QDomElement createDocumentRoot(QDomDocument &document) const;
    static QByteArray documentBytes(const QDomDocument &document);
    void appendSequenceMarkers(QDomDocument &document, QDomElement &parent, const QList<FCPMarkerData> &markers,
                               const Media::Timecode &origin, bool premiereStyle) const;
    void appendSequenceClipItems(QDomDocument &document, QDomElement &media, const QList<FCPClipData> &clips,
                                 const QList<int> &indexes, const FCPMultiClipSequenceData *multiclips,
                                 bool premiereStyle, DocumentContext &context) const;
};

} // namespace NLE::FCP
