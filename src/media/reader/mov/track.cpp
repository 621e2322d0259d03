/*
 * Builds a track from the payload of its atom and maps frame numbers to samples and byte ranges.
 * create goes down through readMedia and readMediaInformation, which picks the subclass, attaches
 * the sample table and has the subclass read the first sample description. initTimings then
 * settles the sample duration, the start offset and the edited duration that the frame lookups
 * work from. A lookup turns a frame, counted from the start of the edit, into a media time and
 * asks the sample table what lies there. Samples of fragments come in after create, and
 * finishFragments has to follow them to settle the timings again.
 */
#include "media/reader/mov/track.h"

#include "media/reader/mov/audiotrack.h"
#include "media/reader/mov/captiontrack.h"
#include "media/reader/mov/editlist.h"
#include "media/reader/mov/esdescriptor.h"
#include "media/reader/mov/mediahandler.h"
#include "media/reader/mov/mediaheader.h"
#include "media/reader/mov/parser.h"
#include "media/reader/mov/sampletable.h"
#include "media/reader/mov/timecodetrack.h"
#include "media/reader/mov/videotrack.h"

#include <QBuffer>
#include <QDebug>

#include <cmath>
#include <limits>

namespace Mov {

namespace {

//! True when the payload holds a "tmcd" atom.
bool holdsTimecodeAtom(Binary::Reader reader)
{
    Parser parser(reader);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        if (atom.type() == "tmcd")
            return true;
    }
    return false;
}

std::unique_ptr<MediaHeader> readMediaHeader(Binary::Reader &reader)
{
    const Binary::Result<quint8> version = reader.readUInt8();
    if (!version.ok)
        return nullptr;
    // Version 1 has 64-bit times and duration.
    const bool wide = version.value == 1;
    // Skips the flags and the creation and modification times, which take 8 bytes each in version
    // 1 and 4 bytes each otherwise.
    if (!reader.skipBytes(wide ? 3 + 16 : 3 + 8))
        return nullptr;
    const Binary::Result<quint32> scale = reader.readUInt32();
    if (!scale.ok)
        return nullptr;
    quint64 duration = 0;
    if (wide) {
        const Binary::Result<quint64> value = reader.readUInt64();
        if (!value.ok)
            return nullptr;
        duration = value.value;
    } else {
        const Binary::Result<quint32> value = reader.readUInt32();
        if (!value.ok)
            return nullptr;
        duration = value.value;
    }
    return std::make_unique<MediaHeader>(scale.value, duration);
}

std::unique_ptr<MediaHandler> readHandler(Binary::Reader &reader)
{
    // Skips the version and flags.
    if (!reader.skipBytes(4))
        return nullptr;
    const QByteArray type = reader.readBytes(4);
    const QByteArray subtype = reader.readBytes(4);
    // Both types are needed whole, so a payload that ends within them gives no handler.
    if (type.size() != 4 || subtype.size() != 4)
        return nullptr;
    return std::make_unique<MediaHandler>(AtomType(type), AtomType(subtype));
}

} // namespace

Track::Track() = default;

Track::~Track() = default;

std::unique_ptr<Track> Track::create(Binary::Reader &reader, quint32 movieTimeScale, quint64 movieDuration,
                                     int trackIndex, qint64 fileBytes, bool *fileRefused)
{
    // The atoms may come in any order, so what the other atoms give is held here until the mdia
    // atom has made the object to store it in.
    std::unique_ptr<Track> track;
    std::unique_ptr<EditList> edits;
    QByteArray matrix;
    quint32 trackId = 0;
    Parser parser(reader);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        Binary::Reader payload = parser.readerFor(atom);
        if (atom.type() == "tkhd") {
            const Binary::Result<quint8> version = payload.readUInt8();
            if (!version.ok)
                return nullptr;
            // Version 1 has 64-bit times and duration.
            const bool wide = version.value == 1;
            // As in the media header, the two times before the track number depend on the version
            // in their width.
            if (!payload.skipBytes(wide ? 3 + 16 : 3 + 8))
                return nullptr;
            const Binary::Result<quint32> id = payload.readUInt32();
            if (!id.ok || !payload.skipBytes(4))
                return nullptr;
            // The duration is not kept, but it has to be read at its right width to reach the
            // fields after it.
            const bool durationRead = wide ? payload.readUInt64().ok : payload.readUInt32().ok;
            // Between the duration and the matrix lie reserved bytes, the layer, the alternate
            // group and the volume.
            if (!durationRead || !payload.skipBytes(16))
                return nullptr;
            trackId = id.value;
            matrix = payload.readBytes(36);
        } else if (atom.type() == "mdia") {
            track = readMedia(payload, fileBytes, fileRefused);
            if (!track)
                return nullptr;
        } else if (atom.type() == "edts") {
            edits = EditList::readEdits(payload);
            if (!edits)
                return nullptr;
        }
    }
    if (!track) {
        qWarning() << "Mov::Track: no mdia atom found";
        return nullptr;
    }
    track->m_editList = std::move(edits);
    track->m_trackIndex = trackIndex;
    track->m_trackId = trackId;
    track->m_movieTimeScale = movieTimeScale;
    track->m_movieDuration = movieDuration;
    track->m_matrix = matrix;
    if (!track->hasSamples()) {
        // Only fragments can give this track its samples and timing.
        track->m_timingOpen = true;
        return track;
    }
    // Needs the edit list, the movie time scale and the sample table, so it comes after all of
    // them are in place.
    track->initTimings();
    if (!track->timingsUsable(true))
        return nullptr;
    return track;
}

std::unique_ptr<Track> Track::readMedia(Binary::Reader &reader, qint64 fileBytes, bool *fileRefused)
{
    // Filled by the hdlr atom and handed on to minf. When minf comes first it gets a null subtype,
    // and a timecode track is then known only by its own atom.
    AtomType subtype;
    std::unique_ptr<Track> track;
    std::unique_ptr<MediaHeader> header;
    Parser parser(reader);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        Binary::Reader payload = parser.readerFor(atom);
        if (atom.type() == "hdlr") {
            const std::unique_ptr<MediaHandler> handler = readHandler(payload);
            // A handler that cannot be read does not refuse the track; it only leaves the subtype
            // null.
            subtype = handler ? handler->componentSubtype() : AtomType();
        } else if (atom.type() == "minf") {
            track = readMediaInformation(payload, subtype, fileBytes, fileRefused);
            if (!track)
                return nullptr;
        } else if (atom.type() == "mdhd") {
            header = readMediaHeader(payload);
            if (!header)
                return nullptr;
        }
    }
    if (!track || !header) {
        qWarning() << "Mov::Track: missing minf or mdhd";
        return nullptr;
    }
    track->m_mediaHeader = std::move(header);
    return track;
}

std::unique_ptr<Track> Track::readMediaInformation(Binary::Reader &reader, const AtomType &subtype,
                                                   qint64 fileBytes, bool *fileRefused)
{
    std::unique_ptr<Track> track;
    std::unique_ptr<SampleTable> table;
    AtomType firstType;
    Parser parser(reader);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        const AtomType &type = atom.type();
        // Kept for the message about a track of unknown type.
        if (firstType.isNull())
            firstType = type;
        // The kind of media header decides the class of the track; without one that is known here
        // the track is left out.
        if (type == "vmhd") {
            track.reset(new VideoTrack);
        } else if (type == "smhd") {
            track.reset(new AudioTrack);
        } else if (type == "gmhd" || type == "nmhd") {
            // This header is shared by several kinds of media: a tmcd atom inside it or the
            // handler's subtype tells timecode, and the rest are taken as captions.
            if (holdsTimecodeAtom(parser.readerFor(atom)) || subtype == "tmcd")
                track.reset(new TimecodeTrack);
            else
                track.reset(new CaptionTrack);
        } else if (type == "stbl") {
            Binary::Reader payload = parser.readerFor(atom);
            table = SampleTable::read(payload, fileBytes);
            if (!table)
                return nullptr;
        }
    }
    if (!track) {
        qDebug() << "Mov::Track: ignored track - unknown type" << firstType;
        return nullptr;
    }
    if (!table) {
        qWarning() << "Mov::Track: no stbl found";
        return nullptr;
    }
    track->m_sampleTable = std::move(table);
    // The buffer works on this array in place, so the array must outlive the buffer and the reader
    // on top of it.
    QByteArray data = track->m_sampleTable->firstDescriptionData();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    Binary::Reader description(&buffer, Binary::Reader::BigEndian);
    // Virtual: the subclass reads its own description and may turn the track down. The base class
    // accepts any.
    if (!track->readSampleDescription(description)) {
        // Lets the caller tell a track that refuses the whole file from one that is only left out.
        // The flag is set but never cleared here, so the caller has to start it at false; a null
        // pointer means that nobody asks.
        if (fileRefused && track->refusesFile())
            *fileRefused = true;
        return nullptr;
    }
    return track;
}

quint32 Track::mediaTimeScale() const
{
    return m_mediaHeader ? m_mediaHeader->timeScale() : 0;
}

bool Track::hasVariableDurations() const
{
    return !m_sampleTable->hasConstantDuration();
}

double Track::defaultSampleDuration() const
{
    return m_sampleTable->durationOf(0);
}

double Track::duration() const
{
    // Takes every sample at one duration: 300 samples of 512 give 153600. m_sampleDuration has to
    // be set before the call, and with uneven durations the result is not the sum of the samples'
    // own.
    return double(m_sampleTable->sampleCount()) * m_sampleDuration;
}

bool Track::readSampleDescription(Binary::Reader &)
{
    return true;
}

bool Track::hasSamples() const
{
    return m_sampleTable->sampleCount() > 0 || m_sampleTable->timedSampleCount() > 0;
}

void Track::initTimings()
{
    // Three ways are tried in turn: the edit with constant durations, the edit with uneven
    // durations where the track keeps it, and no edit at all.
    const bool variable = hasVariableDurations();
    if (m_editList && !variable && applyEditList())
        return;
    // Compressed sound keeps its edit although its last packet is shorter:
    // the edit's media time is the encoder's priming, which is not sound.
    if (m_editList && variable && keepsEditOfVariableDurations() && applyEditList()) {
        m_sampleDuration = defaultSampleDuration();
        // Pictures also have to be counted one by one. When the edit shows none of them it is
        // given up, and the code below starts over without it.
        if (!isVideo() || countVariableEdit(false))
            return;
    }
    // Clears what an edit that was applied and then given up has left in the members. With the
    // list gone, a later call from finishFragments ends up here as well.
    m_editList.reset();
    m_startOffset = 0;
    m_delay = 0;
    m_variableEdit.reset();
    if (variable && !acceptsVariableDurations()) {
        qWarning() << "Mov::Track:"
                   << "non-constant frame duration and no edit list";
        // Zeros make timingsUsable answer false, which is how this failure reaches the callers.
        m_sampleDuration = 0;
        m_editedDuration = 0;
        return;
    }
    // Set before duration() is called, which multiplies by it.
    m_sampleDuration = defaultSampleDuration();
    m_editedDuration = duration();
}

// Applies the first edit that plays media. Both refusals come before any member is written, so a
// false result leaves the timings as they were.
bool Track::applyEditList()
{
    const EditList::Entry *edit = m_editList->firstMediaEdit();
    if (!edit) {
        qWarning() << "Mov::Track: edit list holds only empty edits, ignoring it";
        return false;
    }
    if (m_movieTimeScale == 0) {
        qWarning() << "Mov::Track: movie time scale 0, ignoring the edit list";
        return false;
    }
    m_sampleDuration = m_sampleTable->durationOf(0);
    // Edits are measured in movie units, samples in media units. A segment of 1001 at movie scale
    // 1000 and media scale 44100 gives 44144.1, rounded to 44144.
    m_editedDuration =
        std::floor(double(mediaTimeScale()) * (double(edit->segmentDuration) / double(m_movieTimeScale)) + 0.5);
    // With composition offsets the first picture may be shown later than time 0. An edit from
    // media time 1024 over pictures that begin at 1024 starts at offset 0 and so leaves nothing
    // out.
    const qint64 earliest = m_sampleTable->earliestPresentation();
    qint64 start = 0;
    // A difference that does not fit is handled like an edit that starts before the first picture.
    if (__builtin_sub_overflow(edit->mediaTime, earliest, &start))
        start = -1;
    if (start < 0) {
        // An edit from 0 over the whole media plainly means all samples, so it starts at 0 without
        // a warning; for other edits the start at 0 is a fallback.
        const bool wholeMedia = edit->mediaTime == 0 && double(m_sampleTable->totalDuration()) == m_editedDuration;
        if (!wholeMedia)
            qWarning() << "Mov::Track: can't be sure if edit list "
                       << "uses composition time or decode time.";
        start = 0;
    }
    // A picture shown before the edit starts is not shown at all: an edit
    // that starts between two pictures' times starts at the later one, which
    // ffmpeg lays at the movie's start (with the sound of the edit's start),
    // and its length still runs from the edit's start.
    const qint64 frame = qint64(m_sampleDuration);
    if (isVideo() && !hasVariableDurations() && frame > 0 && double(frame) == m_sampleDuration && start % frame != 0) {
        // With frames of 100 and a start of 250, late is 50: the start moves to 300 and an edited
        // duration of 1000 shrinks to 950.
        const qint64 late = frame - start % frame;
        qint64 later = 0;
        // An edit no longer than the gap keeps its start, as nothing would be left of it.
        if (m_editedDuration > double(late) && !__builtin_add_overflow(start, late, &later)) {
            start = later;
            m_editedDuration -= double(late);
        }
    }
    m_startOffset = start;
    m_delay = 0;
    // Movie time before the first edit of media is all empty edits.
    double empty = 0;
    // Edits are told apart by address, so the list must hand out the same stored elements that
    // firstMediaEdit points into.
    for (const EditList::Entry &entry : m_editList->entries()) {
        if (&entry == edit)
            break;
        empty += double(entry.segmentDuration);
    }
    // Empty edits of 500 at movie scale 1000 delay a track of media scale 48000 by 24000 units.
    const double delay = std::floor(double(mediaTimeScale()) * (empty / double(m_movieTimeScale)) + 0.5);
    // No delay longer than a day is a stream's start.
    if (delay > 0 && delay <= 86400.0 * double(mediaTimeScale()))
        m_delay = qint64(delay);
    else if (delay > 0)
        qWarning() << "Mov::Track: empty edits of" << empty << "movie units before the media, ignored";
    return true;
}

bool Track::countVariableEdit(bool toEnd)
{
    // Frames of uneven durations are not a multiple of one duration apart:
    // the pictures the edit leaves out are those shown before its start, by
    // the samples' own presentation times, as ffmpeg drops them.
    const EditList::Entry *edit = m_editList->firstMediaEdit();
    VariableEdit counts;
    const qint64 start = edit->mediaTime;
    // The largest time stands for an edit without an end. It is used on request, for fragments,
    // and when start plus length would not fit 64 bits.
    qint64 end = std::numeric_limits<qint64>::max();
    if (!toEnd && m_editedDuration < double(std::numeric_limits<qint64>::max() - start))
        end = start + qint64(m_editedDuration);
    // A sample counts only when it has both a size and a time, hence the smaller of the two
    // totals.
    const qint64 samples = qMin(m_sampleTable->sampleCount(), m_sampleTable->timedSampleCount());
    for (qint64 sample = 0; sample < samples; ++sample) {
        const qint64 shown = m_sampleTable->presentationTimeOf(sample);
        // For pictures shown at 0, 40, 90 and 130 and an edit from 40 to 120, one lies before and
        // two are shown; the one at 130 is in neither count.
        if (shown < start)
            ++counts.before;
        else if (shown < end)
            ++counts.shown;
    }
    if (counts.shown == 0) {
        qWarning() << "Mov::Track: the edit from media time" << start << "shows none of the" << samples
                   << "pictures, ignoring it";
        // Drops the counts of an earlier call too, so that frameCount does not go on using them.
        m_variableEdit.reset();
        return false;
    }
    m_variableEdit = counts;
    return true;
}

bool Track::timingsUsable(bool warn) const
{
    // The frame lookups divide by the sample duration, so a zero, an infinity or a NaN must be
    // caught here before they do.
    const bool usable = std::isfinite(m_sampleDuration) && std::isfinite(m_editedDuration) && m_sampleDuration > 0
        && m_editedDuration > 0;
    if (!usable && warn)
        qWarning() << "Mov::Track::init: failed to get timings";
    return usable;
}

bool Track::finishFragments()
{
    // When create has settled the timings and no fragment has added to them, they still hold.
    if (!m_timingOpen && !m_fragmentsAdded)
        return true;
    // Settled from the beginning, because the new samples may have made constant durations uneven,
    // and that decides how the edit is applied.
    initTimings();
    // The samples of the fragments extend the track past its edit.
    if (m_fragmentsAdded && timingsUsable(false)) {
        m_editedDuration = duration();
        // frameCount answers from these counts and not from the duration, so the pictures have to
        // be counted again with the end of the edit lifted.
        if (m_variableEdit)
            countVariableEdit(true);
    }
    m_timingOpen = false;
    return timingsUsable(true);
}

qint64 Track::frameCount() const
{
    if (!timingsUsable(false))
        return 0;
    if (m_variableEdit)
        return m_variableEdit->shown;
    // Rounds up to whole frames: a duration of 100 and an edit of 250 give 349 / 100, so 3 frames,
    // while an edit of 200 gives 299 / 100, so 2.
    const double byTime = std::trunc((m_sampleDuration + m_editedDuration - 1) / m_sampleDuration);
    // An edit may run past the samples stored after its start.
    const qint64 samples = m_sampleTable->sampleCount() - framesBeforeStart();
    if (!(byTime < double(samples)))
        return samples;
    return byTime > 0 ? qint64(byTime) : 0;
}

qint64 Track::framesBeforeStart() const
{
    if (!timingsUsable(false))
        return 0;
    if (m_variableEdit)
        return m_variableEdit->before;
    // Variable durations with no edit start at the first sample.
    if (m_startOffset <= 0 || hasVariableDurations())
        return 0;
    // Whole frames only: an offset of 250 with a duration of 100 leaves 2 frames before the start.
    // An offset at or past the end of the samples counts as none.
    const double frames = std::floor(double(m_startOffset) / m_sampleDuration);
    return frames > 0 && frames < double(m_sampleTable->sampleCount()) ? qint64(frames) : 0;
}

bool Track::findEditedSample(qint64 frame) const
{
    const qint64 count = frameCount();
    // Negative numbers reach the frames before the edit's start. The count itself is let through
    // as well, one past the last frame.
    if (frame < -framesBeforeStart() || frame > count) {
        qWarning() << "Mov::Track::findEditedSample: out of range" << frame << count;
        return false;
    }
    return true;
}

std::optional<qint64> Track::mediaTimeOfFrame(qint64 frame) const
{
    if (!findEditedSample(frame))
        return std::nullopt;
    qint64 decode = 0;
    // With 2 samples left out, frame 0 is sample 2 and frame -2 is sample 0. The time comes from
    // the table, as no single duration fits these samples.
    if (hasVariableDurations()) {
        // The edit's frames count from the first sample after those it leaves out.
        return m_sampleTable->timeOf(frame + framesBeforeStart());
    } else if (__builtin_mul_overflow(qint64(m_sampleDuration), frame, &decode)) {
        return std::nullopt;
    }
    // For constant durations the time is start plus frame times duration: 300 + 2 * 100 = 500 for
    // frame 2, and 0 for frame -3.
    qint64 time = 0;
    if (__builtin_add_overflow(m_startOffset, decode, &time))
        return std::nullopt;
    return time;
}

Media::ByteRange Track::rangeOfFrame(qint64 frame) const
{
    // A frame outside the range has no time and gets the null range, without asking the sample
    // table.
    const std::optional<qint64> time = mediaTimeOfFrame(frame);
    return time ? m_sampleTable->rangeAtTime(*time) : Media::ByteRange();
}

Media::ByteRange Track::rangeOfFrames(qint64 frame, qint64 wanted, qint64 &obtained) const
{
    // Set first, so that a frame out of range reports no samples obtained.
    obtained = 0;
    const std::optional<qint64> time = mediaTimeOfFrame(frame);
    return time ? m_sampleTable->rangeOfSamples(*time, wanted, obtained) : Media::ByteRange();
}

std::optional<qint64> Track::sampleOfFrame(qint64 frame) const
{
    // Goes through the media time like the range lookups, so that a frame's number and its bytes
    // refer to the same sample.
    const std::optional<qint64> time = mediaTimeOfFrame(frame);
    return time ? m_sampleTable->sampleAtTime(*time) : std::nullopt;
}

AtomType Track::sampleDescriptionFormat() const
{
    return m_sampleTable->firstDescriptionFormat();
}

Media::FourCC Track::sampleDescriptionFourCC() const
{
    const QByteArray bytes = sampleDescriptionFormat().bytes();
    return bytes.isEmpty() ? Media::FourCC() : Media::FourCC(bytes.constData());
}

std::optional<quint8> Track::esObjectType() const
{
    if (!m_esDescriptor)
        return std::nullopt;
    return m_esDescriptor->objectType();
}

void Track::setEsDescriptor(Binary::Reader &reader)
{
    // Replaces a descriptor set before; if the result is null, esObjectType has no answer.
    m_esDescriptor = EsDescriptor::read(reader);
}

void Track::addChunk(quint32 count, qint64 position)
{
    m_sampleTable->addRun(count, position);
    // Tells finishFragments to settle the timings again, since those worked out before do not
    // cover the new samples.
    m_fragmentsAdded = true;
}

void Track::addSample(quint32 size, quint32 duration, std::optional<bool> sync,
                      std::optional<qint32> compositionOffset)
{
    m_sampleTable->addSample(size, duration, sync, compositionOffset);
    m_fragmentsAdded = true;
}

void Track::startFragmentAt(quint64 time)
{
    // The time arrives unsigned, so it is compared with the signed limit before the cast; the
    // second test does not run when the first one holds. A refusal costs only a warning, and the
    // fragment's samples then follow on from the end of those before.
    if (time > quint64(std::numeric_limits<qint64>::max()) || !m_sampleTable->startFragmentAt(qint64(time)))
        qWarning() << "Mov::Track: fragment decode time" << time << "lies too far after the samples before it,"
                   << "kept their durations";
}

} // namespace Mov
