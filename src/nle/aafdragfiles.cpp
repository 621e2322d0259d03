/*
 * Fetches AAF bytes from the metadata server and writes them to a file that can be dragged out.
 * For a single clip, createMasterClipAafFile first asks the server to build a master clip and, if
 * that yields no file, falls back to the AAF data stored for the clip's video file.
 * createMulticamAafFile turns a list of clips into one multicam request and has no such fallback.
 * Both pass the answer through storeInterchangeResult, and an empty path or a default QFileInfo
 * means that there is nothing to drag.
 */
#include "nle/aafdragfiles.h"

#include "clients/json/metadatajsonclient.h"
#include "database/smallqueries.h"
#include "nle/dragclient.h"
#include "nle/dragdata.h"
#include "nle/dragsequence.h"
#include "nle/fcpinterchange.h"
#include "nle/dragflags.h"

#include <QDebug>
#include <QSet>

namespace Aaf {

QString createAafFile(const QString &baseName, int fileId)
{
    const QString reference = SQL::Aaf::aafData(fileId);
    if (reference.isEmpty()) {
        qWarning() << "Failed to query for aaf file data";
        return QString();
    }
    const QByteArray bytes = NLE::dragClient()->getAafData(reference);
    qDebug() << "Aaf::getFileData got" << bytes.size() << "bytes of aaf data for" << fileId;
    // An empty AAF file would reach the editing system as a broken clip.
    if (bytes.isEmpty())
        return QString();
    return NLE::createAaf(baseName, bytes);
}

} // namespace Aaf

namespace NLE {

// Appends to the caller's list, so entries already in it stay in front. The proxy entry is
// appended directly rather than through addInterchangeField, so a second call on the same list
// would add it again.
void addClipInterchangeFields(const Kelm::ClipPtr &clip, const QString &comment,
                              QList<Kelm::InterchangeField> &fields)
{
    const Kelm::ClipMetaData metadata = clip->metaData();
    addInterchangeField(QStringLiteral("Comments"), fields, comment);
    addInterchangeField(QStringLiteral("Take"), fields, metadata.take());
    addInterchangeField(QStringLiteral("Scene"), fields, metadata.scene());
    if (clip->id() > 0) {
        const QString proxy = clip->clipData().proxy(1);
        if (!proxy.isEmpty())
            fields.append(Kelm::InterchangeField{QStringLiteral("Proxy File"), proxy});
    }
}

// Reads the static last error of the JSON client, so call this straight after the request that
// produced the result, before another request is made.
QString storeInterchangeResult(const Kelm::InterchangeResult &result, const QString &baseName, const char *emptyText,
                               const char *createdText)
{
    if (result.data.isEmpty()) {
        qWarning() << emptyText << Util::JSONClient::lastError();
        return QString();
    }
    const QString path = createAaf(baseName, result.data);
    if (!path.isEmpty())
        qDebug() << createdText << path;
    return path;
}

// The fields are taken by value, so the entries added here stay out of the caller's list.
QFileInfo createMasterClipAafFile(const Kelm::ClipPtr &clip, const QList<Kelm::InterchangeMarker> &markers,
                                  QList<Kelm::InterchangeField> fields)
{
    const QString comment = clip->assetData() ? clip->assetData()->comment() : QString();
    addClipInterchangeFields(clip, comment, fields);
    const Kelm::InterchangeFile file = interchangeFileForClip(clip, currentType());
    // completeBaseName drops only the last suffix: "A001.B.mxf" gives "A001.B".
    const QString baseName = QFileInfo(clip->mediaFileName()).completeBaseName();
    const QString path = storeInterchangeResult(NLE::dragClient()->createMasterClip(file, markers, fields), baseName,
                                                "createMasterClip: no master clip data returned from server",
                                                "createMarkersClip: created an aaf file:");
    if (!path.isEmpty())
        return QFileInfo(path);
    const int fileId = clip->videoEssenceData().fileData().fileID();
    // Asking first keeps a file without stored data from causing the warning in createAafFile.
    if (!SQL::Aaf::hasAafData(fileId))
        return QFileInfo();
    const QString stored = Aaf::createAafFile(baseName, fileId);
    if (stored.isEmpty())
        return QFileInfo();
    qDebug() << "createMasterClipFile: created an AAF file:" << stored;
    return QFileInfo(stored);
}

QFileInfo createMulticamAafFile(const Kelm::ClipPtrList &clips)
{
    if (clips.isEmpty())
        return QFileInfo();
    const Kelm::ClipPtr first = clips.first();
    const QString name = first->displayName(0) + QLatin1String(" - multi");
    const Media::TimecodePeriod reference = first->period();
    QSet<int> captures;
    QList<Kelm::InterchangeClip> angles;
    // Each clip pointer is copied because the body replaces it with the drag version; the capture
    // id is taken from the original before that.
    for (Kelm::ClipPtr clip : clips) {
        captures.insert(clip->captureId());
        clip = dragClipForPeriod(clip, clip->period());
        Kelm::InterchangeClip angle;
        angle.file = interchangeFileForClip(clip, currentType());
        // With a start timecode of 1100 frames, an offset of 100 and a first clip 250 frames long,
        // the angle gets start and in 1000 and out 1250.
        angle.start = clip->startTimecode() - masterMobOffset(clip);
        angle.in = angle.start;
        // Every angle spans the first angle's length from its own start.
        angle.out = angle.start + int(reference.duration());
        angles.append(angle);
    }
    QList<Kelm::InterchangeMarker> markers;
    // Markers are sent only when all angles come from one capture; with two or more captures the
    // list stays empty.
    if (captures.size() == 1) {
        QList<FCP::FCPMarkerData> unused;
        const Media::Timecode origin = Media::Timecode::fromFrames(0, first->videoEssenceData().frameRate());
        clipMarkersForDrag(*captures.cbegin(), reference, origin, markers, unused);
    }
    const QString path = storeInterchangeResult(NLE::dragClient()->createMulticam(angles, name, markers, {}), name,
                                                "createMulticamFile: no multicam data returned from server",
                                                "createMulticamFile: created an aaf file:");
    return path.isEmpty() ? QFileInfo() : QFileInfo(path);
}

} // namespace NLE
