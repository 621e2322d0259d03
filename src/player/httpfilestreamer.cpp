/*
 * Finds the files server, opens a clip's proxy on it over HTTP and installs the result as the
 * player's input. openProxy() is static and touches no player state, so it can wait for the server
 * on another thread; setOpenedClip() then takes the result into the player, and setClip() does
 * both in one call. The file name kept by the base class decides, through hasProxyOf(), whether a
 * clip needs opening at all. From then on onClipChanged() follows the clip, rereading the timing
 * or announcing the state anew.
 */
#include "player/httpfilestreamer.h"

#include "player/proxyfilecache.h"

#include "player/cachehttplayer.h"

#include "assets/clip.h"
#include "data/resourcelocation.h"
#include "player/mediainput.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "session/adminserver.h"

#include <QCoreApplication>
#include <QDebug>

// Address and port are settled separately. When the admin server gives port 8080 but no address,
// the address comes from service discovery and port 8080 stays.
HttpFileStreamer::FileServer HttpFileStreamer::fileServer()
{
    const ServiceDetails details = Admin::Server::instance()->fileServerDetails();
    FileServer server{details.address, details.port};
    if (server.address.isNull())
        server.address = ServiceMonitor::instance()->provider(ServiceKind::FilesHttp).address;
    // Port 0 is never served: a server found without one listens on the kind's own port.
    if (server.port == 0)
        server.port = ServiceKind::port(ServiceKind::FilesHttp);
    return server;
}

HttpFileStreamer::HttpFileStreamer(MediaPlayerWidget *widget, QObject *parent) : FilePlayer(widget, parent) {}

HttpFileStreamer::~HttpFileStreamer()
{
    qDebug() << "HttpFileStreamer DTOR";
}

bool HttpFileStreamer::isRecording()
{
    return m_clip && m_clip->isCapturing();
}

QUrl HttpFileStreamer::proxyUrl(const QHostAddress &address, quint16 port, const QString &proxyName)
{
    // The name comes from a server record: the cache's one check keeps it inside the proxy folder.
    return ProxyFileCache::proxyUrl(address.toString(), port, proxyName);
}

namespace {

// A timeout of 0 or less reads as no limit. Otherwise the milliseconds become seconds with at most
// three significant digits: 2500 gives "2.5 s" and 12345 gives "12.3 s".
QString waitText()
{
    const int ms = ProxyFileCache::requestTimeoutMs();
    if (ms <= 0)
        return QCoreApplication::translate("HttpFileStreamer", "without a time limit");
    return QCoreApplication::translate("HttpFileStreamer", "%1 s").arg(QString::number(ms / 1000.0, 'g', 3));
}

} // namespace

// An empty result means no address is known; openingText() tests for that and then names neither
// server nor waiting time.
QString HttpFileStreamer::fileServerName()
{
    const FileServer server = fileServer();
    if (server.address.isNull())
        return QString();
    return QStringLiteral("%1:%2").arg(server.address.toString()).arg(server.port);
}

QString HttpFileStreamer::openingText()
{
    const QString server = fileServerName();
    if (server.isEmpty())
        return QCoreApplication::translate("HttpFileStreamer", "Opening the proxy file...");
    return QCoreApplication::translate("HttpFileStreamer",
                                       "Opening the proxy file from the files server %1 (waiting up to %2 for it)...")
        .arg(server, waitText());
}

QString HttpFileStreamer::proxyDisplayName(Kelm::ClipPtr clip)
{
    if (!clip)
        return QString();
    const QString name = clip->proxyPath();
    if (name.isEmpty())
        return QString();
    const FileServer server = fileServer();
    return QStringLiteral("%1:%2/proxy/%3")
        .arg(server.address.toString())
        .arg(server.port)
        .arg(ResourceLocation::forProxy(name));
}

// Defined here, where mediainput.h is included: the header only forward-declares MediaInput, and
// the unique_ptr member needs the complete type to delete it.
HttpFileStreamer::ProxyOpening::ProxyOpening() = default;
HttpFileStreamer::ProxyOpening::ProxyOpening(ProxyOpening &&) noexcept = default;
HttpFileStreamer::ProxyOpening &HttpFileStreamer::ProxyOpening::operator=(ProxyOpening &&) noexcept = default;
HttpFileStreamer::ProxyOpening::~ProxyOpening() = default;

HttpFileStreamer::ProxyOpening HttpFileStreamer::openProxy(const Kelm::ClipPtr &clip)
{
    ProxyOpening opening;
    opening.clip = clip;
    if (!clip || !clip->isValid())
        return opening;
    opening.proxyName = clip->proxyPath();
    const QString &proxyName = opening.proxyName;
    qDebug() << "HttpFileStreamer::setFile" << proxyName;
    if (proxyName.isEmpty())
        return opening;
    const FileServer server = fileServer();
    if (server.address.isNull()) {
        qWarning() << "HttpFileStreamer::setFile: address of proxy file server is empty";
        opening.failure = QCoreApplication::translate(
            "HttpFileStreamer", "The proxy file cannot be opened: no service has named the files server.");
        return opening;
    }
    const QUrl url = proxyUrl(server.address, server.port, proxyName);
    if (url.isEmpty())
        return opening;
    std::unique_ptr<MediaInput> input(MediaInput::createForProxy(url));
    // The outcome is kept per thread: it is read here, on the thread that opened.
    Cache::HttpLayer::clearLastOutcome();
    if (!input->init()) {
        qWarning() << "HttpFileStreamer::setFile: failed to initialise input:" << proxyName << input.get();
        // With this false, setOpenedClip() emits no Invalid state; the reason is left in
        // openFailure().
        opening.announceInvalid = false;
        const QString name = QStringLiteral("%1:%2").arg(server.address.toString()).arg(server.port);
        // Had the outcome not been cleared before init(), a timeout from an earlier opening on
        // this thread could be reported for this one.
        switch (Cache::HttpLayer::lastOutcome()) {
        case Cache::HttpLayer::Outcome::TimedOut:
        case Cache::HttpLayer::Outcome::HeldOff:
            opening.failure = QCoreApplication::translate(
                                  "HttpFileStreamer",
                                  "The files server %1 did not answer within %2: the proxy file could not be opened.")
                                  .arg(name, waitText());
            break;
        case Cache::HttpLayer::Outcome::Failed:
            opening.failure = QCoreApplication::translate(
                                  "HttpFileStreamer", "The files server %1 could not give the proxy file %2.")
                                  .arg(name, ResourceLocation::forProxy(proxyName));
            break;
        default:
            opening.failure = QCoreApplication::translate(
                                  "HttpFileStreamer", "The proxy file %1 from the files server %2 could not be read.")
                                  .arg(ResourceLocation::forProxy(proxyName), name);
            break;
        }
        return opening;
    }
    // A valid aspect ratio in the clip's first video track is passed to the input; with no track
    // or an invalid ratio the input keeps its own.
    const QList<Kelm::VideoEssenceData> tracks = clip->clipData().video();
    if (!tracks.isEmpty() && tracks.first().aspectRatio().isValid())
        input->setAspectRatio(tracks.first().aspectRatio());
    opening.input = std::move(input);
    return opening;
}

// An empty name never matches: file() is cleared by reset(), and a clip without a proxy would
// otherwise count as already open.
bool HttpFileStreamer::hasProxyOf(const Kelm::ClipPtr &clip) const
{
    if (!clip || !clip->isValid())
        return false;
    const QString proxyName = clip->proxyPath();
    return !proxyName.isEmpty() && proxyName == file();
}

void HttpFileStreamer::setClip(Kelm::ClipPtr clip)
{
    if (hasProxyOf(clip)) {
        m_openFailure.clear();
        qDebug() << "HttpFileStreamer::setFile - file unchanged";
        rereadTiming();
        return;
    }
    setOpenedClip(openProxy(clip));
}

void HttpFileStreamer::setOpenedClip(ProxyOpening opening)
{
    // Stored before any signal goes out, so a slot on stateChanged already reads the new reason;
    // reset() does not clear it.
    m_openFailure = opening.failure;
    const Kelm::ClipPtr clip = opening.clip;
    // Asked again because the player may have taken the same proxy while this opening waited on
    // another thread. The surplus input is destroyed with the opening.
    if (hasProxyOf(clip)) {
        rereadTiming();
        return;
    }
    // The former clip is let go before the opening is judged, so a failed one leaves the player
    // without clip and file.
    reset();
    if (!clip || !clip->isValid() || !opening.input) {
        if (opening.announceInvalid)
            emit stateChanged(Invalid);
        return;
    }
    // From here the unique_ptr no longer owns the input, so nothing may return before
    // replaceInput() has it.
    MediaInput *input = opening.input.release();
    m_clip = clip;
    m_clip->connectValueChanged(this, SLOT(onClipChanged(Kelm::Field)));
    // Input and file name are in place before rereadTiming(), which asks the input for the proxy's
    // length; the new media is announced after that.
    replaceInput(input);
    setFile(opening.proxyName);
    rereadTiming();
    announceNewMedia();
    emit stateChanged(state());
}

// The smaller count wins: 250 clip frames with 240 in the proxy give 240. A proxy count of 0
// leaves the clip's count standing, and an invalid period gives 0.
void HttpFileStreamer::rereadTiming()
{
    if (!m_clip || !m_clip->isValid())
        return;
    const Media::Timecode start = m_clip->startTimecode();
    const Media::Timecode end = m_clip->endTimecode();
    const Media::TimecodePeriod period(start, end);
    qint64 count = period.isValid() ? period.frameCount() : 0;
    const int proxyFrames = input() ? input()->frameCount() : 0;
    qDebug() << "start:      " << start;
    qDebug() << "end:        " << end;
    qDebug() << "framerate:  " << start.frameRate();
    qDebug() << "framecount (clip): " << count;
    qDebug() << "framecount (proxy): " << proxyFrames;
    // A proxy shorter than its clip ends where its pictures end, so that the
    // transport stops there instead of running on over frames it cannot show.
    if (proxyFrames > 0 && proxyFrames < count)
        count = proxyFrames;
    setFrameCount(count);
    setFrameRate(start.frameRate());
    setStartTime(start);
    setOutTime(Media::Timecode::fromFrames(lastFrame(), start.frameRate()));
    emit durationChanged();
}

void HttpFileStreamer::onClipChanged(Kelm::Field field)
{
    if (field == Kelm::ServerMessageField) {
        // The index is refreshed first, because rereadTiming() compares the clip's length with the
        // input's frame count.
        if (FrameInput *in = input())
            in->refreshIndex();
        rereadTiming();
    } else if (field == Kelm::CapturingField) {
        emit stateChanged(state());
    }
}

void HttpFileStreamer::reset()
{
    // The signature has to match the one connected in setOpenedClip(), and m_clip must still be
    // held at this point.
    if (m_clip)
        m_clip->disconnectValueChanged(this, SLOT(onClipChanged(Kelm::Field)));
    m_clip.reset();
    FilePlayer::reset();
    // Clearing the name makes hasProxyOf() false, so giving the same clip again opens its proxy
    // anew.
    setFile(QString());
}
