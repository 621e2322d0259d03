/*
 * Reads a QuickTime or MP4 file in one pass from the constructor and builds its tracks. The
 * top-level loop sends "moov" atoms to the movie reader, which creates the tracks, and "moof"
 * atoms to the fragment reader, which adds chunks and samples to tracks that already exist; a
 * compressed movie header is unpacked and sent through the same loop. Order matters: tracks and
 * fragments are refused until a movie header has been read, and fragment defaults apply only to
 * fragments that come after them. Once everything is read, tracks that cannot be completed are
 * dropped. The reader owns the tracks, while the lists by kind and the map by index hold plain
 * pointers to them.
 */
#include "media/reader/mov/movreader.h"

#include "media/reader/mov/audiotrack.h"
#include "media/reader/mov/captiontrack.h"
#include "media/reader/mov/movieheader.h"
#include "media/reader/mov/parser.h"
#include "media/reader/mov/sampletable.h"
#include "media/reader/mov/timecodetrack.h"
#include "media/reader/mov/userdata.h"
#include "media/reader/mov/videotrack.h"

#include <QBuffer>
#include <QDebug>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace Mov {

namespace {

// Compressed movie headers nest no deeper than this; a chain of them is damage.
constexpr int MaxMovieNesting = 4;
// The bytes that fragment samples without fields of their own may take in a
// file of unknown size, all runs together.
constexpr qint64 UnknownFileFragmentBytes = 1 << 20;

// Track fragment header flags.
constexpr quint32 BaseDataOffsetPresent = 0x000001;
constexpr quint32 SampleDescriptionIndexPresent = 0x000002;
constexpr quint32 DefaultDurationPresent = 0x000008;
constexpr quint32 DefaultSizePresent = 0x000010;
constexpr quint32 DefaultFlagsPresent = 0x000020;
constexpr quint32 DefaultBaseIsMoof = 0x020000;
// Track run flags.
constexpr quint32 DataOffsetPresent = 0x001;
constexpr quint32 FirstSampleFlagsPresent = 0x004;
constexpr quint32 SampleDurationPresent = 0x100;
constexpr quint32 SampleSizePresent = 0x200;
constexpr quint32 SampleFlagsPresent = 0x400;
constexpr quint32 CompositionOffsetPresent = 0x800;
// Sample flags: the sample is not a key frame.
constexpr quint32 NonSyncSample = 0x10000;

//! Unpacks a "cmvd" payload (a 32-bit big-endian length, then a zlib stream)
//! into at most the declared length, which must not pass the limit; empty
//! when it cannot.
QByteArray inflateMovieHeader(const QByteArray &payload, qint64 limit)
{
    if (payload.size() < 4)
        return QByteArray();
    const quint32 declared = qFromBigEndian<quint32>(payload.constData());
    // Checked before the buffer is allocated, so a damaged length cannot ask for more memory than
    // the limit.
    if (declared == 0 || declared > limit) {
        qWarning() << "Mov::Reader: compressed movie header declares" << declared << "bytes, the limit is" << limit;
        return QByteArray();
    }
    QByteArray out(int(declared), Qt::Uninitialized);
    // Zeroed members make zlib use its own allocation functions.
    z_stream stream{};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(payload.constData() + 4));
    stream.avail_in = uInt(payload.size() - 4);
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    if (inflateInit(&stream) != Z_OK)
        return QByteArray();
    // All input and the whole output buffer are given at once, so a single call is enough. If 100
    // bytes are declared and the stream yields 80, avail_out is left at 20 and the result is
    // shortened to 80, which also removes the uninitialized tail.
    const int result = inflate(&stream, Z_FINISH);
    const qint64 produced = qint64(out.size()) - stream.avail_out;
    inflateEnd(&stream);
    // A stream that would unpack past its declared length is cut there.
    if ((result != Z_STREAM_END && result != Z_BUF_ERROR && result != Z_OK) || produced <= 0)
        return QByteArray();
    out.resize(int(produced));
    return out;
}

//! The track of a track fragment: the one whose header names its ID, else the
//! one of the same index among the movie's tracks.
Track *trackOfFragment(const QMap<int, Track *> &tracks, quint32 id, int index)
{
    // An ID of 0 names no track. An ID that no track carries also falls through to the index, and
    // the result is null when that index has no track either.
    if (id != 0) {
        for (Track *track : tracks) {
            if (track->trackId() == id)
                return track;
        }
    }
    return tracks.value(index, nullptr);
}

} // namespace

Reader::Reader(QIODevice *device)
{
    m_fileSize = device ? device->size() : 0;
    // The budget that readRun draws on for samples without fields of their own. It is set once
    // here, before reading, and shared by all fragments.
    m_unlistedSampleBytes = m_fileSize > 0 ? m_fileSize : UnknownFileFragmentBytes;
    if (device)
        read(device, 0);
    // This has to wait for the end of the file, because fragments that fill a track may come long
    // after the "moov" that declared it.
    finishTracks();
}

Reader::~Reader() = default;

QDateTime Reader::creationTime() const
{
    return m_movieHeader ? m_movieHeader->creationTime() : QDateTime();
}

QDateTime Reader::modificationTime() const
{
    return m_movieHeader ? m_movieHeader->modificationTime() : QDateTime();
}

QString Reader::title() const
{
    return m_userData ? m_userData->value(AtomType("\xA9nam")) : QString();
}

QString Reader::comment() const
{
    // The literal is split because "c" is a hexadecimal digit: written in one piece, the escape
    // would take it in as part of the character code.
    return m_userData ? m_userData->value(AtomType("\xA9" "cmt")) : QString();
}

QString Reader::trackText() const
{
    return m_userData ? m_userData->value(AtomType("\xA9trk")) : QString();
}

// Serves both the file, at depth 0, and each unpacked movie header, one level deeper. Atoms of
// other types are passed over.
void Reader::read(QIODevice *device, int depth)
{
    Parser parser(device);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        Binary::Reader payload = parser.readerFor(atom);
        if (atom.type() == "moov")
            readMovie(payload, depth);
        else if (atom.type() == "moof")
            readFragment(payload, atom.start());
        else if (atom.type() == "meta")
            readXml(payload);
    }
}

void Reader::readMovie(Binary::Reader &reader, int depth)
{
    int trackIndex = 0;
    Parser parser(reader);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        const AtomType &type = atom.type();
        Binary::Reader payload = parser.readerFor(atom);
        if (type == "mvhd") {
            readMovieHeader(payload);
        } else if (type == "trak") {
            // The index advances for every "trak", even one that is not kept, so that fragments
            // matched by order still find the right track: if the second of three is refused, the
            // map has the keys 0 and 2.
            readTrack(payload, trackIndex++);
        } else if (type == "udta") {
            // A later "udta" replaces the values of an earlier one as a whole.
            m_userData = std::make_unique<UserData>();
            m_userData->read(payload);
        } else if (type == "meta") {
            readXml(payload);
        } else if (type == "cmov") {
            readCompressedMovie(payload, depth);
        } else if (type == "mvex") {
            readTrackExtends(payload);
        }
    }
}

void Reader::readMovieHeader(Binary::Reader &reader)
{
    const Binary::Result<quint8> version = reader.readUInt8();
    if (!version.ok || !reader.skipBytes(3))
        return;
    // Version 1 has 64-bit times and duration.
    const bool wide = version.value == 1;
    // Reads a field in the width of the version and widens it to 64 bits, so the code below is the
    // same for both.
    const auto value = [&reader, wide]() -> Binary::Result<quint64> {
        if (wide)
            return reader.readUInt64();
        const Binary::Result<quint32> narrow = reader.readUInt32();
        return {narrow.ok, narrow.value};
    };
    // The calls follow the order of the fields in the atom. The time scale has 32 bits in both
    // versions, so the four fields take 16 bytes in version 0 and 28 in version 1.
    const Binary::Result<quint64> created = value();
    const Binary::Result<quint64> modified = value();
    const Binary::Result<quint32> scale = reader.readUInt32();
    const Binary::Result<quint64> duration = value();
    // A header cut short is dropped whole. Any header read before it stays; if there is none, the
    // tracks that follow are refused.
    if (!created.ok || !modified.ok || !scale.ok || !duration.ok)
        return;
    m_movieHeader = std::make_unique<MovieHeader>(MovieHeader::timeFromFile(created.value),
                                                  MovieHeader::timeFromFile(modified.value), scale.value,
                                                  duration.value);
}

void Reader::readTrack(Binary::Reader &reader, int index)
{
    if (!m_movieHeader) {
        qWarning() << "Mov::Reader: can't read track before have header";
        return;
    }
    std::unique_ptr<Track> track = Track::create(reader, m_movieHeader->timeScale(), m_movieHeader->duration(),
                                                 index, m_fileSize, &m_refused);
    if (!track)
        return;
    // The plain pointer stays valid after the move below, since moving the unique_ptr does not
    // move the track itself.
    Track *kept = track.get();
    // The casts rest on these kind tests alone. A track of no known kind is destroyed on return,
    // before any list or map refers to it.
    if (track->isVideo())
        m_videoTracks.append(static_cast<VideoTrack *>(kept));
    else if (track->isAudio())
        m_audioTracks.append(static_cast<AudioTrack *>(kept));
    else if (track->isTimecode())
        m_timecodeTracks.append(static_cast<TimecodeTrack *>(kept));
    else if (track->isCaption())
        m_captionTracks.append(static_cast<CaptionTrack *>(kept));
    else
        return;
    m_tracks.push_back(std::move(track));
    m_tracksByIndex.insert(index, kept);
}

void Reader::readXml(Binary::Reader &reader)
{
    Parser parser(reader);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        if (atom.type() != "xml ")
            continue;
        Binary::Reader payload = parser.readerFor(atom);
        // Skips the version and flags in front of the text.
        if (!payload.skipBytes(4))
            continue;
        const QByteArray bytes = payload.readBytes(int(qMin<qint64>(payload.bytesLeft(), MaxMovieHeaderBytes)));
        // The text ends at the first zero byte, if there is one. When several "xml " atoms are
        // read, the last one stays.
        const int end = bytes.indexOf('\0');
        m_xml = end < 0 ? bytes : bytes.left(end);
    }
}

// "dcom" has to come before "cmvd": the type it stores decides whether the data is unpacked at
// all.
void Reader::readCompressedMovie(Binary::Reader &reader, int depth)
{
    Parser parser(reader);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        Binary::Reader payload = parser.readerFor(atom);
        if (atom.type() == "dcom") {
            // The whole payload names the compression, so a trailing byte makes it unknown.
            m_compressionType = payload.readBytes(int(qMin<qint64>(payload.size(), 64)));
        } else if (atom.type() == "cmvd") {
            if (m_compressionType != "zlib") {
                qWarning() << "Mov::Reader: unknown compression type" << m_compressionType;
                continue;
            }
            // The file itself is read at depth 0, so headers are unpacked for the depths 1 to 4
            // and a "cmvd" found at depth 4 is ignored. This bounds the recursion through read().
            if (depth >= MaxMovieNesting) {
                qWarning() << "Mov::Reader: compressed movie headers nested" << depth << "deep, ignoring the next";
                continue;
            }
            // Tested before the payload is loaded, so an oversized atom costs no memory. The
            // unpacked size is held to the same limit separately.
            if (payload.size() > MaxMovieHeaderBytes) {
                qWarning() << "Mov::Reader: compressed movie header of" << payload.size() << "bytes, the limit is"
                           << MaxMovieHeaderBytes;
                continue;
            }
            QByteArray movie = inflateMovieHeader(payload.readBytes(int(payload.size())), MaxMovieHeaderBytes);
            if (movie.isEmpty()) {
                qWarning() << "Mov::Reader: couldn't uncompress cmvd data";
                continue;
            }
            // The buffer works on the byte array itself without a copy, so the array must outlive
            // it; declared first, it is destroyed last.
            QBuffer buffer(&movie);
            buffer.open(QIODevice::ReadOnly);
            read(&buffer, depth + 1);
        }
    }
}

void Reader::readTrackExtends(Binary::Reader &reader)
{
    Parser parser(reader);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        if (atom.type() != "trex")
            continue;
        Binary::Reader payload = parser.readerFor(atom);
        if (!payload.skipBytes(4))
            continue;
        const Binary::Result<quint32> id = payload.readUInt32();
        // Read only to reach the fields behind it; the value is not kept.
        const Binary::Result<quint32> description = payload.readUInt32();
        const Binary::Result<quint32> duration = payload.readUInt32();
        const Binary::Result<quint32> size = payload.readUInt32();
        const Binary::Result<quint32> flags = payload.readUInt32();
        if (!id.ok || !description.ok || !duration.ok || !size.ok || !flags.ok)
            continue;
        // Keyed by track ID, not by index; a later entry for the same ID replaces the earlier one.
        m_trackDefaults.insert(id.value, TrackDefaults{duration.value, size.value, flags.value});
    }
}

void Reader::readFragment(Binary::Reader &reader, qint64 moofStart)
{
    // Carries the end of one track fragment's data over to the next, so the "traf" atoms have to
    // be read in file order.
    FragmentState state;
    state.moofStart = moofStart;
    int trafIndex = 0;
    Parser parser(reader);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        if (atom.type() == "traf") {
            Binary::Reader payload = parser.readerFor(atom);
            readTrackFragment(payload, trafIndex++, state);
        }
    }
}

void Reader::readTrackFragment(Binary::Reader &reader, int index, FragmentState &state)
{
    if (!m_movieHeader) {
        qWarning() << "Mov::Reader: can't read track before have header";
        return;
    }
    Track *track = nullptr;
    TrackDefaults defaults;
    // Without a header saying otherwise, a fragment's data follows the data of
    // the one before it in the "moof", and the first starts at the "moof".
    RunState runs;
    runs.base = state.dataEnd.value_or(state.moofStart);
    bool haveHeader = false;
    Parser parser(reader);
    for (Atom atom = parser.first(); atom.isValid(); atom = parser.next()) {
        Binary::Reader payload = parser.readerFor(atom);
        if (atom.type() == "tfhd") {
            const Binary::Result<quint32> flags = payload.readUInt32();
            const Binary::Result<quint32> id = payload.readUInt32();
            if (!flags.ok || !id.ok)
                continue;
            // Set even if no track was found. The runs are then still read without a track, which
            // keeps the data position right for the fragments after this one.
            haveHeader = true;
            track = trackOfFragment(m_tracksByIndex, id.value, index);
            // The defaults of the named track, else those of the track the
            // fragment was matched to by its order.
            if (m_trackDefaults.contains(id.value))
                defaults = m_trackDefaults.value(id.value);
            else if (track)
                defaults = m_trackDefaults.value(track->trackId());
            if (flags.value & DefaultBaseIsMoof)
                runs.base = state.moofStart;
            // Tested after the "moof" flag, so an explicit offset wins when both are set.
            if (flags.value & BaseDataOffsetPresent) {
                const Binary::Result<quint64> offset = payload.readUInt64();
                if (!offset.ok)
                    continue;
                // Limited to the largest signed value, as the cast would otherwise turn a huge
                // offset negative.
                runs.base = qint64(qMin<quint64>(offset.value, std::numeric_limits<qint64>::max()));
            }
            // The value is not used, but its four bytes must be consumed or the defaults below
            // would be read from the wrong place.
            if (flags.value & SampleDescriptionIndexPresent)
                payload.readUInt32();
            // Consumes a word only when its flag is set, so the three calls must keep the order of
            // the fields. With only the duration and size flags set, two words are read and the
            // flags already in the defaults remain.
            const auto optional = [&payload](bool present) -> std::optional<quint32> {
                if (!present)
                    return std::nullopt;
                const Binary::Result<quint32> value = payload.readUInt32();
                return value.ok ? std::optional<quint32>(value.value) : std::nullopt;
            };
            if (const std::optional<quint32> value = optional(flags.value & DefaultDurationPresent))
                defaults.duration = value;
            if (const std::optional<quint32> value = optional(flags.value & DefaultSizePresent))
                defaults.size = value;
            if (const std::optional<quint32> value = optional(flags.value & DefaultFlagsPresent))
                defaults.flags = value;
        } else if (atom.type() == "tfdt") {
            // The fragment's decode time says where a gap before it ends.
            Track *timed = haveHeader ? track : m_tracksByIndex.value(index, nullptr);
            const Binary::Result<quint32> versionAndFlags = payload.readUInt32();
            if (!timed || !versionAndFlags.ok)
                continue;
            // Version 1 has a 64-bit time.
            Binary::Result<quint64> time = {false, 0};
            // The version is the top byte of the word: 0x01000000 gives 1.
            if ((versionAndFlags.value >> 24) == 1) {
                time = payload.readUInt64();
            } else {
                const Binary::Result<quint32> narrow = payload.readUInt32();
                time = {narrow.ok, narrow.value};
            }
            if (time.ok)
                timed->startFragmentAt(time.value);
        } else if (atom.type() == "trun") {
            if (!haveHeader)
                track = m_tracksByIndex.value(index, nullptr);
            readRun(payload, track, defaults, runs);
        }
    }
    // A fragment without a run hands on its own base, so the next one starts where this one would
    // have.
    state.dataEnd = runs.runEnd.value_or(runs.base);
}

// Adds one run of samples to the track, or only measures it when there is no track. A run refused
// on the way returns before runEnd is changed, so the next run is placed as if this one were not
// there.
void Reader::readRun(Binary::Reader &reader, Track *track, const TrackDefaults &defaults, RunState &state)
{
    const Binary::Result<quint32> versionAndFlags = reader.readUInt32();
    const Binary::Result<quint32> count = reader.readUInt32();
    if (!versionAndFlags.ok || !count.ok)
        return;
    // Drops the version and keeps the bits tested below.
    const quint32 flags = versionAndFlags.value & 0xFFF;
    // Without an offset of its own, a run follows the one before it in the same fragment.
    qint64 position = state.runEnd.value_or(state.base);
    if (flags & DataOffsetPresent) {
        const Binary::Result<quint32> offset = reader.readUInt32();
        if (!offset.ok)
            return;
        // The offset is signed and counts from the fragment's base, not from the previous run:
        // 0xFFFFFFF0 is -16, so a base of 1000 gives 984.
        if (__builtin_add_overflow(state.base, qint64(qint32(offset.value)), &position)) {
            qWarning() << "Mov::Reader: fragment run offset" << qint32(offset.value) << "from" << state.base
                       << "overflows";
            return;
        }
    }
    // A position exactly at the end of the file passes. With an unknown file size, only negative
    // positions are refused.
    if (position < 0 || (m_fileSize > 0 && position > m_fileSize)) {
        qWarning() << "Mov::Reader: fragment run at" << position << "lies outside the file of" << m_fileSize
                   << "bytes";
        return;
    }
    std::optional<quint32> firstFlags;
    if (flags & FirstSampleFlagsPresent) {
        const Binary::Result<quint32> value = reader.readUInt32();
        if (!value.ok)
            return;
        firstFlags = value.value;
    }
    // Each field present takes four bytes per sample: flags of 0x301 stand for a data offset,
    // durations and sizes, which makes 8.
    const int perSample = 4 * (((flags & SampleDurationPresent) != 0) + ((flags & SampleSizePresent) != 0)
                               + ((flags & SampleFlagsPresent) != 0) + ((flags & CompositionOffsetPresent) != 0));
    const qint64 samples = count.value;
    // Samples with fields of their own are carried by the run's atom; the
    // others by the file's bytes, which no two runs share: the runs of the
    // whole file together hold no more of them than the file has bytes.
    qint64 unlistedBytes = 0;
    // This bounds the loop below, whose count comes straight from the file. Without fields, 1000
    // samples of default size 200 ask for 200000 bytes of the budget; a default size of 0 counts
    // as 1, so that empty samples cannot be declared without limit. A product that overflows
    // counts as not fitting.
    const bool fits = perSample > 0
        ? samples * perSample <= reader.bytesLeft()
        : !__builtin_mul_overflow(samples, qMax<qint64>(1, defaults.size.value_or(0)), &unlistedBytes)
            && unlistedBytes <= m_unlistedSampleBytes;
    if (!fits) {
        qWarning() << "Mov::Reader: fragment run of" << samples << "samples does not fit its atom or the file";
        return;
    }
    // Charged once the run is accepted, and also when no track takes its samples.
    if (perSample == 0)
        m_unlistedSampleBytes -= unlistedBytes;
    if (track)
        track->addChunk(count.value, position);
    // The last resort for a duration: that of the track's first sample, used when neither the run
    // nor any defaults give one.
    const quint32 fallbackDuration = track ? track->sampleTable().durationOf(0) : 0;
    qint64 end = position;
    for (qint64 i = 0; i < samples; ++i) {
        quint32 duration = defaults.duration.value_or(fallbackDuration);
        quint32 size = defaults.size.value_or(0);
        // The first-sample flags replace the defaults for sample 0 alone; flags listed per sample
        // override both.
        std::optional<quint32> sampleFlags = i == 0 && firstFlags ? firstFlags : defaults.flags;
        std::optional<qint32> compositionOffset;
        // The check above has shown that the atom holds these words for every sample, so the value
        // is taken without testing the result. The reads must keep this order.
        if (flags & SampleDurationPresent)
            duration = reader.readUInt32().value;
        if (flags & SampleSizePresent)
            size = reader.readUInt32().value;
        if (flags & SampleFlagsPresent) {
            const Binary::Result<quint32> value = reader.readUInt32();
            sampleFlags = value.ok ? std::optional<quint32>(value.value) : std::nullopt;
        }
        if (flags & CompositionOffsetPresent)
            compositionOffset = qint32(reader.readUInt32().value);
        // Left unset when no flags are known, which the track can tell from a plain no. Flags of
        // 0x01010000 give false, 0x02000000 gives true.
        std::optional<bool> sync;
        if (sampleFlags)
            sync = !(*sampleFlags & NonSyncSample);
        if (track)
            track->addSample(size, duration, sync, compositionOffset);
        // On overflow the end stays at the largest value instead of wrapping round to a negative
        // position.
        if (__builtin_add_overflow(end, qint64(size), &end))
            end = std::numeric_limits<qint64>::max();
    }
    state.runEnd = end;
}

void Reader::finishTracks()
{
    for (auto it = m_tracks.begin(); it != m_tracks.end();) {
        Track *track = it->get();
        if (track->finishFragments()) {
            ++it;
            continue;
        }
        // The pointers are taken out of the list and the map first, because erasing the entry in
        // m_tracks destroys the track they point to.
        if (track->isVideo())
            m_videoTracks.removeAll(static_cast<VideoTrack *>(track));
        else if (track->isAudio())
            m_audioTracks.removeAll(static_cast<AudioTrack *>(track));
        else if (track->isTimecode())
            m_timecodeTracks.removeAll(static_cast<TimecodeTrack *>(track));
        else
            m_captionTracks.removeAll(static_cast<CaptionTrack *>(track));
        // Iterates by hand since erase() returns the next entry; the whole map is searched by
        // value, as the track's index is not at hand here.
        for (auto index = m_tracksByIndex.begin(); index != m_tracksByIndex.end();) {
            if (index.value() == track)
                index = m_tracksByIndex.erase(index);
            else
                ++index;
        }
        it = m_tracks.erase(it);
    }
}

} // namespace Mov
