/*
 * Turns a live sequence into the list of entries a drag writes out, working on copies of them.
 * prepareSequenceForDrag leads: it trims entries to their clips, drops those without a clip,
 * points the rest at clips online for their range, and then refuses certain mixes of wrappers. It
 * does not call doSequenceChecks, so a caller that needs both must run both. The remaining helpers
 * answer questions about wrappers, order clips and exchange codec codes.
 */
#include "nle/dragsequence.h"

#include <QDebug>

#include <algorithm>

namespace {

QString timeText(const Media::Timecode &t)
{
    return QString::asprintf("%02d:%02d:%02d:%02d", t.hours(), t.minutes(), t.seconds(), t.frame());
}

} // namespace

bool doSequenceChecks(const Kelm::SequencePtr &sequence)
{
    if (!sequence || !sequence->isValid()) {
        qDebug() << "doSequenceChecks - invalid sequence - can't create file";
        return false;
    }
    if (sequence->entryCount() == 0) {
        qDebug() << "doSequenceChecks - empty sequence - can't create file";
        return false;
    }
    qDebug() << "doSequenceChecks:" << sequence->sequenceName();
    // Stored AAF settles the matter before any rate is looked at, so a sequence of mixed rates
    // still passes when it has some.
    if (sequence->hasAAF()) {
        qDebug() << "sequence has aaf data so skipping frame rate checks";
        return true;
    }
    // Filled by the test below; afterwards it tells the two failures apart in the log, no rate at
    // all or several.
    QList<Media::FrameRate> rates;
    if (sequence->hasSingleFrameRate(&rates))
        return true;
    if (rates.isEmpty())
        qWarning() << "  no frame rates:" << rates;
    else
        qWarning() << "  mixed frame rates:" << rates;
    return false;
}

QList<Kelm::SequenceEntry> validSequenceEntries(const QList<Kelm::SequenceEntry> &entries)
{
    QList<Kelm::SequenceEntry> result;
    for (const Kelm::SequenceEntry &entry : entries) {
        Kelm::SequenceEntry copy = entry;
        const Kelm::ClipPtr clip = copy.clip();
        bool adjusted = false;
        // An entry without a clip has nothing to be trimmed against and passes through unchanged;
        // prepareSequenceForDrag drops it later.
        if (clip) {
            const Media::Timecode start = clip->startTimecode();
            const Media::Timecode end = clip->endTimecode();
            const Media::Timecode in = copy.inTimecode();
            const Media::Timecode out = copy.outTimecode();
            if (in < start) {
                qDebug() << "start timecode adjusted from" << timeText(in) << "to" << start;
                copy.record().setStart(start);
                adjusted = true;
            }
            // With a clip ending at 10:00:10:00, an entry from 10:00:12:00 to 10:00:15:00 gets its
            // end pulled back to 10:00:10:00, ahead of its start, and is dropped below.
            if (out > end) {
                qDebug() << "end timecode adjusted from" << timeText(out) << "to" << end;
                copy.record().setEnd(end);
                adjusted = true;
            }
        }
        // A range trimmed to nothing, or turned inside out by the trim (an
        // entry lying wholly after its clip's end), has no material to drag.
        if (adjusted && (copy.inTimecode() == copy.outTimecode() || copy.inTimecode() > copy.outTimecode())) {
            // Reached only by trimmed entries: one that arrived with equal in and out times and
            // needed no trimming is kept.
            qDebug() << "skipping invalid entry" << timeText(copy.inTimecode()) << timeText(copy.outTimecode());
            continue;
        }
        result.append(copy);
    }
    return result;
}

Kelm::ClipPtr preferredWrapperClip(Kelm::ClipPtr clip)
{
    // Only other editing systems prefer another wrapper; this program's NLE
    // type is always the default one.
    return clip;
}

Kelm::ClipPtr dragClipForPeriod(Kelm::ClipPtr clip, const Media::TimecodePeriod &period)
{
    if (!clip)
        return clip;
    const Kelm::ClipPtrList containing = clip->clipsOnlineFor(period);
    // With nothing online for the whole period the given clip is kept, so the entry is not lost.
    if (containing.isEmpty())
        return clip;
    const Kelm::ClipPtr chosen = containing.first();
    if (chosen != clip)
        qDebug() << "swapping drag of clip" << clip->name() << "with" << chosen->name();
    return chosen;
}

QSet<Util::WrapperType::Value> sequenceWrapperTypes(const DragSequence &sequence)
{
    QSet<Util::WrapperType::Value> types;
    for (const Kelm::SequenceEntry &entry : sequence.entries) {
        const Kelm::ClipPtr clip = entry.clip();
        if (!clip)
            continue;
        auto type = Util::WrapperType::Value(clip->wrapperType());
        // Plain MXF is split by operational pattern, so the result names MxfOp1a or MxfOpAtom
        // instead; hasOpAtomMedia and hasNoMxfMedia rely on this.
        if (type == Util::WrapperType::Mxf)
            type = Kelm::Clip::isOp1aClip(clip) ? Util::WrapperType::MxfOp1a : Util::WrapperType::MxfOpAtom;
        types.insert(type);
    }
    return types;
}

DragSequence prepareSequenceForDrag(const Kelm::SequencePtr &sequence)
{
    if (!sequence)
        return DragSequence();
    DragSequence result{sequence, {}};
    // An entry without its live clip has nothing to drag.
    for (const Kelm::SequenceEntry &entry : validSequenceEntries(sequence->entries())) {
        if (entry.clip())
            result.entries.append(entry);
    }
    // Trimming has to come first, so that the period asked for lies within the entry's own clip.
    for (Kelm::SequenceEntry &entry : result.entries) {
        Kelm::ClipPtr clip = preferredWrapperClip(entry.clip());
        clip = dragClipForPeriod(clip, Media::TimecodePeriod(entry.inTimecode(), entry.outTimecode()));
        entry.setClip(clip);
    }
    // Collected after the clips are exchanged, since a chosen clip may have another wrapper than
    // the one it replaces. OP-Atom tolerates no other type beside it: OP-Atom with OP1a fails,
    // while OP1a with a non-MXF type passes.
    const QSet<Util::WrapperType::Value> types = sequenceWrapperTypes(result);
    if (types.size() > 1 && (types.contains(Util::WrapperType::Mxf) || types.contains(Util::WrapperType::MxfOpAtom))) {
        qWarning() << "  mixed file types:" << Util::WrapperType::suffixes(types);
        return DragSequence();
    }
    return result;
}

void sortClipsBySource(Kelm::ClipPtrList &clips)
{
    // The list must hold no null clips, as both sides are dereferenced. The sort is not stable, so
    // clips of equal source may end up in either order.
    std::sort(clips.begin(), clips.end(), [](const Kelm::ClipPtr &a, const Kelm::ClipPtr &b) {
        return a->captureData().source() < b->captureData().source();
    });
    qDebug() << "sorted clips:";
    for (const Kelm::ClipPtr &clip : qAsConst(clips))
        qDebug() << "  clip:" << clip->captureData().source() << clip->displayName(0);
}

void swapFourCC(Media::FourCC &codec, const QString &text, const Media::FourCC &replacement)
{
    // Compares with the codec as earlier calls left it, so in a row of calls a replacement must
    // not equal a later search text, or it would be swapped again.
    const Media::FourCC from(text);
    if (from != codec)
        return;
    qDebug() << "swapped" << text << "with" << replacement;
    codec = replacement;
}

bool hasOpAtomMedia(const DragSequence &sequence)
{
    return sequenceWrapperTypes(sequence).contains(Util::WrapperType::MxfOpAtom);
}

bool hasNoMxfMedia(const DragSequence &sequence)
{
    // Also true for a sequence without entries, as the set is then empty.
    const QSet<Util::WrapperType::Value> types = sequenceWrapperTypes(sequence);
    return !types.contains(Util::WrapperType::MxfOpAtom) && !types.contains(Util::WrapperType::MxfOp1a);
}
