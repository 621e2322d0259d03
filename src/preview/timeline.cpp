/*
 * Keeps a timeline widget in step with one bound clip or sequence, a logging panel and a player.
 * Setters on Timeline bind these sources and push their period, trim, regions and entries into the
 * widget. Widget signals go the other way, into TimelinePrivate slots that write to the panel,
 * clip or sequence. Clip and sequence share one slot: binding either goes through unbind(), which
 * drops the other. The private object holds the shared state (period, focused entry, picture
 * cache), and nearly every handler reads it when called, so what is bound can change without
 * reconnecting the widget.
 */
#include "preview/timeline.h"

#include "player/previewinterface.h"
#include "preview/abstracttimelineinterface.h"
#include "preview/timeline_p.h"
#include "widgets/kelmsignals.h"

#include <vector>

namespace {

// In pixels. The height follows from the aspect ratio, so a 1920x1080 frame becomes about 300x169.
constexpr int thumbnailWidth = 300;
// Status bits of a clip.
constexpr int online = 1;
constexpr int archived = 2;
constexpr int hasChildren = 128;

// Dereferences the sequence, so callers check sequenceValid() first.
bool isCaptureChain(const Kelm::SequencePtr &sequence)
{
    return sequence->type() == Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN;
}

} // namespace

// Parented to the Timeline, and the picture cache to this object, so both are deleted with the
// Timeline.
TimelinePrivate::TimelinePrivate(Timeline *timeline, AbstractTimelineInterface *w)
    : QObject(timeline), q(timeline), widget(w), thumbnails(new Util::PictureFetches(this))
{
    // An entry's picture may come from the service: the marks get it when it is there.
    connect(thumbnails, &Util::PictureFetches::arrived, this, [this](quint64, const QImage &image) {
        // A null picture changes nothing on screen, so the refresh is skipped. A real one is
        // passed on with updateOnly set, as the entries themselves are still the same.
        if (!image.isNull())
            updateSequenceEntries(true);
    });
}

bool TimelinePrivate::sequenceValid() const
{
    return sequence && sequence->isValid();
}

// Falls through to the sequence when the focused entry has no clip. The sequence is dereferenced
// there, so callers must have checked sequenceValid().
Media::TimecodePeriod TimelinePrivate::sequencePeriod() const
{
    if (entryFocused() && focused.clip())
        return Media::TimecodePeriod(focused.clip()->startTimecode(), focused.clip()->endTimecode());
    return Media::TimecodePeriod(sequence->startTimecode(), sequence->endTimecode());
}

void TimelinePrivate::showPeriod(const Media::TimecodePeriod &p)
{
    // A capture still recording has a start and no end yet: its timeline grows
    // with the player's time and the entries logged against it.
    widget->setAutoExtend(p.start().isValid() && !p.end().isValid());
    widget->setPeriod(p);
}

// Stores the period before showing it, because the trim and log checks read the member later. The
// player's start time is moved along, so its timecodes count from the same origin as the timeline.
void TimelinePrivate::setPeriod(const Media::TimecodePeriod &p)
{
    period = p;
    showPeriod(p);
    if (player)
        player->setStartTime(p.start());
}

// Returns to the unbound state before a new clip or sequence is stored, which keeps the two from
// being set together. The widget is not touched here; the caller refreshes it afterwards.
void TimelinePrivate::unbind()
{
    // The slot string must match the one setClip() connects with.
    if (clip)
        clip->disconnectValueChanged(this, SLOT(onClipChanged(Kelm::Field)));
    // Cuts every connection from the sequence to this object in one call, so signals added in
    // setSequence() need no matching line here.
    if (sequence)
        sequence->disconnect(this);
    clip.reset();
    sequence.reset();
    focused = Kelm::SequenceEntry();
    // Pictures are cached by entry key alone, and a key means nothing once another sequence is
    // bound.
    thumbnails->clear();
}

Media::Timecode TimelinePrivate::playerTime()
{
    return player ? player->currentTimecode() : Media::Timecode();
}

QImage TimelinePrivate::playerThumbnail()
{
    if (!player)
        return QImage();
    const QImage image = player->getImage();
    // Null is returned as it is, since scaling a null QImage only logs a warning.
    return image.isNull() ? image : image.scaledToWidth(thumbnailWidth, Qt::SmoothTransformation);
}

// With several rows selected the first one counts. With none, a default entry is returned, which
// callers detect with isValid().
TimelineLogEntry TimelinePrivate::selectedEntry()
{
    if (!panel)
        return TimelineLogEntry();
    const QList<TimelineLogEntry> selected = panel->selectedEntries();
    return selected.isEmpty() ? TimelineLogEntry() : selected.first();
}

void TimelinePrivate::updateMarkers()
{
    // Cleared before the early return, so removing the panel or hiding markers also empties the
    // widget.
    widget->clearMarkers();
    if (!panel || !widget->markersShown())
        return;
    const int count = panel->entryCount();
    for (int row = 0; row < count; ++row) {
        const TimelineLogEntry e = panel->entryAt(row);
        widget->addMarker(e.id, e.in, e.out, e.thumbnail, e.comment, e.colour);
    }
}

// Rebuilds the full list from the sequence on each call. When a clip is bound, one entry is
// focused or the sequence is invalid, the lists stay empty and the widget is told to show no
// entries.
void TimelinePrivate::updateSequenceEntries(bool updateOnly)
{
    std::vector<SequenceEntrySpan> spans;
    QList<QImage> pictures;
    if (sequenceValid() && !entryFocused()) {
        for (Kelm::SequenceEntry entry : sequence->entries()) {
            SequenceEntrySpan span;
            span.id = entry.key();
            // Source is the whole clip, used is the part the entry takes from it. An entry without
            // a clip keeps the default source.
            if (entry.clip())
                span.source = entry.clip()->period();
            span.used = entry.period();
            spans.push_back(span);
            // The loader captures its own copy of the entry, because the fetch may run after this
            // loop has ended.
            pictures.append(
                thumbnails->picture(quint64(entry.key()), [copy = entry]() mutable { return copy.loadThumbnail(); }));
        }
    }
    // Pointers are taken only after the vector is complete, since push_back may move its elements.
    // They stay valid until this function returns, so the widget must not keep them.
    QList<SequenceEntrySpan *> pointers;
    for (SequenceEntrySpan &span : spans)
        pointers.append(&span);
    widget->setSequenceEntries(pointers, pictures, updateOnly);
}

// Collects online stretches as primary regions and archived ones as secondary. A single clip is
// drawn in its own timecodes, while a sequence lays its entries end to end from its start
// timecode. A stretch that is both online and archived appears in both lists.
void TimelinePrivate::updateRegions()
{
    QList<Media::TimecodePeriod> primary;
    QList<Media::TimecodePeriod> secondary;
    auto addByStatus = [&](int flags, const Media::TimecodePeriod &p) {
        if (flags & online)
            primary.append(p);
        if (flags & archived)
            secondary.append(p);
    };
    const Kelm::ClipPtr shown = clip ? clip : (entryFocused() ? focused.clip() : Kelm::ClipPtr());
    if (shown && shown->isValid()) {
        const int flags = shown->statusFlags();
        // Child clips matter only while the clip itself is not online. With flags 130 (128 + 2),
        // each child adds its own stretch by its own status, and the clip's whole period is still
        // added as secondary below.
        if ((flags & hasChildren) && !(flags & online)) {
            for (const Kelm::ClipPtr &child : shown->childClips())
                addByStatus(child->statusFlags(), child->period());
        }
        addByStatus(flags, shown->period());
    } else if (sequenceValid() && !entryFocused()) {
        Media::Timecode running = sequence->startTimecode();
        for (const Kelm::SequenceEntry &entry : sequence->entries()) {
            const Kelm::ClipPtr entryClip = entry.clip();
            const Media::TimecodePeriod used = entry.period();
            const int length = int(used.duration());
            if (entryClip && entryClip->isValid()) {
                const int flags = entryClip->statusFlags();
                if (!(flags & online) && (flags & hasChildren)) {
                    for (const Kelm::ClipPtr &child : entryClip->childClips()) {
                        // Only the part of the child that the entry really uses is drawn. A child
                        // outside the used range gives an invalid intersection and is skipped.
                        const Media::TimecodePeriod covered = used.intersected(child->period());
                        if (!covered.isValid())
                            continue;
                        // Translates source time to sequence time: the distance between the start
                        // of the used part and the start of the covered part is applied to the
                        // entry's position on the timeline.
                        const int offset = int(Media::Timecode::compare(used.start(), covered.start()));
                        const Media::Timecode from = running + offset;
                        addByStatus(child->statusFlags(),
                                    Media::TimecodePeriod(from, from + int(covered.duration())));
                    }
                }
                if (flags & (online | archived)) {
                    if (!entryClip->period().isValid())
                        break;
                    addByStatus(flags, Media::TimecodePeriod(running, running + length));
                }
            }
            // Advances for entries without a valid clip too, so later entries keep their place.
            // With a length of 99 starting at frame 0, the next entry starts at frame 100.
            running = running + (length + 1);
        }
    }
    widget->setRegions(primary, secondary);
}

void TimelinePrivate::updateReadOnly()
{
    // With a clip bound there is no sequence, so the widget becomes editable.
    widget->setReadOnly(sequenceValid() && sequence->isReadOnly());
}

// Hands an entry's points to the player and the widget. A default entry resets the player's points
// to default timecodes, but the change signals go out only when both points are valid.
void TimelinePrivate::selectEntry(const TimelineLogEntry &entry)
{
    if (player) {
        player->setOutTime(entry.out);
        player->setInTime(entry.in);
    }
    if (entry.in.isValid() && entry.out.isValid()) {
        emit q->inChanged(entry.in);
        emit q->outChanged(entry.out);
    }
    widget->selectMarker(entry.id);
}

// Widens the trim to the full period in the model, the widget and the signals. Stored points are
// written only where they differ, which avoids needless changes to the clip or entry.
void TimelinePrivate::resetTrim()
{
    const Media::Timecode start = period.start();
    const Media::Timecode end = period.end();
    if (clip) {
        if (clip->metadataTimecodeIn() != start)
            clip->setTimecodeIn(start, Kelm::SourceSendNow);
        if (clip->metadataTimecodeOut() != end)
            clip->setTimecodeOut(end, Kelm::SourceSendNow);
    } else if (entryFocused()) {
        if (focused.inTimecode() != start)
            sequence->setEntryStart(focused, start, false);
        if (focused.outTimecode() != end)
            sequence->setEntryEnd(focused, end, false);
    }
    widget->setTrimIn(start);
    widget->setTrimOut(end);
    emit q->trimInChanged(start);
    emit q->trimOutChanged(end);
}

// Stores a trim point where the bound clip, the focused entry or the capture
// chain keeps it, and announces it; false when nothing keeps it (or, asked
// for changes only, when it was there already).
bool TimelinePrivate::storeTrim(bool in, const Media::Timecode &time, Kelm::ChangeSource source, bool onlyChanges)
{
    // The bound clip takes precedence, then the focused entry, then the capture chain's marks.
    // Without onlyChanges, a value the clip already holds is not written again but is still
    // announced.
    if (clip) {
        if ((in ? clip->metadataTimecodeIn() : clip->metadataTimecodeOut()) != time) {
            if (in)
                clip->setTimecodeIn(time, source);
            else
                clip->setTimecodeOut(time, source);
        } else if (onlyChanges) {
            return false;
        }
    } else if (sequenceValid() && entryFocused()) {
        if (onlyChanges && (in ? focused.inTimecode() : focused.outTimecode()) == time)
            return false;
        if (in)
            sequence->setEntryStart(focused, time, false);
        else
            sequence->setEntryEnd(focused, time, false);
    } else if (sequenceValid() && isCaptureChain(sequence)) {
        if (in)
            sequence->setMarkIn(time);
        else
            sequence->setMarkOut(time);
    } else {
        return false;
    }
    if (in)
        emit q->trimInChanged(time);
    else
        emit q->trimOutChanged(time);
    return true;
}

// One trim point moved by the user: the other end follows when the trim
// would turn inside out, keeping the trim's length within the period.
void TimelinePrivate::setTrimPoint(bool in, const Media::Timecode &time)
{
    // A whole sequence that is not a capture chain has no trim of its own to move.
    if (sequenceValid() && !entryFocused() && !isCaptureChain(sequence))
        return;
    if (sequenceValid() && sequence->isReadOnly())
        return;
    auto own = [this, in] { return in ? widget->trimIn() : widget->trimOut(); };
    auto other = [this, in] { return in ? widget->trimOut() : widget->trimIn(); };
    Media::Timecode opposite = other();
    if (time.isValid() && opposite.isValid() && period.isValid()) {
        // A point outside the period means the trim no longer fits it. The trim is reset to the
        // full period, and the opposite end is read again because the reset has moved it.
        if (!period.contains(time) || !period.contains(opposite)) {
            resetTrim();
            opposite = other();
        }
        // In and out may not meet on the same frame, so such a move is dropped.
        if (time == opposite)
            return;
        // Both ends are compared through the period rather than by plain label order, because a
        // period may run across midnight.
        const bool ordered = in ? period.compare(time, opposite) : period.compare(opposite, time);
        if (!ordered) {
            // Counted in frames from the period's start: a day-long
            // capture's trim can be longer than half a day, and moved by it a
            // label wraps round the day back into the period.
            const qint64 span = period.frameCount();
            // Example with a period of 1000 frames and a trim from 100 to 200: moving in to 300
            // gives target 300 + 100 = 400, so out goes to 400. Moving in to 950 gives 1050, past
            // the period, so out is held at the period's end. Moving out to 50 gives -50, so in is
            // held at the period's start.
            const qint64 length = Media::Timecode::framesFrom(widget->trimIn(), widget->trimOut(), span);
            const qint64 target =
                Media::Timecode::framesFrom(period.start(), time, span) + (in ? length : -length);
            const Media::Timecode moved = target < 0 || target >= span
                                              ? (in ? period.end() : period.start())
                                              : Media::Timecode::fromFrames(period.start().frames() + target,
                                                                            period.start().frameRate());
            // The other end moves first. By the time this end is set, the pair is in order again,
            // and the inner call finds it in order and does not recurse further.
            setTrimPoint(!in, moved);
        }
    }
    const Media::Timecode before = own();
    if (in)
        widget->setTrimIn(time);
    else
        widget->setTrimOut(time);
    // Stored only if the widget took on a new value, so a move it ignored never reaches the clip
    // or sequence.
    if (own() != before)
        storeTrim(in, time, Kelm::SourceSendNow, true);
}

void TimelinePrivate::currentTimeFromPlayer()
{
    widget->setCurrentTimecode(playerTime());
}

// Uses showPeriod() rather than setPeriod(), so the player's start time stays as it is. The
// selection is read before the period changes and put back only for a valid sequence.
void TimelinePrivate::recomputePeriodKeepingSelection()
{
    const QList<int> selection = widget->selectedSequenceEntries();
    period = sequenceValid() ? sequencePeriod() : Media::TimecodePeriod();
    showPeriod(period);
    if (sequenceValid())
        widget->setSelectedSequenceEntries(selection);
}

void TimelinePrivate::onLogEntriesSelected()
{
    if (!panel)
        return;
    const QList<TimelineLogEntry> selected = panel->selectedEntries();
    // A selection of several rows has no single in and out point, so the player and widget keep
    // what they had.
    if (selected.size() == 1)
        selectEntry(selected.first());
}

// The marker is updated for any changed row, but the player and the in and out signals follow only
// when that row is the selected one.
void TimelinePrivate::onLogChanged(int id)
{
    if (!panel)
        return;
    const TimelineLogEntry selected = selectedEntry();
    if (player && selected.id == id) {
        player->setOutTime(selected.out);
        player->setInTime(selected.in);
    }
    const TimelineLogEntry e = panel->entry(id);
    widget->updateMarker(e.id, e.in, e.out, e.thumbnail, e.comment, e.colour);
    if (selected.id == id && selected.in.isValid() && selected.out.isValid()) {
        emit q->inChanged(selected.in);
        emit q->outChanged(selected.out);
    }
}

void TimelinePrivate::onLogAdded(int id)
{
    if (!panel)
        return;
    const TimelineLogEntry e = panel->entry(id);
    widget->addMarker(e.id, e.in, e.out, e.thumbnail, e.comment, e.colour);
    // Passes the new row through the change path as well, so that if it is already selected its
    // points reach the player.
    onLogChanged(id);
}

void TimelinePrivate::onLogRemoved(int id)
{
    if (panel)
        widget->removeMarker(id);
}

void TimelinePrivate::onSequenceReadOnlyChanged(bool)
{
    updateReadOnly();
}

void TimelinePrivate::onSequenceValidChanged(bool)
{
    onEntriesChanged();
}

void TimelinePrivate::onSequenceSelectionChanged(const QList<int> &ids)
{
    widget->setSelectedSequenceEntries(ids);
}

void TimelinePrivate::onTimelineSetInTime(Media::Timecode time, int id)
{
    if (!panel)
        return;
    // The entry's picture shows its in point, so moving in takes a new one from the player. Moving
    // out, below, keeps the old one.
    panel->updateTimes(id, time, panel->entry(id).out, playerThumbnail());
}

void TimelinePrivate::onTimelineSetOutTime(Media::Timecode time, int id)
{
    if (!panel)
        return;
    const TimelineLogEntry e = panel->entry(id);
    panel->updateTimes(id, e.in, time, e.thumbnail);
}

void TimelinePrivate::onTimelineSetTrimInTime(Media::Timecode time)
{
    // The widget already shows the dragged value, so it is stored and announced without
    // setTrimPoint()'s ordering checks.
    storeTrim(true, time, Kelm::SourceDeferred, false);
}

void TimelinePrivate::onTimelineSetTrimOutTime(Media::Timecode time)
{
    storeTrim(false, time, Kelm::SourceDeferred, false);
}

// Positive deltas shorten the entry at both ends: with in 100 and out 200, a head delta of 5 gives
// 105 and a tail delta of 10 gives 190. A zero delta leaves its end unwritten.
void TimelinePrivate::onTimelineSetBreak(int deltaHead, int deltaTail, int id, bool showFrame)
{
    if (!sequenceValid())
        return;
    const Kelm::SequenceEntry entry = sequence->entryByKey(id);
    if (!entry.isValid())
        return;
    if (deltaHead != 0)
        sequence->setEntryStart(entry, entry.inTimecode() + deltaHead, showFrame);
    if (deltaTail != 0)
        sequence->setEntryEnd(entry, entry.outTimecode() + (-deltaTail), showFrame);
}

void TimelinePrivate::onTimelineSetMarkerTime(Media::Timecode, int) {}

void TimelinePrivate::onTimelineSetMarkerComment(QString comment, int id)
{
    if (panel)
        panel->updateComment(id, comment);
}

void TimelinePrivate::onTimelineSetMarkerColor(QColor colour, int id)
{
    if (panel)
        panel->updateRatingAndColour(id, panel->entry(id).rating, colour);
}

void TimelinePrivate::onTimelineDeletedMarker(int) {}

void TimelinePrivate::onTimelineSelectedMarker(int) {}

void TimelinePrivate::onTimelineSelectedLog(int id)
{
    if (panel)
        panel->selectEntry(id);
}

void TimelinePrivate::onEntriesChanged()
{
    // A reloaded sequence gives its entries new keys.
    thumbnails->clear();
    recomputePeriodKeepingSelection();
    updateSequenceEntries(false);
    updateRegions();
    updateMarkers();
}

void TimelinePrivate::onEntryChanged(Kelm::SequenceEntry entry)
{
    if (!sequenceValid())
        return;
    // A new picture set on the entry (a trim keeps the one shown).
    const QImage own = entry.record().thumbnailImage();
    const quint64 key = quint64(entry.key());
    // The cache key identifies the image data, not its pixels, so an image sharing data with the
    // shown one counts as unchanged. Otherwise the cached picture is forgotten, and
    // updateSequenceEntries() below asks for it anew.
    if (!own.isNull() && own.cacheKey() != thumbnails->picture(key, {}).cacheKey())
        thumbnails->forget(key);
    if (entryFocused() && entry == focused) {
        // The stored entry is a copy with the old times. It must be fetched again before
        // sequencePeriod() and the trim read from it.
        focused = sequence->entryByKey(entry.key());
        setPeriod(sequencePeriod());
        widget->setTrim(focused.inTimecode(), focused.outTimecode());
        emit q->trimInChanged(focused.inTimecode());
        emit q->trimOutChanged(focused.outTimecode());
    } else if (!entryFocused()) {
        setPeriod(sequencePeriod());
        emit q->inChanged(period.start());
        emit q->outChanged(period.end());
    }
    // Saved across the refresh, so editing an entry does not lose the user's selection.
    const QList<int> selection = widget->selectedSequenceEntries();
    updateSequenceEntries(true);
    updateRegions();
    currentTimeFromPlayer();
    updateMarkers();
    if (sequenceValid())
        widget->setSelectedSequenceEntries(selection);
}

// Adding or removing an entry changes the sequence's length, so the period is refreshed first. The
// rest is the same work as for a move, which reads neither argument.
void TimelinePrivate::onEntryAdded(Kelm::SequenceEntry, int)
{
    if (sequenceValid() && !entryFocused()) {
        setPeriod(sequencePeriod());
        emit q->inChanged(period.start());
        emit q->outChanged(period.end());
    }
    onEntryMoved(Kelm::SequenceEntry(), 0, 0);
}

void TimelinePrivate::onEntryRemoved(Kelm::SequenceEntry entry, int position)
{
    onEntryAdded(entry, position);
}

void TimelinePrivate::onEntryMoved(Kelm::SequenceEntry, int, int)
{
    updateSequenceEntries(false);
    updateRegions();
    currentTimeFromPlayer();
    updateMarkers();
}

void TimelinePrivate::onDurationChanged()
{
    currentTimeFromPlayer();
}

// Changes to other fields are ignored. A watched one refreshes everything at once: the in and out
// signals carry the clip's in/out period, the trim signals its metadata timecodes.
void TimelinePrivate::onClipChanged(Kelm::Field field)
{
    const bool watched = field == 26 || field == Kelm::EndTimecodeField || field == Kelm::InField
                         || field == Kelm::OutField || field == Kelm::ValidityField;
    if (!watched || !clip || !clip->isValid())
        return;
    setPeriod(Media::TimecodePeriod(clip->startTimecode(), clip->endTimecode()));
    const Media::TimecodePeriod inOut = clip->inOutPeriod();
    widget->setTrim(inOut.start(), inOut.end());
    emit q->inChanged(inOut.start());
    emit q->outChanged(inOut.end());
    updateRegions();
    widget->setTrimIn(clip->metadataTimecodeIn());
    widget->setTrimOut(clip->metadataTimecodeOut());
    emit q->trimInChanged(clip->metadataTimecodeIn());
    emit q->trimOutChanged(clip->metadataTimecodeOut());
}

void TimelinePrivate::onTemplateChanged()
{
    updateMarkers();
}

Timeline::Timeline(AbstractTimelineInterface *widget, QObject *parent)
    : QObject(parent), d(new TimelinePrivate(this, widget))
{
    // These connections are made once and outlive every rebinding. The slots look up the current
    // panel, clip or sequence themselves and do nothing when it is absent.
    connect(widget, &AbstractTimelineInterface::inChanged, d, &TimelinePrivate::onTimelineSetInTime);
    connect(widget, &AbstractTimelineInterface::outChanged, d, &TimelinePrivate::onTimelineSetOutTime);
    connect(widget, &AbstractTimelineInterface::trimInChanged, d, &TimelinePrivate::onTimelineSetTrimInTime);
    connect(widget, &AbstractTimelineInterface::trimOutChanged, d, &TimelinePrivate::onTimelineSetTrimOutTime);
    connect(widget, &AbstractTimelineInterface::breakChanged, d, &TimelinePrivate::onTimelineSetBreak);
    connect(widget, &AbstractTimelineInterface::markerChanged, d, &TimelinePrivate::onTimelineSetMarkerTime);
    connect(widget, &AbstractTimelineInterface::markerCommentChanged, d,
            &TimelinePrivate::onTimelineSetMarkerComment);
    connect(widget, &AbstractTimelineInterface::markerColorChanged, d, &TimelinePrivate::onTimelineSetMarkerColor);
    connect(widget, &AbstractTimelineInterface::markerDeleted, d, &TimelinePrivate::onTimelineDeletedMarker);
    connect(widget, &AbstractTimelineInterface::markerSelected, d, &TimelinePrivate::onTimelineSelectedMarker);
    connect(widget, &AbstractTimelineInterface::logSelected, d, &TimelinePrivate::onTimelineSelectedLog);
    connect(KelmSignals::instance(), &KelmSignals::signalTemplateChanged, d, &TimelinePrivate::onTemplateChanged);
}

// The private object is a QObject child and is deleted by the base class.
Timeline::~Timeline() = default;

void Timeline::setClip(Kelm::ClipPtr clip)
{
    // Passing null while no clip is bound also ends here, so a bound sequence stays bound.
    if (clip == d->clip)
        return;
    d->unbind();
    d->clip = clip;
    AbstractTimelineInterface *w = d->widget;
    if (clip) {
        clip->connectValueChanged(d, SLOT(onClipChanged(Kelm::Field)));
        w->setTrimVisible(true);
        w->setMarkersEnabled(true);
        w->setRegionsVisible(true);
        d->setPeriod(clip->period());
        const Media::TimecodePeriod inOut = clip->inOutPeriod();
        w->setTrim(inOut.start(), inOut.end());
        w->setZoom(1.0);
        emit inChanged(inOut.start());
        emit outChanged(inOut.end());
    } else {
        w->setMarkersEnabled(false);
        w->setTrimVisible(false);
        w->setRegionsVisible(false);
        d->setPeriod(Media::TimecodePeriod());
        w->setTrim(Media::Timecode(), Media::Timecode());
        emit inChanged(Media::Timecode());
        emit outChanged(Media::Timecode());
    }
    d->updateReadOnly();
    // The sequence is gone by now, so this clears any entries it left in the widget.
    d->updateSequenceEntries(false);
    d->updateRegions();
}

void Timeline::setSequence(Kelm::SequencePtr sequence, const Kelm::SequenceEntry &entry)
{
    // A bound clip must not pass this test: then even a null sequence has to go through, so that
    // the clip is released.
    if (sequence == d->sequence && entry == d->focused && !d->clip)
        return;
    d->unbind();
    d->sequence = sequence;
    d->focused = entry;
    AbstractTimelineInterface *w = d->widget;
    KelmSignals *hub = KelmSignals::instance();
    if (d->sequenceValid()) {
        Media::Timecode trimIn, trimOut;
        // A focused entry shows its own trim and no markers. A whole sequence brings its marks as
        // the trim, which is visible only for a capture chain.
        if (d->entryFocused()) {
            w->setMarkersEnabled(false);
            w->setTrimVisible(true);
            w->setRegionsVisible(true);
            trimIn = entry.inTimecode();
            trimOut = entry.outTimecode();
        } else {
            const int type = sequence->type();
            w->setMarkersEnabled(type >= 1 && type <= 3);
            w->setTrimVisible(isCaptureChain(sequence));
            w->setRegionsVisible(true);
            trimIn = sequence->markIn();
            trimOut = sequence->markOut();
        }
        d->setPeriod(d->sequencePeriod());
        w->setTrim(trimIn, trimOut);
        w->setZoom(1.0);
        Kelm::Sequence *s = sequence.data();
        connect(s, &Kelm::Sequence::entryChanged, d, &TimelinePrivate::onEntryChanged);
        connect(s, &Kelm::Sequence::entriesChanged, d, &TimelinePrivate::onEntriesChanged);
        connect(s, &Kelm::Sequence::entryAdded, d, &TimelinePrivate::onEntryAdded);
        connect(s, &Kelm::Sequence::entryRemoved, d, &TimelinePrivate::onEntryRemoved);
        connect(s, &Kelm::Sequence::entryMoved, d, &TimelinePrivate::onEntryMoved);
        connect(s, &Kelm::Sequence::readOnlyChanged, d, &TimelinePrivate::onSequenceReadOnlyChanged);
        connect(s, &Kelm::Sequence::validChanged, d, &TimelinePrivate::onSequenceValidChanged);
        // The hub outlives the sequences and unbind() leaves this connection alone. Going from one
        // sequence to the next connects again, and without UniqueConnection each selection change
        // would be handled twice.
        connect(hub, &KelmSignals::signalSequenceSelectionChanged, d, &TimelinePrivate::onSequenceSelectionChanged,
                Qt::UniqueConnection);
    } else {
        w->setMarkersEnabled(false);
        w->setTrimVisible(false);
        w->setRegionsVisible(false);
        d->setPeriod(Media::TimecodePeriod());
        w->setTrim(Media::Timecode(), Media::Timecode());
        disconnect(hub, &KelmSignals::signalSequenceSelectionChanged, d,
                   &TimelinePrivate::onSequenceSelectionChanged);
    }
    d->updateReadOnly();
    d->updateSequenceEntries(false);
    d->updateRegions();
}

void Timeline::setLoggingPanel(TimelineLogList *panel)
{
    KelmSignals *hub = KelmSignals::instance();
    if (d->panel)
        d->panel->disconnect(d);
    hub->disconnect(d, SLOT(onLogAdded(int)));
    hub->disconnect(d, SLOT(onLogRemoved(int)));
    hub->disconnect(d, SLOT(onLogChanged(int)));
    d->panel = panel;
    if (panel) {
        connect(panel, &TimelineLogList::entriesSelected, d, &TimelinePrivate::onLogEntriesSelected);
        // The table's load of its target brings rows no edit announced.
        connect(panel, &TimelineLogList::entriesReloaded, d, &TimelinePrivate::updateMarkers);
        connect(hub, &KelmSignals::signalLogAdded, d, &TimelinePrivate::onLogAdded);
        connect(hub, &KelmSignals::signalLogRemoved, d, &TimelinePrivate::onLogRemoved);
        connect(hub, &KelmSignals::signalLogUpdated, d, &TimelinePrivate::onLogChanged);
        // A row may already be selected in the new panel, so its points are applied at once.
        d->onLogEntriesSelected();
    } else {
        d->selectEntry(TimelineLogEntry());
    }
    d->updateMarkers();
}

void Timeline::setPreviewInterface(PreviewInterface *player)
{
    // Without this, the previous player would go on triggering refreshes of the current timecode.
    if (d->player)
        disconnect(d->player.data(), &PreviewInterface::durationChanged, d, &TimelinePrivate::onDurationChanged);
    d->player = player;
    if (player)
        connect(player, &PreviewInterface::durationChanged, d, &TimelinePrivate::onDurationChanged);
}

void Timeline::setInPoint(Media::Timecode time)
{
    if (!d->panel)
        return;
    const TimelineLogEntry selected = d->selectedEntry();
    // Checked before writing, so an unchanged point does not touch the log or take a new picture.
    if (selected.in == time || !selected.isValid())
        return;
    d->panel->updateTimes(selected.id, time, selected.out, d->playerThumbnail());
}

void Timeline::setOutPoint(Media::Timecode time)
{
    if (!d->panel)
        return;
    const TimelineLogEntry selected = d->selectedEntry();
    if (selected.out == time || !selected.isValid())
        return;
    d->panel->updateTimes(selected.id, selected.in, time, selected.thumbnail);
}

void Timeline::createInPoint()
{
    if (d->panel)
        d->panel->addLog(d->playerTime());
}

// Marks the selected entry at the player's time, or starts a new entry when none is selected.
void Timeline::setInPoint()
{
    if (!d->panel)
        return;
    const Media::Timecode now = d->playerTime();
    if (!d->selectedEntry().isValid())
        d->panel->addLog(now);
    // Read again because addLog() may have changed the selection. If the new entry is now selected
    // with this in point, nothing is left to do.
    const TimelineLogEntry selected = d->selectedEntry();
    if (!selected.isValid() || selected.in == now)
        return;
    // An in point must come before an existing out point: with out at 200, a player at 250 is
    // refused. Without a valid period the order is not checked.
    if (!selected.out.isNull() && d->period.isValid() && !d->period.compare(now, selected.out))
        return;
    d->panel->updateTimes(selected.id, now, selected.out, d->playerThumbnail());
}

// Unlike setInPoint(), this never starts an entry: with none selected, the overload called at the
// end refuses.
void Timeline::setOutPoint()
{
    if (!d->panel)
        return;
    const Media::Timecode now = d->playerTime();
    const TimelineLogEntry selected = d->selectedEntry();
    if (selected.out == now)
        return;
    if (!selected.in.isNull() && d->period.isValid() && !d->period.compare(selected.in, now))
        return;
    setOutPoint(now);
}

void Timeline::clearInPoint()
{
    if (d->panel)
        setInPoint(Media::Timecode());
}

void Timeline::clearOutPoint()
{
    if (d->panel)
        setOutPoint(Media::Timecode());
}

// Removes the whole selected log entry, comment and colour included, not just its two points.
void Timeline::clearInOutPoints()
{
    if (d->panel)
        d->panel->removeLog(d->selectedEntry().id);
}

void Timeline::setPosterFrame()
{
    if (!d->player)
        return;
    // Taken at the player's full size, unlike the reduced pictures stored with log entries.
    const QImage picture = d->player->getImage();
    if (d->clip) {
        d->clip->setThumbnail(picture, Kelm::SourceSendNow);
    } else if (d->sequence) {
        if (d->entryFocused())
            d->sequence->setEntryThumbnail(d->focused, picture);
        else
            d->sequence->setThumbnail(picture, Kelm::SourceSendNow);
    }
}

void Timeline::setTrimInPoint()
{
    setTrimInPoint(d->playerTime());
}

void Timeline::setTrimInPoint(Media::Timecode time)
{
    d->setTrimPoint(true, time);
}

void Timeline::setTrimOutPoint()
{
    setTrimOutPoint(d->playerTime());
}

void Timeline::setTrimOutPoint(Media::Timecode time)
{
    d->setTrimPoint(false, time);
}

// Clearing moves the point to the start of the period instead of leaving it empty.
// clearTrimOutPoint() does the same with the end.
void Timeline::clearTrimInPoint()
{
    d->onTimelineSetTrimInTime(d->period.start());
}

void Timeline::clearTrimOutPoint()
{
    d->onTimelineSetTrimOutTime(d->period.end());
}

// The widget holds the current trim, so it is asked rather than the clip or sequence.
Media::Timecode Timeline::trimInPoint()
{
    return d->widget->trimIn();
}

Media::Timecode Timeline::trimOutPoint()
{
    return d->widget->trimOut();
}

void Timeline::addMarker()
{
    if (d->panel)
        d->panel->addLog(d->playerTime());
}

void Timeline::addMarker(const TimelineLogEntry &entry)
{
    if (d->panel)
        d->panel->addLog(entry);
}

void Timeline::clearMarker() {}

void Timeline::goToNextMarker()
{
    if (d->panel)
        d->panel->nextEntry(true);
}

void Timeline::goToPreviousMarker()
{
    if (d->panel)
        d->panel->previousEntry();
}
