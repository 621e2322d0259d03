/*
 * Turns what the user drags (a clip, part of a clip, a sequence, a multicam group or a folder)
 * into a file that an editing system can take. The create functions share one contract: they
 * return the file's info, and an empty QFileInfo means there is nothing to hand over. They consult
 * the drag switch before building anything, then choose between an AAF file and an FCP interchange
 * document by the kind of media or by what is already stored. Failures to write a single clip are
 * also reported to the user, while sequences, multicam groups and folders just return empty.
 */
#include "nle/nledragfiles.h"

#include "nle/aafdragfiles.h"
#include "nle/dragdata.h"
#include "nle/dragflags.h"
#include "nle/dragsequence.h"
#include "nle/fcpclipbuilder.h"
#include "nle/fcpinterchange.h"
#include "nle/fcpsequencefiles.h"
#include "nle/subclipfile.h"
#include "util/usernotices.h"
#include "util/wrappertype.h"
#include "widgets/mountutils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSet>

namespace NLE {

namespace {

bool dragEnabled()
{
    if (nleDragEnabled())
        return true;
    qDebug() << "...NLE drag disabled";
    return false;
}

//! A file for the editing system that could not be written leaves the drag
//! without the clip's markers and metadata: the user is told, not only the log.
QFileInfo toldWhenMissing(const QFileInfo &made, const Kelm::ClipPtr &clip, bool wholeClip)
{
    // An empty path is the sign of failure. The result passes through unchanged either way, so
    // callers can wrap their return value in this call. The clip must not be null, as its name
    // goes into the notice.
    if (!made.filePath().isEmpty())
        return made;
    const QString name = clip->displayName(0);
    Util::UserNotices::tell(
        QCoreApplication::translate("NLE", "Drag incomplete"),
        wholeClip ? QCoreApplication::translate("NLE", "The file for the editing system could not be written for "
                                                       "\"%1\": the drag carries its media file only, without its "
                                                       "markers and metadata.")
                        .arg(name)
                  : QCoreApplication::translate("NLE", "The file for the editing system could not be written for "
                                                       "\"%1\": it is left out of the drag.")
                        .arg(name));
    return made;
}

} // namespace

// A clip without video is handed over as its own media file, with no document around it.
// Multi-file MXF becomes AAF, and the rest becomes an FCP document.
QFileInfo createMasterClipFile(Kelm::ClipPtr clip)
{
    if (!clip)
        return QFileInfo();
    qDebug() << "createMasterClipFile:" << clip->displayName(0);
    if (!dragEnabled())
        return QFileInfo();
    // From here on the clip is the one returned for the period, so the name, markers and fields
    // below are read from that one and not from the caller's.
    clip = dragClipForPeriod(clip, clip->period());
    if (!clip->hasVideo())
        return QFileInfo(MountUtils::mountedFilePath(clip->mainFileLocation()));

    // The frame rate comes from the video essence, so this has to follow the check for video. One
    // call then fills both marker lists: the first serves the AAF branch, the second the FCP
    // document.
    const Media::Timecode origin = Media::Timecode::fromFrames(0, clip->videoEssenceData().frameRate());
    QList<Kelm::InterchangeMarker> markers;
    QList<FCP::FCPMarkerData> fcpMarkers;
    clipMarkersForDrag(clip->captureId(), clip->period(), origin, markers, fcpMarkers);
    const Kelm::CustomConfiguration current = NLE::dragTemplate();
    // Without a valid template the definitions stay empty and the file is still made.
    const QList<Kelm::CustomMetaDataFieldData> definitions =
        current.isValid() ? current.fieldsExtending(Kelm::CustomMetaDataField::Assets)
                          : QList<Kelm::CustomMetaDataFieldData>();
    QList<Kelm::InterchangeField> fields;
    clipFieldsForDrag(clip, definitions, fields);

    // Multi-file MXF goes to the editing system as AAF (the one type in force
    // takes no FCP document of it).
    if (Kelm::Clip::isOpAtomClip(clip))
        return toldWhenMissing(createMasterClipAafFile(clip, markers, fields), clip, true);

    FCP::FCPClipData data = FCP::createSubClip(clip, definitions);
    data.name = clip->displayName(0);
    // A nameless clip takes its media file name without the last suffix: "A001.take2.mov" gives
    // "A001.take2".
    if (data.name.isEmpty())
        data.name = QFileInfo(clip->mediaFileName()).completeBaseName();
    data.wholeClip = true;
    data.isMasterClip = true;
    data.markers = fcpMarkers;
    data.premiereStyle = true;
    const QString path = FCP::writeClipFile(data);
    if (path.isEmpty())
        return toldWhenMissing(QFileInfo(), clip, true);
    qDebug() << "createMasterClipFile: created an FCP interchange format file:" << path;
    return QFileInfo(path);
}

// The answer is true even for a null clip, for which createMasterClipFile returns an empty result,
// so callers still have to check the path they get.
bool canCreateMasterClipFile(Kelm::ClipPtr clip)
{
    // Only an editing-system type that is never in force refuses single-file MXF.
    Q_UNUSED(clip)
    return true;
}

QFileInfo createSubClipFile(Kelm::ClipPtr clip, Media::Timecode in, Media::Timecode out, QString name, QString text)
{
    if (!clip)
        return QFileInfo();
    qDebug() << "createSubClipFile:" << clip->displayName(0) << in.toString(4) << out.toString(4);
    if (!dragEnabled())
        return QFileInfo();
    // The -1 stands for "no log entry"; createLogClipFile accepts only ids above zero, so the two
    // cases cannot be confused.
    return toldWhenMissing(buildSubClipFile(clip, -1, in, out, name, text), clip, false);
}

QFileInfo createLogClipFile(Kelm::ClipPtr clip, int logEntryId, Media::Timecode in, Media::Timecode out, QString name,
                            QString text)
{
    if (!clip)
        return QFileInfo();
    qDebug() << "createLogClipFile:" << clip->displayName(0) << name << logEntryId << in.toString(4)
             << out.toString(4) << text;
    // Zero and negative ids are refused here, before buildSubClipFile could take -1 for a plain
    // subclip.
    if (logEntryId <= 0) {
        qWarning() << "invalid log entry id";
        return QFileInfo();
    }
    if (!dragEnabled())
        return QFileInfo();
    return toldWhenMissing(buildSubClipFile(clip, logEntryId, in, out, name, text), clip, false);
}

QFileInfo createSequenceFile(Kelm::SequencePtr sequence)
{
    if (!doSequenceChecks(sequence) || !dragEnabled())
        return QFileInfo();
    QFileInfo stored;
    // A stored AAF wins over a newly built document, and the sequence is then not prepared at all.
    if (getStoredSequenceAaf(sequence->id(), stored))
        return stored;
    const DragSequence prepared = prepareSequenceForDrag(sequence);
    if (!prepared.sequence || prepared.entries.isEmpty())
        return QFileInfo();
    return FCP::createSequenceFileFcp(prepared);
}

// Unlike createSequenceFile, this does not look for a stored AAF: the group is built from the
// prepared sequence.
QFileInfo createSequenceGroupFile(Kelm::SequencePtr sequence)
{
    if (!doSequenceChecks(sequence) || !dragEnabled())
        return QFileInfo();
    const DragSequence prepared = prepareSequenceForDrag(sequence);
    if (!prepared.sequence || prepared.entries.isEmpty())
        return QFileInfo();
    return FCP::createFCPSequenceGroupFile(prepared);
}

QFileInfo createMulticamFile(Kelm::ClipPtrList clips)
{
    qDebug() << "createMulticamFile:" << clips.size();
    if (clips.size() < 2 || !dragEnabled())
        return QFileInfo();
    const Media::TimecodePeriod period = clips.first()->period();
    qDebug() << "  period:" << period;
    // Only start times are compared, with the first clip as the reference, so lengths may differ.
    // With a first clip starting at 10:00:00:00, one starting at 10:00:00:01 cancels the whole
    // group.
    for (int i = 1; i < clips.size(); ++i) {
        const Kelm::ClipPtr &clip = clips.at(i);
        if (clip->startTimecode() != period.start()) {
            qWarning() << "clip" << clip->displayName(0) << "does not match time period:" << clip->period();
            return QFileInfo();
        }
    }
    QSet<int> wrappers;
    for (const Kelm::ClipPtr &clip : qAsConst(clips)) {
        int type = clip->wrapperType();
        // Single-file MXF reported as plain Mxf gets its own type, which keeps it off the AAF path
        // below.
        if (type == Util::WrapperType::Mxf && Kelm::Clip::isOp1aClip(clip))
            type = Util::WrapperType::MxfOp1a;
        wrappers.insert(type);
    }
    sortClipsBySource(clips);
    // AAF needs one shared wrapper type. All OP-Atom clips give a set of one and go to AAF;
    // OP-Atom mixed with OP1a gives two types, and an all-OP1a group gives one type that is not
    // listed, so both go to FCP.
    if (wrappers.size() == 1
        && (wrappers.contains(Util::WrapperType::Mxf) || wrappers.contains(Util::WrapperType::MxfOpAtom)))
        return createMulticamAafFile(clips);
    return FCP::createFCPMulticamFile(clips);
}

QFileInfo createProjectFile(NleDragFolder folder)
{
    if (!dragEnabled())
        return QFileInfo();
    const QString path = FCP::writeProjectFile(FCP::createFCPFolderData(folder));
    if (path.isEmpty())
        return QFileInfo();
    qDebug() << "createProjectFile: created an fcp interchange format file:" << path;
    return QFileInfo(path);
}

// The AAF and FCP sides each clear their own temporary files, so both calls are needed.
void removeNleExportFiles()
{
    removeTemporaryAafFiles();
    FCP::removeTemporaryFiles();
}

} // namespace NLE
