/*
 * Acts as one ingest server on the loopback address. start() brings up the RPC side first, then
 * the streaming port and the REST side, which depend on the server id or the module list of the
 * first. The streaming port's frame counter is the only clock: thumbnails and the clip's timecode
 * range are both worked out from frames(). recordCapture() finds or creates the clip and keeps the
 * database pointer, after which grow() rewrites that record on a timer.
 */
#include "standin/siteingest.h"

#include "data/clipdata.h"
#include "data/ingestsource.h"
#include "data/jobdescription.h"
#include "media/framerate.h"
#include "media/timecode.h"
#include "standin/metadataservice.h"
#include "standin/sitedatabase.h"
#include "support/ingestframeport.h"
#include "support/ingestreststandin.h"
#include "support/ingeststandin.h"
#include "util/diskinfo.h"
#include "util/imageutils.h"

#include <QDebug>
#include <QImage>

namespace StandIn {

namespace {

const QUuid sourceId(QStringLiteral("{5e1d0000-0000-4000-8000-0000000000c1}"));
const QUuid jobId(QStringLiteral("{5e1d0000-0000-4000-8000-0000000000d1}"));
const QString sourceName = QStringLiteral("Camera 1");
const QString clipName = QStringLiteral("Live capture");
const int pictureWidth = 320;
const int pictureHeight = 180;
//! The clip's record is written again every this many catch-ups.
const int clipWriteEvery = 5;

Media::FrameRate rate()
{
    return Media::FrameRate(25, 1, false);
}

Media::Timecode firstTimecode()
{
    return Media::Timecode(10, 0, 0, 0, rate());
}

//! The clip's timecode range for a length in frames; the end names the last
//! frame, as a recorded clip's does.
QVariantMap essence(qint64 frames)
{
    const Media::Timecode first = firstTimecode();
    // The end is inclusive, hence the minus one: 250 frames starting at 10:00:00:00 end at
    // 10:00:09:24. A length of 0 counts as 1, so before the first picture the end equals the start
    // instead of lying one frame before it.
    const Media::Timecode last = Media::Timecode::fromFrames(first.frames() + qMax<qint64>(1, frames) - 1, rate());
    return { { QStringLiteral("width"), pictureWidth },
             { QStringLiteral("height"), pictureHeight },
             { QStringLiteral("frame_rate"), rate().toRationalString() },
             { QStringLiteral("timecode_start"), first.toString(Media::Timecode::FormatWithRate) },
             { QStringLiteral("timecode_end"), last.toString(Media::Timecode::FormatWithRate) } };
}

} // namespace

QUuid SiteIngest::serverId()
{
    return QUuid(QStringLiteral("{5e1d0000-0000-4000-8000-0000000000b1}"));
}

SiteIngest::SiteIngest(const QString &user, const QString &password, QObject *parent)
    : QObject(parent), m_user(user), m_password(password)
{
    m_growTimer.setInterval(growIntervalMs);
    connect(&m_growTimer, &QTimer::timeout, this, &SiteIngest::grow);
    m_pingTimer.setInterval(pingIntervalMs);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] {
        if (m_rpc)
            m_rpc->ping();
    });
    m_rest = std::make_unique<TestSupport::IngestRestStandIn>(nullptr, TestSupport::HttpStandIn::Tls);
    m_rest->setAccount(user, password);
    // The capture view asks for the list and the thumbnails without signing in.
    m_rest->setCaptureCallsNeedLogin(false);
}

SiteIngest::~SiteIngest() = default;

bool SiteIngest::start(quint16 rpcPort, quint16 restPort, quint16 *failedPort)
{
    m_rpc = std::make_unique<TestSupport::IngestStandIn>(QHostAddress(QHostAddress::LocalHost), rpcPort);
    // Port 0 asks for a free port, so any number that came back is accepted then; a fixed port
    // must be matched exactly.
    if (m_rpc->port() == 0 || (rpcPort != 0 && m_rpc->port() != rpcPort)) {
        *failedPort = rpcPort;
        return false;
    }
    m_rpc->setId(serverId());
    // Every command to a signed-in user with the right for it, as a site's
    // server answers.
    m_rpc->setLoginRequired(true);
    m_rpc->setAccount(m_user, m_password);
    for (auto other = m_otherUsers.cbegin(); other != m_otherUsers.cend(); ++other)
        m_rpc->addAccount(other.key(), other.value());
    m_rpc->setSources({ Ingest::Source(sourceId, QStringLiteral("sdi1"), sourceName, 1) });
    const QString mount = m_user + QStringLiteral("@Demo");
    m_rpc->setMounted({ mount });
    // Shifting left by 30 multiplies by 2^30. The ull suffix is needed because 4000 * 2^30 is
    // about 4.29e12, more than a 32-bit integer can hold.
    m_rpc->setDiskInfo(mount, DiskInfo(4000ull << 30, 1000ull << 30));
    // The source records: one capture job, running on channel 0.
    Ingest::JobDescription job;
    job.id = jobId;
    job.sourceIds = { sourceId };
    job.channel = 0;
    job.user = m_user;
    job.type = Ingest::UserJob;
    job.state = JobInProgress;
    m_rpc->setJobs({ job });
    // The source moves: the streaming port sends the picture to every preview
    // that announces a module the server made.
    TestSupport::IngestStandIn *server = m_rpc.get();
    // The callback reads the module list on each call, so a module made after start() is found as
    // well. Its plain pointer to the RPC side stays valid at destruction because m_frames is
    // declared after m_rpc and is destroyed first.
    m_frames = std::make_unique<TestSupport::IngestFramePort>(
        QHostAddress(QHostAddress::LocalHost),
        [server](const QString &id) {
            for (const auto &module : server->modules()) {
                if (module.second == id)
                    return true;
            }
            return false;
        },
        pictureWidth, pictureHeight);
    m_rpc->setStreamingPort(m_frames->port());
    m_frames->setStreaming(true);

    // capture() takes the server id from m_rpc, so this has to follow setId(). The list and
    // thumbnail are set before the REST side listens, so the first request already finds them.
    const CaptureDescription running = capture();
    m_rest->setCaptures({ QVariantMap{
        { QStringLiteral("source_names"), running.sourceNames },
        { QStringLiteral("server_id"), running.serverId.toString(QUuid::WithoutBraces) },
        { QStringLiteral("channel"), running.channel },
        { QStringLiteral("job_id"), running.jobId.toString(QUuid::WithoutBraces) },
        { QStringLiteral("capture_id"), running.captureId },
        { QStringLiteral("clipname"), running.clipName },
        { QStringLiteral("start"), running.start.toString(Media::Timecode::FormatWithRate) } } });
    m_rest->setThumbnail(jobId, thumbnail(0));
    if (!m_rest->start(restPort)) {
        *failedPort = restPort;
        return false;
    }
    m_growTimer.start();
    m_pingTimer.start();
    return true;
}

quint16 SiteIngest::rpcPort() const
{
    return m_rpc ? m_rpc->port() : 0;
}

quint16 SiteIngest::restPort() const
{
    return m_rest->port();
}

quint16 SiteIngest::streamingPort() const
{
    return m_frames ? m_frames->port() : 0;
}

QUuid SiteIngest::id() const
{
    return m_rpc ? m_rpc->id() : QUuid();
}

iadmin::ServiceDetails SiteIngest::listed() const
{
    iadmin::ServiceDetails details;
    details.address = QHostAddress(QHostAddress::LocalHost);
    details.port = rpcPort();
    details.password = id().toString();
    return details;
}

CaptureDescription SiteIngest::capture() const
{
    CaptureDescription description;
    description.sourceNames = QStringList{ sourceName };
    description.serverId = id();
    description.channel = 0;
    description.jobId = jobId;
    description.captureId = captureId;
    description.clipName = clipName;
    description.start = firstTimecode();
    return description;
}

qint64 SiteIngest::frames() const
{
    return m_frames ? m_frames->framesSent() : 0;
}

QByteArray SiteIngest::thumbnail(qint64 frame)
{
    // The streaming port's picture at half its size: grey, with the bar that
    // steps two columns a frame.
    QImage image(pictureWidth / 2, pictureHeight / 2, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    // The picture repeats after 160 frames: frame 10 puts the bar in column 10, frame 165 gives
    // 330 % 320 = 10, halved to column 5. The largest result is 318 / 2 = 159, the last column of
    // the halved image.
    const int bar = int((frame * 2) % pictureWidth) / 2;
    for (int y = 0; y < image.height(); ++y)
        image.setPixel(bar, y, qRgb(235, 235, 235));
    return Util::imageToPng(image);
}

bool SiteIngest::recordCapture(MetadataService &service, SiteDatabase &database, QString *error)
{
    // Not owned: the database must stay alive while the grow timer runs, since later ticks use
    // this pointer.
    m_database = &database;
    // Looks for a clip stored by an earlier run, so a kept site does not get a second one. A clip
    // without a capture entry yields 0 here and cannot match 200.
    for (const QVariantMap &clip : database.all(QStringLiteral("clips"))) {
        if (clip.value(QStringLiteral("capture")).toMap().value(QStringLiteral("capture_id")).toInt() == captureId) {
            m_clipId = clip.value(QStringLiteral("clip_id")).toInt();
            break;
        }
    }
    if (m_clipId < 1) {
        QVariantMap record{
            { QStringLiteral("video"), QVariantList{ essence(frames()) } },
            { QStringLiteral("asset"), QVariantMap{ { QStringLiteral("asset_type"), 3 }, // a clip
                                                    { QStringLiteral("revision"), 1 },
                                                    { QStringLiteral("comment"),
                                                      QStringLiteral("Recorded by the site's ingest server") } } },
            { QStringLiteral("metadata"), QVariantMap{ { QStringLiteral("clip_name"), clipName } } },
            { QStringLiteral("capture"), QVariantMap{ { QStringLiteral("capture_id"), captureId } } } };
        // The round trip through ClipData gives the record the form that class writes; if it
        // cannot be read, the record is stored as built above. The capture entry is set again
        // afterwards because the search at the next start depends on it.
        Kelm::ClipData read;
        if (read.fromJSON(record))
            record = read.toJSON(0).toMap();
        record.insert(QStringLiteral("capture"), QVariantMap{ { QStringLiteral("capture_id"), captureId } });
        m_clipId = service.create(QStringLiteral("clips"), record);
        if (m_clipId < 1) {
            *error = QStringLiteral("the live capture's clip could not be stored");
            return false;
        }
    }
    grow();
    return true;
}

void SiteIngest::grow()
{
    const qint64 recorded = frames();
    m_rest->setThumbnail(jobId, thumbnail(recorded));
    // The order of the conditions matters: m_grown is not counted until the clip is known, so the
    // first call from recordCapture() sees 0 and writes at once. Counts 5, 10 and so on write
    // next, about every five seconds at the one-second interval.
    if (!m_database || m_clipId < 1 || (m_grown++ % clipWriteEvery) != 0)
        return;
    QVariantMap clip = m_database->read(QStringLiteral("clips"), m_clipId);
    if (clip.isEmpty())
        return;
    QVariantList video = clip.value(QStringLiteral("video")).toList();
    // Just the keys from essence() are overwritten below, so other fields of the first video entry
    // and any further entries survive. With an empty list, value(0) gives an empty map, which is
    // filled and appended.
    QVariantMap first = video.value(0).toMap();
    const QVariantMap grown = essence(recorded);
    for (auto it = grown.constBegin(); it != grown.constEnd(); ++it)
        first.insert(it.key(), it.value());
    if (video.isEmpty())
        video.append(first);
    else
        video[0] = first;
    clip.insert(QStringLiteral("video"), video);
    // mirrorClip() is reached only when store() succeeded. A failure is just logged, and the next
    // due write tries again with the length of that moment.
    if (!m_database->store(QStringLiteral("clips"), m_clipId, clip) || !m_database->mirrorClip(clip))
        qWarning() << "SiteIngest::grow - the live capture's clip could not be written";
}

} // namespace StandIn
