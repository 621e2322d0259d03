#include "preview/preview.h"

#include "assets/clip.h"
#include "assets/file.h"
#include "assets/image.h"
#include "player/audiopreview.h"
#include "player/controlinterface.h"
#include "player/httpfilestreamer.h"
#include "player/liveclipfiles.h"
#include "player/mediainput.h"
#include "player/localfileplayer.h"
#include "player/mediaplayerwidget.h"
#include "player/playerevents.h"
#include "player/sequenceplayer.h"
#include "preview/livepreviewplayers.h"
#include "util/backgroundwork.h"
#include "util/imageutils.h"
#include "util/picturefetch.h"
#include "util/settings.h"
#include "widgets/mountutils.h"

#include <QDebug>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QDir>
#include <QSet>
#include <QTimer>

#include <memory>

namespace {

Preview::DeviceProxyLookup &deviceProxyLookup()
{
    static Preview::DeviceProxyLookup lookup;
    return lookup;
}

bool g_messageBoxes = true;

bool ctrlHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool isAudioOnly(const Kelm::ClipPtr &clip)
{
    return !clip->hasVideo() && clip->hasAudio();
}

// The display ratio every mode but the still starts with.
Media::AspectRatio storedDisplayRatio()
{
    static const Settings::Key key("playback/display-aspect-ratio");
    const QVariant value = Settings::instance()->value(key);
    if (value.isValid() && value.canConvert<Media::AspectRatio>()) {
        const Media::AspectRatio ratio = value.value<Media::AspectRatio>();
        if (ratio.isValid())
            return ratio;
    }
    return Media::AspectRatio(16, 9, Media::AspectRatio::DisplayAspectRatio);
}

// One choice of what plays a clip: what was asked for and what was tried.
struct Choice
{
    Kelm::ClipPtr clip;
    bool preferProxy = true;
    bool proxyTried = false;
    //! Why the proxy did not play, when it was tried and the player said.
    QString proxyFailure;
};

// What the look for a clip's local media found: its paths, whether the main
// file is there, and the opened input when it opened.
struct LocalOpening
{
    MountUtils::ClipPaths paths;
    bool existed = false;
    std::unique_ptr<MediaInput> input;
};

} // namespace

class Preview::PreviewPrivate : public QObject
{
    Q_DECLARE_TR_FUNCTIONS(Preview::PreviewPrivate)

public:
    PreviewPrivate(Preview *preview, MediaPlayerWidget *widget);
    ~PreviewPrivate() override;

    LocalFilePlayer *localFilePlayer();
    HttpFileStreamer *httpFileStreamer();
    AudioPreview *audio();
    SequencePlayer *sequence();
    ControlInterface *livePlayer(int mode);
    ControlInterface *playerOf(int mode, bool create);
    ControlInterface *currentInterface() { return playerOf(mode, false); }

    void setMode(int m);
    void stopOtherPlayers(int m);
    void clearLocalPlayer();
    void detach();
    //! Gives the view the current player, or none when \a shown is false.
    void attach(bool shown = true);
    void attachAndStart(const Kelm::ClipPtr &clip);
    void emptyClip();
    bool beginClip(const Kelm::ClipPtr &clip);
    //! Shows the picture \a fetch gives once it is there, unless the preview has
    //! been given something else meanwhile: it may come from a service or a
    //! mounted file, and the window never waits for either.
    void showWhenFetched(Util::PictureFetch fetch);

    void choose(const Kelm::ClipPtr &clip);
    //! Finds and opens the clip's local media off the window's thread (a hung
    //! card or network mount holds every call that touches it), then calls
    //! \a then on the window's thread unless the preview was given something
    //! else meanwhile.
    void openLocal(const Kelm::ClipPtr &clip, bool proxyPaths,
                   std::function<void(const std::shared_ptr<LocalOpening> &)> then);
    void lookLocal(const Choice &choice);
    void openLocalFor(const Choice &choice);
    void chooseAfterLocal(Choice choice, const std::shared_ptr<LocalOpening> &found);
    void endChoice(const Choice &choice, bool started, bool localExisted, const QString &videoPath);
    bool playLocal(const Kelm::ClipPtr &clip, LocalOpening &found);
    //! Plays the clip's proxy: a sound-only clip's at once, a picture's once
    //! it is opened off the window's thread (a files server that does not
    //! answer holds the opening as long as the cache waits for it). Calls
    //! \a then with whether it plays and, when not, why in words for the
    //! user; not when the preview was given something else meanwhile.
    void playProxy(const Kelm::ClipPtr &clip, std::function<void(bool, const QString &)> then);
    void reportFailure(const Choice &choice, bool localExisted, const QString &videoPath);
    void tellReadProblem(const Kelm::ClipPtr &clip, const QString &playedPath);
    void clearPlayers();

    bool eventFilter(QObject *watched, QEvent *event) override;

    Preview *q;
    QPointer<MediaPlayerWidget> widget;
    LocalFilePlayer *local = nullptr;
    HttpFileStreamer *http = nullptr;
    AudioPreview *audioPreview = nullptr;
    SequencePlayer *sequencePlayer = nullptr;
    ControlInterface *ingestControl = nullptr;
    ControlInterface *kelmPreview = nullptr;
    ControlInterface *tulvoPreview = nullptr;
    int mode = ModeNone;
    Kelm::ClipPtr held;
    QPointer<PreviewInterface> announced;
    //! Counts what the preview was given: a picture fetched or media opened
    //! for an earlier one is dropped.
    quint64 shown = 0;
    Util::BackgroundWork *opener = nullptr;
    std::function<void()> opened;
};

Preview::PreviewPrivate::PreviewPrivate(Preview *preview, MediaPlayerWidget *w)
    : QObject(preview), q(preview), widget(w), opener(new Util::BackgroundWork(this))
{
    connect(opener, &Util::BackgroundWork::finished, this, [this] {
        const std::function<void()> then = std::move(opened);
        opened = nullptr;
        if (then)
            then();
    });
}

Preview::PreviewPrivate::~PreviewPrivate()
{
    // The pacing thread lets go of our player before the players go with us.
    if (widget) {
        ControlInterface *shown = widget->controlInterface();
        for (ControlInterface *own : { static_cast<ControlInterface *>(local),
                                       static_cast<ControlInterface *>(http),
                                       static_cast<ControlInterface *>(sequencePlayer), ingestControl,
                                       kelmPreview, tulvoPreview }) {
            if (own && own == shown)
                widget->setControlInterface(nullptr);
        }
        widget->removeEventFilter(this);
    }
    if (ControlInterface *current = currentInterface())
        current->reset();
    held.reset();
}

LocalFilePlayer *Preview::PreviewPrivate::localFilePlayer()
{
    if (!local)
        local = new LocalFilePlayer(widget, this);
    return local;
}

HttpFileStreamer *Preview::PreviewPrivate::httpFileStreamer()
{
    if (!http)
        http = new HttpFileStreamer(widget, this);
    return http;
}

AudioPreview *Preview::PreviewPrivate::audio()
{
    if (!audioPreview) {
        audioPreview = new AudioPreview(this);
        connect(audioPreview, &AudioPreview::currentTimeChanged, q, &Preview::currentTimeChanged);
        connect(audioPreview, &AudioPreview::levelsChanged, q, &Preview::audioLevelsChanged);
    }
    return audioPreview;
}

SequencePlayer *Preview::PreviewPrivate::sequence()
{
    if (!sequencePlayer)
        sequencePlayer = new SequencePlayer(widget, this);
    return sequencePlayer;
}

ControlInterface *Preview::PreviewPrivate::livePlayer(int m)
{
    ControlInterface **slot = m == ModeIngestControl     ? &ingestControl
                              : m == ModeKelmIngestSource ? &kelmPreview
                                                          : &tulvoPreview;
    if (*slot)
        return *slot;
    LivePreviewPlayers *players = LivePreviewPlayers::instance();
    if (!players) {
        qWarning() << "Preview: no live players registered; the live source is not shown";
        return nullptr;
    }
    const LivePreviewPlayers::Kind kind = m == ModeIngestControl     ? LivePreviewPlayers::IngestControl
                                          : m == ModeKelmIngestSource ? LivePreviewPlayers::KelmSource
                                                                      : LivePreviewPlayers::TulvoSource;
    *slot = players->create(kind, widget, this);
    return *slot;
}

ControlInterface *Preview::PreviewPrivate::playerOf(int m, bool create)
{
    switch (m) {
    case ModeIngestControl:
    case ModeKelmIngestSource:
    case ModeTulvoIngestSource:
        if (create)
            return livePlayer(m);
        return m == ModeIngestControl ? ingestControl : m == ModeKelmIngestSource ? kelmPreview : tulvoPreview;
    case ModeLocalFiles:
        return create ? localFilePlayer() : local;
    case ModeHttpProxy:
        return create ? httpFileStreamer() : http;
    case ModeSequence:
        return create ? sequence() : sequencePlayer;
    default:
        return nullptr;
    }
}

void Preview::PreviewPrivate::stopOtherPlayers(int m)
{
    LivePreviewPlayers *players = LivePreviewPlayers::instance();
    if (ingestControl && m != ModeIngestControl && players)
        players->setConfiguration(ingestControl, nullptr);
    if (kelmPreview && m != ModeKelmIngestSource && players)
        players->setInputModule(kelmPreview, nullptr, QUuid());
    if (tulvoPreview && m != ModeTulvoIngestSource && players)
        players->setPreviewDescription(tulvoPreview, PreviewDescription());
    if (http && m != ModeHttpProxy)
        http->setClip(Kelm::ClipPtr());
    if (audioPreview && m != ModeAudioOnly)
        audioPreview->setClip(Kelm::ClipPtr());
    if (sequencePlayer && m != ModeSequence)
        sequencePlayer->setSequence(Kelm::SequencePtr());
    if (m != ModeLocalFiles)
        clearLocalPlayer();
}

void Preview::PreviewPrivate::setMode(int m)
{
    if (m == mode)
        return;
    stopOtherPlayers(m);
    ControlInterface *previous = currentInterface();
    mode = m;
    ControlInterface *player = playerOf(m, true);
    if (player && player != previous)
        player->reset();
    if (widget)
        widget->setAspectRatio(m == ModeImage ? Media::AspectRatio() : storedDisplayRatio());
}

void Preview::PreviewPrivate::clearLocalPlayer()
{
    if (local)
        local->setClip(Kelm::ClipPtr(), QString(), QStringList());
}

void Preview::PreviewPrivate::showWhenFetched(Util::PictureFetch fetch)
{
    const quint64 asked = ++shown;
    Util::fetchPicture(this, std::move(fetch), [this, asked](const QImage &picture) {
        if (asked == shown && !picture.isNull() && widget)
            widget->setImage(picture);
    });
}

void Preview::PreviewPrivate::detach()
{
    ++shown;
    if (!widget)
        return;
    const bool had = widget->controlInterface();
    widget->setControlInterface(nullptr);
    // The pictures the player that goes showed while the hand-over waited for
    // the pacing thread are still queued: their times are not of what comes
    // now, and a timeline that has lost its range makes one up from such a
    // time. They go, with the hand-over's own one of no time, which is told
    // here instead.
    QCoreApplication::removePostedEvents(widget, ShowFrameEvent::EventType);
    if (had) {
        emit q->currentTimeChanged(Media::Timecode());
        emit q->audioLevelsChanged(Media::AudioLevels());
    }
}

void Preview::PreviewPrivate::attach(bool shown)
{
    if (widget)
        widget->setControlInterface(shown ? currentInterface() : nullptr);
    PreviewInterface *now = q->previewInterface();
    if (now != announced) {
        announced = now;
        emit q->previewInterfaceChanged(now);
    }
}

void Preview::PreviewPrivate::attachAndStart(const Kelm::ClipPtr &clip)
{
    held = clip;
    // The player is attached once the clip's media is found: no picture of
    // an empty player comes before the clip's first.
    if (opened)
        return;
    attach();
    if (ControlInterface *current = currentInterface())
        current->toStart();
}

void Preview::PreviewPrivate::emptyClip()
{
    setMode(ModeNone);
    clearLocalPlayer();
    attach();
    held.reset();
}

bool Preview::PreviewPrivate::playLocal(const Kelm::ClipPtr &clip, LocalOpening &found)
{
    setMode(ModeLocalFiles);
    LocalFilePlayer *player = localFilePlayer();
    player->setOpenedClip(clip, found.paths.mainPath, std::move(found.input));
    if (player->state() == PreviewInterface::Invalid)
        return false;
    player->toStart();
    return true;
}

void Preview::PreviewPrivate::openLocal(const Kelm::ClipPtr &clip, bool proxyPaths,
                                        std::function<void(const std::shared_ptr<LocalOpening> &)> then)
{
    const quint64 asked = shown;
    auto found = std::make_shared<LocalOpening>();
    auto files = std::make_shared<LiveClipFiles>(clip);
    opened = [this, asked, found, then = std::move(then)] {
        if (asked == shown)
            then(found);
    };
    opener->start([found, files, proxyPaths] {
        found->paths = proxyPaths ? MountUtils::proxyFilePaths(*files) : MountUtils::mountedFilePaths(*files);
        found->existed = MountUtils::fileExists(found->paths.mainPath);
        if (found->existed)
            found->input = LocalFilePlayer::openFiles(found->paths.mainPath, found->paths.audioPaths);
    });
}

void Preview::PreviewPrivate::clearPlayers()
{
    clearLocalPlayer();
    if (http)
        http->setClip(Kelm::ClipPtr());
}

void Preview::PreviewPrivate::playProxy(const Kelm::ClipPtr &clip, std::function<void(bool, const QString &)> then)
{
    if (isAudioOnly(clip)) {
        setMode(ModeAudioOnly);
        AudioPreview *player = audio();
        player->setClip(clip);
        then(player->state() != PreviewInterface::Invalid, QString());
        return;
    }
    setMode(ModeHttpProxy);
    HttpFileStreamer *player = httpFileStreamer();
    const auto started = [player, then] {
        player->toStart();
        then(player->state() != PreviewInterface::Invalid, player->openFailure());
    };
    if (player->hasProxyOf(clip)) {
        // Open already: nothing to wait for.
        player->setClip(clip);
        started();
        return;
    }
    // Nothing of an earlier clip plays while this one's proxy opens.
    player->reset();
    const quint64 asked = shown;
    auto opening = std::make_shared<HttpFileStreamer::ProxyOpening>();
    opened = [this, asked, opening, player, started] {
        if (asked != shown)
            return;
        player->setOpenedClip(std::move(*opening));
        started();
    };
    opener->start([opening, clip] { *opening = HttpFileStreamer::openProxy(clip); });
}

void Preview::PreviewPrivate::choose(const Kelm::ClipPtr &clip)
{
    if (!clip || !clip->isValid()) {
        clearPlayers();
        return;
    }
    static const Settings::Key playProxyKey("play-proxy-file");
    const bool ctrl = ctrlHeld();
    Choice choice;
    choice.clip = clip;
    choice.preferProxy = Settings::instance()->value(playProxyKey, true).toBool() && !ctrl;
    const QString serverProxy = clip->proxyPath();
    qDebug() << "Preview::setPlaybackClip" << clip->displayName(0) << " - kelm proxy: " << serverProxy
             << " - local proxy:" << clip->localProxyFile();
    if (choice.preferProxy && !serverProxy.isEmpty()) {
        choice.proxyTried = true;
        playProxy(clip, [this, choice](bool started, const QString &failure) mutable {
            if (started) {
                endChoice(choice, true, false, QString());
                return;
            }
            qDebug() << " - proxy failed.  falling back to local";
            choice.proxyFailure = failure;
            lookLocal(choice);
        });
        return;
    }
    lookLocal(choice);
}

void Preview::PreviewPrivate::lookLocal(const Choice &choice)
{
    // Nothing of an earlier clip plays while this one's media is looked for.
    clearPlayers();
    // The card that holds the clip's file may name a proxy of it. Whether the
    // file is there, and what the card says, is asked off this thread: a card
    // may hang. An answer for a clip no longer shown is dropped.
    const QString video = Kelm::Clip::videoFilePathOf(choice.clip->clipData());
    if (video.isEmpty() || !deviceProxyLookup()) {
        openLocalFor(choice);
        return;
    }
    const quint64 asked = shown;
    deviceProxyLookup()(video, this, [this, asked, choice](const QString &cardProxy) {
        if (asked != shown)
            return;
        if (!cardProxy.isEmpty())
            choice.clip->setLocalProxyFile(cardProxy);
        openLocalFor(choice);
    });
}

void Preview::PreviewPrivate::openLocalFor(const Choice &choice)
{
    const Kelm::ClipPtr &clip = choice.clip;
    openLocal(clip, !clip->localProxyFile().isEmpty() && !ctrlHeld(),
              [this, choice](const std::shared_ptr<LocalOpening> &found) { chooseAfterLocal(choice, found); });
}

void Preview::PreviewPrivate::chooseAfterLocal(Choice choice, const std::shared_ptr<LocalOpening> &found)
{
    qDebug() << " - local:" << found->paths.mainPath;
    if (found->existed) {
        if (playLocal(choice.clip, *found)) {
            endChoice(choice, true, true, found->paths.mainPath);
            tellReadProblem(choice.clip, found->paths.mainPath);
            return;
        }
    } else {
        qDebug() << " - local doesn't exist";
    }
    if (!choice.preferProxy && !choice.clip->proxyPath().isEmpty()) {
        qDebug() << " - falling back to proxy";
        choice.proxyTried = true;
        const bool existed = found->existed;
        const QString videoPath = found->paths.mainPath;
        playProxy(choice.clip, [this, choice, existed, videoPath](bool started, const QString &failure) mutable {
            choice.proxyFailure = failure;
            endChoice(choice, started, existed, videoPath);
        });
        return;
    }
    endChoice(choice, false, found->existed, found->paths.mainPath);
}

void Preview::PreviewPrivate::endChoice(const Choice &choice, bool started, bool localExisted,
                                        const QString &videoPath)
{
    if (!started) {
        reportFailure(choice, localExisted, videoPath);
        clearPlayers();
    }
    attach();
    if (started) {
        if (ControlInterface *current = currentInterface())
            current->toStart();
    }
}

void Preview::PreviewPrivate::reportFailure(const Choice &choice, bool localExisted, const QString &videoPath)
{
    const Kelm::ClipPtr &clip = choice.clip;
    const QString name = clip->displayName(Kelm::Clip::FallBackToFileName);
    QString text;
    QString informative;
    if (choice.proxyTried) {
        text = tr("The proxy file for %1 is not available.").arg(name);
        // The player's words say what happened (a server that did not answer is
        // not a missing file); without them the proxy's place is named.
        informative = !choice.proxyFailure.isEmpty()
                          ? choice.proxyFailure
                          : tr("The proxy file %1 could not be opened.").arg(HttpFileStreamer::proxyDisplayName(clip));
    } else if (!choice.preferProxy) {
        text = tr("The file %1 could not be opened.").arg(name);
    } else if (clip->id() == -1) {
        text = localExisted ? tr("The file at %1 could not be opened.").arg(videoPath)
                            : tr("The file %1 could not be opened.").arg(name);
    } else if (localExisted) {
        informative = tr("There is no proxy file for this file and '%1' could not be played").arg(videoPath);
    } else if (clip->mainFileLocation().locations().isEmpty()) {
        informative = tr("There is no proxy file for this file and its Media Space is not currently mounted");
    } else {
        informative = tr("There is no proxy file for this file and it could not be located in a mounted Media Space");
    }
    emit q->playbackFailed(text, informative);
    if (!g_messageBoxes)
        return;
    // The selection may come from a timer or a system message: a nested event
    // loop here could run that slot again before this one returns.
    QTimer::singleShot(0, qApp, [text, informative] {
        QMessageBox box(QMessageBox::Information, tr("File Playback"), text, QMessageBox::Ok);
        if (!informative.isEmpty())
            box.setInformativeText(informative);
        box.exec();
    });
}

void Preview::PreviewPrivate::tellReadProblem(const Kelm::ClipPtr &clip, const QString &playedPath)
{
    // A proxy has streams of its own: only the clip's own file plays without
    // what its reader left out.
    const QString problem = clip->readProblem();
    const QString own = Kelm::Clip::videoFilePathOf(clip->clipData());
    if (problem.isEmpty() || own.isEmpty() || QDir::cleanPath(own) != QDir::cleanPath(playedPath))
        return;
    emit q->playbackNotice(problem);
    if (!g_messageBoxes)
        return;
    // Told once a file for the session: a logger who plays the clip again and
    // again knows it by now, and a box at every start would stop each one.
    static QSet<QString> told;
    if (told.contains(QDir::cleanPath(own)))
        return;
    told.insert(QDir::cleanPath(own));
    const QString name = clip->displayName(Kelm::Clip::FallBackToFileName);
    QTimer::singleShot(0, qApp, [name, problem] {
        QMessageBox box(QMessageBox::Information, tr("File Playback"), tr("%1 plays in part.").arg(name),
                        QMessageBox::Ok);
        box.setInformativeText(problem);
        box.exec();
    });
}

bool Preview::PreviewPrivate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget && event->type() == ShowFrameEvent::EventType) {
        auto *shown = static_cast<ShowFrameEvent *>(event);
        emit q->currentTimeChanged(shown->timecode());
        emit q->audioLevelsChanged(shown->levels());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

Preview::Preview(MediaPlayerWidget *widget, QObject *parent) : QObject(parent), d(new PreviewPrivate(this, widget))
{
    if (widget)
        widget->installEventFilter(d);
}

Preview::~Preview() = default;

PreviewInterface *Preview::previewInterface() const
{
    if (d->mode == ModeAudioOnly)
        return d->audio();
    return d->currentInterface();
}

int Preview::mode() const
{
    return d->mode;
}

void Preview::setAspectRatio(const Media::AspectRatio &ratio)
{
    if (d->widget)
        d->widget->setAspectRatio(ratio);
}

void Preview::setMuted(bool muted)
{
    if (d->widget)
        d->widget->setMuted(muted);
}

void Preview::setDeviceProxyLookup(const DeviceProxyLookup &lookup)
{
    deviceProxyLookup() = lookup;
}

void Preview::setMessageBoxesEnabled(bool enabled)
{
    g_messageBoxes = enabled;
}

void Preview::clearPreview()
{
    d->detach();
    d->setMode(ModeNone);
    d->clearLocalPlayer();
    d->held.reset();
    if (d->widget)
        d->widget->setPicture(Media::Picture());
    d->attach();
}

void Preview::setLevels(Media::AudioLevels levels)
{
    if (d->widget)
        d->widget->setLevels(levels);
    d->audio()->setLevels(levels);
}

// The common start of a clip's selection: false when nothing more is to do.
bool Preview::PreviewPrivate::beginClip(const Kelm::ClipPtr &clip)
{
    if (clip == held)
        return false;
    detach();
    if (!clip || !clip->isValid()) {
        emptyClip();
        return false;
    }
    return true;
}

void Preview::setPlaybackClip(Kelm::ClipPtr clip)
{
    if (!d->beginClip(clip))
        return;
    if (isAudioOnly(clip)) {
        d->setMode(ModeAudioOnly);
        d->showWhenFetched([clip] { return clip->loadThumbnail(); });
    } else {
        d->setMode(ModeHttpProxy);
    }
    d->choose(clip);
    d->attachAndStart(clip);
}

void Preview::setDeviceFile(Kelm::ClipPtr clip)
{
    if (!d->beginClip(clip))
        return;
    // Whether the card (or mount) has the file is asked off this thread, where
    // the files are opened: a card or mount may hang.
    if (!Kelm::Clip::videoFilePathOf(clip->clipData()).isEmpty() && clip->id() != -1) {
        d->setMode(ModeLocalFiles);
        d->clearLocalPlayer();
        d->openLocal(clip, false, [this, clip](const std::shared_ptr<LocalOpening> &found) {
            if (!found->existed) {
                // Not there: the chooser looks for a proxy, or says nothing plays.
                qDebug() << "Preview::setDeviceFile: no local file for" << clip->displayName(0)
                         << "- choosing another way";
                d->setMode(ModeHttpProxy);
                d->choose(clip);
                d->attachAndStart(clip);
                return;
            }
            d->playLocal(clip, *found);
            d->attach();
        });
    } else {
        d->setMode(ModeHttpProxy);
        d->choose(clip);
    }
    d->attachAndStart(clip);
}

void Preview::setPlaybackSequence(Kelm::SequencePtr sequence)
{
    if (sequence && sequence->entryCount() == 1) {
        const Kelm::ClipPtr only = sequence->entry(0).clip();
        if (only && only->isValid() && !only->hasVideo()) {
            qDebug() << "Unable to set sequence with audio only clip - just setting clip";
            setPlaybackClip(only);
            return;
        }
    }
    d->detach();
    d->setMode(ModeSequence);
    d->sequence()->setSequence(sequence);
    // Without a sequence the player would show its gap: a black picture framed
    // as if something played. The view stays empty; the player is still the
    // one the transport and the timeline talk to.
    d->attach(sequence && sequence->isValid());
    d->held.reset();
}

void Preview::setKelmIngestSource(Ingest::Server *server, QUuid source_id)
{
    d->detach();
    d->setMode(ModeKelmIngestSource);
    if (d->kelmPreview)
        LivePreviewPlayers::instance()->setInputModule(d->kelmPreview, server, source_id);
    d->attach();
    if (server && !source_id.isNull() && d->widget)
        d->widget->setSpeed(1.0);
}

void Preview::setTulvoIngestSource(PreviewDescription pd)
{
    d->detach();
    d->setMode(ModeTulvoIngestSource);
    if (d->tulvoPreview)
        LivePreviewPlayers::instance()->setPreviewDescription(d->tulvoPreview, pd);
    d->attach();
    if (!pd.hostAddress.isNull() && pd.videoPort != 0 && pd.audioPort != 0 && d->widget)
        d->widget->setSpeed(1.0);
}

void Preview::setIngestConfiguration(Ingest::CaptureConfiguration *configuration)
{
    d->detach();
    d->setMode(ModeIngestControl);
    if (d->ingestControl)
        LivePreviewPlayers::instance()->setConfiguration(d->ingestControl, configuration);
    d->attach();
    if (d->widget)
        d->widget->setSpeed(1.0);
}

void Preview::setPreviewImage(Kelm::ImagePtr image)
{
    d->detach();
    d->setMode(ModeImage);
    if (d->widget)
        d->widget->setImage(QImage());
    if (image) {
        // Ctrl asks for the original file rather than the server's pictures.
        const bool original = ctrlHeld();
        d->showWhenFetched([image, original] {
            QImage picture;
            if (original) {
                const QString path = MountUtils::mountedFilePath(image->fileLocation());
                // Shown in the preview: no larger than a 4K screen.
                if (!path.isEmpty())
                    picture = Util::pictureFromFile(path, QSize(3840, 3840), nullptr, Util::MaxStillPixels);
            }
            if (picture.isNull())
                picture = image->previewImage();
            if (picture.isNull())
                picture = image->loadThumbnail();
            return picture;
        });
    }
    d->attach();
    d->held.reset();
}

void Preview::setPreviewFile(Kelm::FilePtr file)
{
    Q_UNUSED(file)
    d->detach();
    d->setMode(ModeFile);
    d->attach();
    d->held.reset();
}
