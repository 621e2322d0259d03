/*
 * Reads MPEG program, transport and raw streams by tying one demultiplexer and its parser to a set
 * of video and audio stream objects. initialize() opens the file, picks the one program that has
 * streams and registers the output of each usable stream with the parser; demuxStep() then drives
 * that parser. Frame count, encoding and frame rate come from the first video stream, which also
 * supplies the stream index for seeks. The seek methods move the demultiplexer first and stop or
 * restart the streams afterwards.
 */
#include "media/reader/codec/mpeg2container.h"

#include "media/fielddominance.h"
#include "media/reader/codec/codeccallbacks.h"
#include "media/reader/codec/codecexternalio.h"
#include "media/reader/codec/importprobe.h"
#include "media/reader/codec/mpeg2audiostream.h"
#include "media/reader/codec/mpeg2demuxer.h"
#include "media/reader/codec/mpeg2videostream.h"
#include "media/reader/containerchoice.h"
#include "media/reader/readnotes.h"
#include "media/reader/urlopener.h"

#include <QCoreApplication>
#include <QDebug>

namespace Media {

namespace {
// A seek target the demultiplexer moved further than this (27 MHz ticks) is
// not the frame's.
constexpr qint64 SeekTolerance = 10000;
} // namespace

Mpeg2Container::Mpeg2Container(const OpenSpec &spec)
    : Container(spec),
      m_callbacks(std::make_unique<CodecCallbacks>(QStringLiteral("MainConceptMpeg2Container"),
                                                   CodecCallbacks::tagFor(this)))
{
}

Mpeg2Container::~Mpeg2Container()
{
    // The demultiplexer lets go of the streams' buffer streams before they go.
    if (m_demuxer && m_parserId != 0)
        m_demuxer->freeParser(m_parserId);
    if (m_demuxer)
        m_demuxer->close();
    m_demuxer.reset();
    qDeleteAll(m_audioStreams);
    qDeleteAll(m_videoStreams);
    // The file access goes last because the demultiplexer was created on top of it.
    m_io.reset();
}

bool Mpeg2Container::initialize()
{
    // One try per object: once a demultiplexer was made, a second call fails, even if the first
    // one stopped at a later step.
    if (m_demuxer)
        return false;
    m_io = std::make_unique<CodecExternalIo>(UrlOpener::instance(), m_spec.primary());
    const DemuxFileAccess *access = m_io->demuxIo();
    if (!access)
        return false;
    m_demuxer = Mpeg2Demuxer::create(m_callbacks.get(), access);
    if (!m_demuxer) {
        qWarning() << "MainConceptMpeg2Container: didn't get demuxer";
        return false;
    }
    if (m_demuxer->open(m_spec.primary().toString().toUtf8()) != 0) {
        qWarning() << "MainConceptMpeg2Container: failed to open demuxer";
        return false;
    }
    DemuxFileInfo file;
    if (m_demuxer->fileInfo(file) != 0) {
        qWarning() << "MainConceptMpeg2Container: didn't get file info";
        return false;
    }
    if (file.programCount <= 0) {
        qWarning() << "MainConceptMpeg2Container: no programs";
        return false;
    }
    // Programs without streams are passed over, not refused. Stream counts of 0, 5, 0 select
    // program 1 with its 5 streams; counts of 0, 5, 2 give two candidates and fail below.
    int withStreams = 0;
    int streamCount = 0;
    for (int p = 0; p < file.programCount; ++p) {
        DemuxProgramInfo program;
        if (m_demuxer->programInfo(program, p) != 0) {
            qWarning() << "MainConceptMpeg2Container: failed to get program info. Index:" << p;
            return false;
        }
        if (program.streamCount > 0) {
            if (withStreams == 0) {
                m_programIndex = p;
                streamCount = program.streamCount;
            }
            ++withStreams;
        }
    }
    if (withStreams != 1) {
        qWarning() << "MainConceptMpeg2Container:" << withStreams << "programs (expected 1)";
        return false;
    }
    // The parser must exist before the stream loop, since addToParser() registers streams under
    // its id; 0 means none was made.
    m_parserId = m_demuxer->createParser();
    if (m_parserId == 0) {
        qWarning() << "MainConceptMpeg2Stream: failed to make parser";
        return false;
    }
    // A failure is remembered instead of ending the loop, so later streams are still looked at and
    // get their own warnings before the container is refused.
    bool ok = true;
    for (int s = 0; s < streamCount; ++s) {
        DemuxStreamFormat format;
        if (m_demuxer->streamFormat(format, m_programIndex, s) != 0) {
            qWarning() << "MainConceptMpeg2Container: failed to get stream format";
            ok = false;
            continue;
        }
        const int type = format.streamType;
        if (type >= DemuxMinVideoType && type <= DemuxMaxVideoType) {
            if (!addVideoStream(s, format))
                ok = false;
        } else if (type >= DemuxMinAudioType && type <= DemuxMaxPcmType) {
            // The result is not looked at: an audio stream that cannot be added leaves the
            // container usable, while a video stream that cannot be added fails it.
            addAudioStream(s, format);
        } else {
            qDebug() << "MainConceptMpeg2Container: ignoring stream" << s << "type"
                     << Mpeg2Demuxer::streamTypeName(type);
        }
    }
    if (!ok)
        return false;
    // Reached with nothing to play when the streams were all ignored or refused, for instance when
    // the only one is audio of an unsupported type.
    if (m_videoStreams.isEmpty() && m_audioStreams.isEmpty()) {
        qWarning() << "MainConceptMpeg2Container: no video or audio streams";
        return false;
    }
    if (m_videoStreams.isEmpty())
        return true;
    probeFieldOrder();
    return true;
}

// The order of the tests matters: 720x480 is bottom field first even when flagged progressive, and
// 1280x720 is progressive whatever the flag says. 1920x1080 and 720x576 follow the flag and fall
// to top field first without it.
int Mpeg2Container::dominanceFor(int width, int height, bool progressive)
{
    if (width == 720 && (height == 480 || height == 486))
        return DominanceBottomFieldFirst;
    if ((width == 1280 && height == 720) || progressive)
        return DominanceProgressive;
    return DominanceTopFieldFirst;
}

// Needs at least one video stream, which initialize() checks before the call. Without a record, or
// after a failed probe, that stream keeps the dominance it already has and initialize() still
// succeeds.
void Mpeg2Container::probeFieldOrder()
{
    m_io->seek(0);
    std::unique_ptr<ImportProbeRecord> record = m_io->importProbe();
    if (!record)
        return;
    m_intraFlag = record->intraOnly;
    record->probeFieldOrder = 1;
    if (ImportProbe::run(*record) == 0)
        m_videoStreams.first()->setDominance(dominanceFor(record->width, record->height, record->progressive == 1));
}

bool Mpeg2Container::addVideoStream(int stream, const DemuxStreamFormat &format)
{
    const int type = format.streamType;
    if (type != DemuxMpeg1Video && type != DemuxMpeg2Video && type != DemuxH264) {
        qWarning() << "MainConceptMpeg2Container: can't handle video stream" << stream << "type"
                   << Mpeg2Demuxer::streamTypeName(type);
        return false;
    }
    auto video = std::make_unique<Mpeg2VideoStream>(this, stream);
    // configure() runs first, so a stream it refuses is destroyed here without the parser ever
    // having been given its output. Ownership passes to the list only after both calls succeeded,
    // and the destructor deletes the stream from there.
    if (!video->configure(format) || !addToParser(stream, video.get()))
        return false;
    video->setLocation(TrackLocation(m_spec.primary(), stream));
    m_videoStreams.append(video.release());
    return true;
}

bool Mpeg2Container::addAudioStream(int stream, const DemuxStreamFormat &format)
{
    const int type = format.streamType;
    if (type != DemuxMpeg1Audio && type != DemuxMpeg2Audio && type != DemuxHdmvLpcm && type != DemuxAc3
        && type != DemuxAc3DdPlus && type != DemuxAes3_302m) {
        qWarning() << "MediaMainConceptMpeg2VideoStream: ignoring audio stream" << stream << "type"
                   << Mpeg2Demuxer::streamTypeName(type);
        ReadNotes::note(QCoreApplication::translate("ReadNotes", "The sound stream (%1) is not read: the clip plays silent")
                            .arg(Mpeg2Demuxer::streamTypeName(type)));
        return false;
    }
    auto audio = std::make_unique<Mpeg2AudioStream>(this, stream);
    if (!audio->configure(format) || !addToParser(stream, audio.get()))
        return false;
    audio->setLocation(TrackLocation(m_spec.primary(), stream));
    m_audioStreams.append(audio.release());
    return true;
}

// Relies on m_programIndex and m_parserId being set. The target has to outlive the parser, which
// is handed the target's output here.
bool Mpeg2Container::addToParser(int stream, Mpeg2Stream *target)
{
    DemuxAddStream record;
    record.programIndex = m_programIndex;
    record.streamIndex = stream;
    if (m_demuxer->addStream(m_parserId, record, target->output()) != 0) {
        qWarning() << "MainConceptMpeg2Container: failed to add stream";
        return false;
    }
    return true;
}

VideoStream *Mpeg2Container::videoStream(int index)
{
    return index >= 0 && index < m_videoStreams.size() ? m_videoStreams.at(index) : nullptr;
}

AudioStream *Mpeg2Container::audioStream(int index)
{
    return index >= 0 && index < m_audioStreams.size() ? m_audioStreams.at(index) : nullptr;
}

DataStream *Mpeg2Container::dataStream(int)
{
    qWarning() << "MainConceptMpeg2Container::dataStream called";
    return nullptr;
}

int Mpeg2Container::frameCount() const
{
    return m_videoStreams.isEmpty() ? 0 : m_videoStreams.first()->frameCount();
}

int Mpeg2Container::pos() const
{
    qCritical() << "MainConceptMpeg2Container::pos() called";
    return 0;
}

bool Mpeg2Container::seek(int frame)
{
    // frameCount() is 0 without a video stream, so the range test also keeps first() from being
    // called on an empty list.
    if (frame < 0 || frame >= frameCount()) {
        qWarning() << "MainConceptMpeg2Container::seek: out of range" << frame;
        return false;
    }
    return m_videoStreams.first()->seek(frame);
}

bool Mpeg2Container::seekAudio(qint64)
{
    qWarning() << "TODO MainConceptMpeg2Container::seekAudio";
    return false;
}

Encoding Mpeg2Container::encoding() const
{
    return m_videoStreams.isEmpty() ? Encoding() : m_videoStreams.first()->encoding();
}

AudioEncoding Mpeg2Container::audioEncoding() const
{
    return m_audioStreams.isEmpty() ? AudioEncoding() : m_audioStreams.first()->encoding();
}

FrameRate Mpeg2Container::frameRate() const
{
    return m_videoStreams.isEmpty() ? FrameRate() : m_videoStreams.first()->frameRate();
}

std::optional<int> Mpeg2Container::gopStartToDecode(int frame) const
{
    // With the flag at 1 each frame is its own starting point, and the answer is given before the
    // range test.
    if (m_intraFlag == 1)
        return frame;
    if (frame < 0 || frame >= frameCount()) {
        qWarning() << "MainConceptMpeg2Container::gopStartToDecode"
                   << "out of range" << frame;
        return std::nullopt;
    }
    return m_videoStreams.first()->gopStartToDecode(frame);
}

int Mpeg2Container::gopStartAtOrAfter(int frame) const
{
    if (m_intraFlag == 1)
        return frame;
    if (frame < 0 || frame >= frameCount()) {
        qWarning() << "MainConceptMpeg2Container::gopStartAtOrAfter"
                   << "out of range" << frame;
        // An out-of-range frame comes back unchanged here, where gopStartToDecode() returns no
        // value.
        return frame;
    }
    return m_videoStreams.first()->gopStartAtOrAfter(frame);
}

// True only for a positive step result; zero, a negative result and a container without a parser
// all come back as false, so a loop on this call ends.
bool Mpeg2Container::demuxStep()
{
    return m_demuxer && m_parserId != 0 && m_demuxer->step(m_parserId) > 0;
}

void Mpeg2Container::returnFromScan()
{
    if (!m_videoStreams.isEmpty())
        m_videoStreams.first()->returnFromScan();
}

DemuxTraffic Mpeg2Container::demuxTraffic() const
{
    return m_demuxer ? m_demuxer->traffic() : DemuxTraffic();
}

void Mpeg2Container::stopStreams()
{
    for (Mpeg2VideoStream *video : qAsConst(m_videoStreams))
        video->stop();
    for (Mpeg2AudioStream *audio : qAsConst(m_audioStreams))
        audio->stop();
}

// The record works both ways: it carries the request in, and seekToFrame() reads target and
// reached from it afterwards. The seek goes by the first video stream, so a file with audio alone
// fails here.
bool Mpeg2Container::demuxSeek(qint64 pts, DemuxSeek &record, qint64 position)
{
    if (!m_demuxer || m_videoStreams.isEmpty())
        return false;
    record.parserId = m_parserId;
    record.programIndex = m_programIndex;
    record.streamIndex = m_videoStreams.first()->streamIndex();
    record.target = pts;
    record.position = position;
    return m_demuxer->seek(record) == 0;
}

// Accepts whatever position the seek reached, without the tolerance test of seekToFrame(). The
// streams are stopped only once the seek has succeeded, so a failure does not touch them.
bool Mpeg2Container::seekToPts(qint64 pts)
{
    DemuxSeek record;
    if (!demuxSeek(pts, record)) {
        qWarning() << "MainConceptMpeg2Container: failed to seek to" << pts;
        return false;
    }
    stopStreams();
    return true;
}

bool Mpeg2Container::seekToFrame(int frame, qint64 pts, qint64 position)
{
    if (m_videoStreams.isEmpty())
        return false;
    Mpeg2VideoStream *video = m_videoStreams.first();
    DemuxSeek record;
    bool result = false;
    // The tolerance of 10000 ticks is about 0.37 ms, far less than a frame. For a pts of 2700000,
    // a target moved to 2705000 is accepted, while 2711000 is 11000 ticks off and fails. A target
    // within tolerance still has to be the position reached, or frames must be dropped.
    if (!demuxSeek(pts, record, position)) {
        qWarning() << "MainConceptMpeg2Container: failed to seek to" << frame;
    } else if (qAbs(pts - record.target) > SeekTolerance) {
        qWarning() << "MainConceptMpeg2Container:"
                   << "seek pts" << record.target << "for" << frame << "unexpectedly far from calculated value"
                   << pts;
    } else if (record.reached == record.target) {
        result = true;
    } else {
        qDebug() << "MainConceptMpeg2Container: wasn't a seekable position" << frame << record.target
                 << record.reached;
        // The demultiplexer landed somewhere other than its target. The streams are stopped first,
        // then the video stream gets the reached position and the wanted frame, and the outcome of
        // dropping decides the result.
        stopStreams();
        result = video->dropFrames(record.reached, frame);
    }
    // Runs after failures as well, and only after dropFrames() is done. Video restarts at the
    // wanted frame, audio at 0.
    video->restart(frame);
    for (Mpeg2AudioStream *audio : qAsConst(m_audioStreams))
        audio->restart(0);
    return result;
}

// The three file types get the same maker, which only constructs the container; initialize() is
// still to be called before it has any streams.
void registerMpeg2Container()
{
    for (const Util::FileType &type :
         {Util::FileType::mpegTs(), Util::FileType::mpegPs(), Util::FileType::mpegRaw()})
        ContainerChoice::registerMaker(type, [](const OpenSpec &spec) { return std::make_unique<Mpeg2Container>(spec); });
}

} // namespace Media
