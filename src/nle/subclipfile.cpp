/*
 * Builds the file for a dragged range or log entry. The markers, fields and field definitions are
 * gathered first, then the media decides the route: OP-Atom clips go to the metadata server, which
 * returns AAF data to store, and others are written as an FCP clip file. On either route an empty
 * QFileInfo reports failure.
 */
#include "nle/subclipfile.h"

#include "clients/json/metadatajsonclient.h"
#include "nle/aafdragfiles.h"
#include "nle/dragclient.h"
#include "nle/dragdata.h"
#include "nle/dragflags.h"
#include "nle/dragsequence.h"
#include "nle/fcpclipbuilder.h"
#include "nle/fcpinterchange.h"

#include <QDebug>
#include <QHash>
#include <QMutex>

// A name not seen before starts at 0, so the clip "Take" gives "Take_0", then "Take_1". Each clip
// name has its own count.
QString nextSubClipName(const QString &clipName)
{
    // Drags write their files on workers of their own, which may overlap.
    static QMutex lock;
    static QHash<QString, int> counts;
    QMutexLocker locker(&lock);
    int &count = counts[clipName];
    return QStringLiteral("%1_%2").arg(clipName).arg(count++);
}

QFileInfo buildSubClipFile(Kelm::ClipPtr clip, int logEntryId, const Media::Timecode &in, const Media::Timecode &out,
                           const QString &name, const QString &comment)
{
    if (!clip || in.frameRate().isNull() || out.frameRate().isNull()) {
        qDebug() << "invalid in or out times - can't create subclip";
        return QFileInfo();
    }
    const Media::TimecodePeriod period(in, out);
    // From here on clip is the one chosen for the period, so the markers, fields and media below
    // all describe that clip and not the one passed in.
    clip = dragClipForPeriod(clip, period);

    QList<Kelm::InterchangeMarker> markers;
    QList<NLE::FCP::FCPMarkerData> fcpMarkers;
    const Media::Timecode origin = Media::Timecode::fromFrames(0, clip->videoEssenceData().frameRate());
    clipMarkersForDrag(clip->captureId(), period, origin, markers, fcpMarkers);

    const Kelm::CustomConfiguration current = NLE::dragTemplate();
    QList<Kelm::CustomMetaDataFieldData> definitions;
    if (current.isValid())
        definitions = current.fieldsExtending(Kelm::CustomMetaDataField::Assets);
    QList<Kelm::InterchangeField> fields;
    clipFieldsForDrag(clip, definitions, fields);
    if (logEntryId > 0) {
        const QList<Kelm::CustomMetaDataFieldData> logDefinitions =
            current.isValid() ? current.fieldsExtending(Kelm::CustomMetaDataField::Logs)
                              : QList<Kelm::CustomMetaDataFieldData>();
        // The log definitions are looked up apart from those of the clip and joined to them
        // afterwards, so each query gets only its own kind.
        logEntryFieldsForDrag(logEntryId, logDefinitions, fields);
        definitions += logDefinitions;
    }

    if (Kelm::Clip::isOpAtomClip(clip)) {
        const QString baseName = QFileInfo(clip->mediaFileName()).completeBaseName();
        const QString subclipName = name.isEmpty() ? nextSubClipName(clip->displayName(0)) : name;
        Kelm::InterchangeClip subclip;
        subclip.file = interchangeFileForClip(clip, NLE::currentType());
        // At 25 fps a clip starting at 10:00:00:00 with an offset of 50 frames gets the start
        // 09:59:58:00. The in and out points are passed unshifted.
        subclip.start = clip->startTimecode() - masterMobOffset(clip);
        subclip.in = in;
        subclip.out = out;
        // The comment reaches the server through these fields, so this has to come before
        // createSubClip().
        NLE::addClipInterchangeFields(clip, comment, fields);
        const QString path = NLE::storeInterchangeResult(
            NLE::dragClient()->createSubClip(subclip, subclipName, markers, fields), baseName,
            "createSubClipFile: no sub clip data returned from server", "createSubClipFile: created an aaf file:");
        return path.isEmpty() ? QFileInfo() : QFileInfo(path);
    }

    NLE::FCP::FCPClipData data = NLE::FCP::createSubClip(clip, definitions);
    // Without a name the one set by createSubClip() stays; the running count serves the server
    // route only.
    if (!name.isEmpty())
        data.name = name;
    data.in = in;
    data.out = out;
    data.wholeClip = false;
    data.logNote = comment;
    data.markers = fcpMarkers;
    data.premiereStyle = true;
    const QString path = NLE::FCP::writeClipFile(data);
    if (path.isEmpty())
        return QFileInfo();
    qDebug() << "createSubClipFile: created an FCP interchange format file:" << path;
    return QFileInfo(path);
}
