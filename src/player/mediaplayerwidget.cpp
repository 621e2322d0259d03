#include "player/mediaplayerwidget.h"

#include "media/picturepool.h"
#include "media/timecodeperiod.h"
#include "player/controlinterface.h"
#include "player/glplayer.h"
#include "player/mediaplayerthread.h"
#include "player/picturecounts.h"
#include "player/playerevents.h"
#include "player/simpleplayer.h"
#include "util/commandlineparser.h"
#include "util/settings.h"
#include "widgets/mimeidlist.h"

#include <QApplication>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGLFormat>
#include <QLabel>
#include <QMap>
#include <QMimeData>
#include <QMouseEvent>
#include <QMutex>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>

namespace {

const char *const ClipMime = "application/preview/clip.id";
const char *const LogMime = "application/preview/log.id";
const char *const MarkerMime = "application/preview/marker.id";
// A fetch may take this long before the picture says the server does not answer.
constexpr qint64 StallMessageAfterMs = 1000;

} // namespace

class MediaPlayerWidget::MediaPlayerWidgetPrivate : public QObject
{
public:
    explicit MediaPlayerWidgetPrivate(MediaPlayerWidget *widget)
        : QObject(widget), widget(widget), thread(new MediaPlayerThread(this, widget, widget))
    {
    }
    ~MediaPlayerWidgetPrivate() override
    {
        if (thread)
            thread->shutdown();
    }

    void switchTo(ViewType type);

    //! A picture kept for the view and sampled at its size: what a hand-over
    //! needs before it can go.
    struct Prepared
    {
        const uchar *source = nullptr;
        Media::OwnedPicture copy;
        PresampledPicture sampled;
    };
    //! On the pacing thread.
    Prepared prepare(const Media::Picture &picture);

    MediaPlayerWidget *widget;
    MediaPlayerThread *thread;
    Media::AspectRatio aspectRatio;
    bool scaleToFit = false;
    QPoint pressPosition;
    ViewType current = NoView;
    bool openGLAllowed = false;
    QMap<int, QWidget *> views;

    void showStall();
    void placeStallMessage();

    QLabel *stallMessage = nullptr;
    QTimer *stallTimer = nullptr;

    QMutex mailboxLock;
    Media::OwnedPicture mailbox;
    PresampledPicture mailboxSampled;
    // The OpenGL view's, while it is the one shown: the pacing thread samples
    // each picture down to its size, and its paints only upload and draw.
    std::shared_ptr<ViewPresampler> presampler;
    bool mailboxFull = false;
    // Pictures let go of on the GUI thread, and the ones replaced unseen,
    // until the pacing thread takes them to drop where waiting is harmless.
    std::vector<Media::OwnedPicture> letGo;
    std::atomic<bool> handOverPosted{false};
    // Used on the pacing thread only.
    Media::PicturePool pool;
    Prepared prepared;
    std::atomic<qint64> offered{0};
    PictureCounts counts;
    // The pool's counters when the figures were last reset.
    std::atomic<qint64> blocksBefore{0};
    std::atomic<qint64> heldBefore{0};
};

void MediaPlayerWidget::MediaPlayerWidgetPrivate::switchTo(ViewType type)
{
    if (type == OpenGLView && !openGLAllowed)
        type = PainterView;
    if (type == current)
        return;
    if (QWidget *old = views.value(current)) {
        dynamic_cast<Player *>(old)->reset();
        // A hidden view never draws what it holds.
        dynamic_cast<Player *>(old)->setPictureCounts(nullptr);
        old->hide();
    }
    current = type;
    QWidget *view = views.value(type);
    if (!view) {
        switch (type) {
        case PainterView:
            qDebug() << "switching to SIMPLE";
            view = new SimplePlayer(widget);
            break;
        case OpenGLView:
            qDebug() << "switching to OPENGL";
            view = new GLPlayer(widget);
            break;
        default:
            qFatal("Unknown player");
        }
        widget->layout()->addWidget(view);
        views.insert(type, view);
    }
    Player *player = dynamic_cast<Player *>(view);
    // Nothing the old view held is drawn now: the pacing thread waits for none.
    counts.awaitingPaint = false;
    if (counts.painted)
        counts.painted();
    player->setPictureCounts(&counts);
    {
        auto *gl = dynamic_cast<GLPlayer *>(view);
        QMutexLocker locker(&mailboxLock);
        presampler = gl ? gl->presampler() : nullptr;
    }
    player->setAspectRatio(aspectRatio);
    player->setScaleToFit(scaleToFit);
    view->show();
}

void MediaPlayerWidget::MediaPlayerWidgetPrivate::showStall()
{
    // Asked of the pacing thread from here: while a fetch waits on a server
    // that thread cannot say so itself. Only a wait for the server's bytes
    // counts: a fetch slow in its decode has had its answer.
    const qint64 awaited = thread ? thread->serverAwaitedForMs() : 0;
    ControlInterface *control = widget->controlInterface();
    qint32 failedFirst = -1, failedLast = -1;
    const bool undecodable = thread && control && thread->picturesFailed(&failedFirst, &failedLast);
    if (!undecodable && (awaited < StallMessageAfterMs || !control || !control->readsOverNetwork())) {
        stallMessage->hide();
        return;
    }
    stallMessage->setText(undecodable
                              ? MediaPlayerWidget::tr("Pictures %1-%2 could not be decoded").arg(failedFirst).arg(failedLast)
                              : MediaPlayerWidget::tr("The proxy server does not answer (%1 s)").arg(awaited / 1000));
    placeStallMessage();
    stallMessage->show();
    stallMessage->raise();
}

void MediaPlayerWidget::MediaPlayerWidgetPrivate::placeStallMessage()
{
    // One line where the picture is wide enough; on a small screen's narrow
    // picture the sentence wraps at the picture's width instead of being cut.
    stallMessage->setWordWrap(false);
    stallMessage->adjustSize();
    QSize size = stallMessage->size();
    if (size.width() > widget->width()) {
        stallMessage->setWordWrap(true);
        size = QSize(widget->width(), stallMessage->heightForWidth(widget->width()));
    }
    size = size.boundedTo(widget->size());
    stallMessage->setGeometry(
        QRect(QPoint((widget->width() - size.width()) / 2, (widget->height() - size.height()) / 2), size));
}

MediaPlayerWidget::MediaPlayerWidget(QWidget *parent) : QFrame(parent), d(new MediaPlayerWidgetPrivate(this))
{
    d->stallMessage = new QLabel(this);
    d->stallMessage->setObjectName(QStringLiteral("stallMessage"));
    d->stallMessage->setAlignment(Qt::AlignCenter);
    d->stallMessage->setWordWrap(false);
    d->stallMessage->setMargin(12);
    d->stallMessage->setStyleSheet(
        QStringLiteral("QLabel { color: white; background-color: rgba(0, 0, 0, 180); border-radius: 4px; }"));
    // Laid over the OpenGL view's own window only as a window of its own.
    d->stallMessage->setAttribute(Qt::WA_DontCreateNativeAncestors);
    d->stallMessage->setAttribute(Qt::WA_NativeWindow);
    d->stallMessage->hide();
    d->stallTimer = new QTimer(this);
    d->stallTimer->setObjectName(QStringLiteral("stallCheck"));
    d->stallTimer->setInterval(250);
    connect(d->stallTimer, &QTimer::timeout, d, [this] { d->showStall(); });
    d->stallTimer->start();
    d->counts.painted = [this] { screenChanged(); };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setAcceptDrops(true);
    if (!QGLFormat::hasOpenGL() || !GLPlayer::openGLWorks()) {
        qWarning() << "No OpenGL support";
        d->openGLAllowed = false;
    } else {
        const bool disabled = Settings::instance()->value(Settings::Key("nogl"), false, Settings::LocalStore).toBool()
                              || CommandLineParser::isSet(QStringLiteral("nogl"));
        if (disabled)
            qDebug() << "OpenGL: disabled";
        d->openGLAllowed = !disabled;
    }
    d->switchTo(d->openGLAllowed ? OpenGLView : PainterView);
}

MediaPlayerWidget::~MediaPlayerWidget()
{
    // The thread must stop fetching before the views and the players go.
    d->thread->shutdown();
    delete d->thread;
    d->thread = nullptr;
}

void MediaPlayerWidget::setControlInterface(ControlInterface *control)
{
    ControlInterface *old = d->thread->controlInterface();
    if (control == old)
        return;
    if (old) {
        disconnect(old, SIGNAL(stateChanged(PreviewInterface::State)), this,
                   SLOT(onStateChanged(PreviewInterface::State)));
        disconnect(old, SIGNAL(durationChanged()), this, SLOT(onDurationChanged()));
    }
    d->thread->setControlInterface(control);
    if (control) {
        connect(control, SIGNAL(stateChanged(PreviewInterface::State)), this,
                SLOT(onStateChanged(PreviewInterface::State)));
        connect(control, SIGNAL(durationChanged()), this, SLOT(onDurationChanged()));
        onStateChanged(control->state());
    }
}

ControlInterface *MediaPlayerWidget::controlInterface() const
{
    return d->thread ? d->thread->controlInterface().data() : nullptr;
}

MediaPlayerThread *MediaPlayerWidget::playerThread() const
{
    return d->thread;
}

double MediaPlayerWidget::speed() const
{
    return d->thread->speed();
}

bool MediaPlayerWidget::isPlaying() const
{
    return d->thread->speed() != 0;
}

void MediaPlayerWidget::setImage(const QImage &image)
{
    d->switchTo(PainterView);
    currentView()->setImage(image);
}

void MediaPlayerWidget::setPicture(const Media::Picture &picture)
{
    d->switchTo(OpenGLView);
    currentView()->setPicture(picture);
}

Media::OwnedPicture MediaPlayerWidget::showOwnedPicture(const Media::OwnedPicture &picture,
                                                        const PresampledPicture &sampled)
{
    d->switchTo(OpenGLView);
    if (auto *gl = dynamic_cast<GLPlayer *>(d->views.value(d->current)))
        return gl->showOwnedPicture(picture, sampled);
    currentView()->setPicture(picture.picture());
    return Media::OwnedPicture();
}

void MediaPlayerWidget::reset()
{
    qDebug() << "MediaPlayerWidget::reset";
    d->thread->resetState();
}

void MediaPlayerWidget::setAspectRatio(const Media::AspectRatio &ratio)
{
    d->aspectRatio = ratio;
    if (Player *view = currentView())
        view->setAspectRatio(ratio);
}

QImage MediaPlayerWidget::image() const
{
    Player *view = currentView();
    return view ? view->image() : QImage();
}

void MediaPlayerWidget::setScaleToFit(bool scale)
{
    d->scaleToFit = scale;
    if (Player *view = currentView())
        view->setScaleToFit(scale);
}

void MediaPlayerWidget::setBorderColor(const QColor &color)
{
    if (Player *view = currentView())
        view->setBorderColor(color);
}

MediaPlayerWidget::MediaPlayerWidgetPrivate::Prepared
MediaPlayerWidget::MediaPlayerWidgetPrivate::prepare(const Media::Picture &picture)
{
    Prepared ready;
    ready.source = picture.isNull() ? nullptr : picture.plane(0).data().constData();
    // Kept here, on the pacing thread: the decoder may otherwise overwrite its
    // buffer with the next frame before the GUI thread takes this one.
    ready.copy = pool.keep(picture);
    std::shared_ptr<ViewPresampler> sampler;
    {
        QMutexLocker locker(&mailboxLock);
        sampler = presampler;
    }
    // From the kept copy: its pixels are the ones the view falls back to.
    if (sampler)
        ready.sampled = sampler->sample(ready.copy.picture());
    return ready;
}

void MediaPlayerWidget::preparePicture(const Media::Picture &picture)
{
    d->prepared = d->prepare(picture);
}

void MediaPlayerWidget::offerPicture(const Media::Picture &picture)
{
    MediaPlayerWidgetPrivate::Prepared ready;
    std::swap(ready, d->prepared);
    if (picture.isNull() || !ready.source || ready.source != picture.plane(0).data().constData())
        ready = d->prepare(picture);
    Media::OwnedPicture copy = std::move(ready.copy);
    const PresampledPicture sampled = std::move(ready.sampled);
    if (!picture.isNull())
        d->offered.fetch_add(1, std::memory_order_relaxed);
    bool replaced = false;
    {
        QMutexLocker locker(&d->mailboxLock);
        replaced = d->mailboxFull && !d->mailbox.isNull();
        if (!d->mailbox.isNull())
            d->letGo.push_back(std::move(d->mailbox));
        d->mailbox = copy;
        d->mailboxSampled = sampled;
        d->mailboxFull = true;
    }
    if (replaced)
        d->counts.unseen.fetch_add(1, std::memory_order_relaxed);
    if (!d->handOverPosted.exchange(true))
        QCoreApplication::postEvent(this, new ThreadSafeUpdateEvent);
}

std::vector<Media::OwnedPicture> MediaPlayerWidget::takeLetGo()
{
    std::vector<Media::OwnedPicture> taken;
    QMutexLocker locker(&d->mailboxLock);
    taken.swap(d->letGo);
    return taken;
}

bool MediaPlayerWidget::awaitsScreen() const
{
    {
        QMutexLocker locker(&d->mailboxLock);
        // A view that cannot paint (hidden, off the screen) draws none of
        // them: the pacing thread need not wait for the hand-over either.
        if (d->mailboxFull && !d->mailbox.isNull() && d->counts.viewCanPaint.load(std::memory_order_acquire))
            return true;
    }
    return d->counts.awaitingPaint.load(std::memory_order_acquire);
}

MediaPlayerWidget::PictureFigures MediaPlayerWidget::pictureFigures() const
{
    PictureFigures figures;
    figures.offered = d->offered.load(std::memory_order_relaxed);
    figures.shown = d->counts.shown.load(std::memory_order_relaxed);
    figures.unseen = d->counts.unseen.load(std::memory_order_relaxed);
    figures.freshBlocks = d->pool.buffersMade() - d->blocksBefore.load(std::memory_order_relaxed);
    figures.held = d->pool.held() - d->heldBefore.load(std::memory_order_relaxed);
    return figures;
}

void MediaPlayerWidget::resetPictureFigures()
{
    d->offered = 0;
    d->counts.shown = 0;
    d->counts.unseen = 0;
    d->blocksBefore = d->pool.buffersMade();
    d->heldBefore = d->pool.held();
}

MediaPlayerWidget::ViewType MediaPlayerWidget::currentViewType() const
{
    return d->current;
}

Player *MediaPlayerWidget::currentView() const
{
    QWidget *view = d->views.value(d->current);
    return view ? dynamic_cast<Player *>(view) : nullptr;
}

bool MediaPlayerWidget::openGLAllowed() const
{
    return d->openGLAllowed;
}

void MediaPlayerWidget::setCurrentTimecode(const Media::Timecode &timecode)
{
    ControlInterface *control = controlInterface();
    if (!control || !control->isValid())
        return;
    const qint64 frames = Media::TimecodePeriod(control->startTimecode(), timecode).duration();
    d->thread->addCommand({MediaPlayerThread::Command::JumpTo, qint32(qBound<qint64>(0, frames, INT_MAX))});
}

void MediaPlayerWidget::setPlaybackSuspended(bool suspended)
{
    d->thread->addCommand({MediaPlayerThread::Command::SetSpeed, suspended ? 0 : 1});
}

void MediaPlayerWidget::setMuted(bool muted)
{
    d->thread->setMuted(muted);
}

void MediaPlayerWidget::setLevels(const Media::AudioLevels &gains)
{
    d->thread->setLevels(gains);
}

void MediaPlayerWidget::stopLoop()
{
    d->thread->addCommand({MediaPlayerThread::Command::SetSpeed, 0});
}

void MediaPlayerWidget::startLoop()
{
    ControlInterface *control = controlInterface();
    if (control && control->isValid()) {
        qDebug() << "MediaPlayerWidget::startLoop: success:" << control;
        d->thread->addCommand({MediaPlayerThread::Command::SetSpeed, 1});
    } else {
        qDebug() << "MediaPlayerWidget::startLoop: failed:" << control;
    }
}

void MediaPlayerWidget::setSpeed(double speed)
{
    d->thread->addCommand({MediaPlayerThread::Command::SetSpeed, qint32(qBound(-1e6, speed, 1e6))});
}

bool MediaPlayerWidget::event(QEvent *event)
{
    if (event->type() == ThreadSafeUpdateEvent::EventType) {
        d->handOverPosted = false;
        Media::OwnedPicture picture;
        PresampledPicture sampled;
        bool full = false;
        {
            QMutexLocker locker(&d->mailboxLock);
            picture = d->mailbox;
            std::swap(sampled, d->mailboxSampled);
            full = d->mailboxFull;
            // Still on its way until the view has taken it: the pacing thread
            // must not find it neither in the mailbox nor awaited by a paint.
            if (full && !picture.isNull())
                d->counts.awaitingPaint = true;
            d->mailbox = Media::OwnedPicture();
            d->mailboxFull = false;
        }
        if (full) {
            // Neither the picture taken nor the one the view drew before is
            // let go of here: either may be the last reference to a decoder's
            // buffer, whose return to the decoder waits while the decoder
            // allocates, and the next paint (and the pacing thread waiting
            // for it) would wait with it.
            Media::OwnedPicture before = showOwnedPicture(picture, sampled);
            QMutexLocker locker(&d->mailboxLock);
            for (Media::OwnedPicture *kept : {&before, &picture}) {
                if (!kept->isNull())
                    d->letGo.push_back(std::move(*kept));
            }
        }
        return true;
    }
    return QFrame::event(event);
}

void MediaPlayerWidget::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (d->stallMessage->isVisible())
        d->placeStallMessage();
}

void MediaPlayerWidget::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    bool accept = mime->hasFormat(QLatin1String(ClipMime)) || mime->hasFormat(QLatin1String(LogMime))
                  || mime->hasFormat(QLatin1String(MarkerMime));
    for (const QUrl &url : mime->urls()) {
        if (!url.toLocalFile().isEmpty())
            accept = true;
    }
    if (accept)
        event->acceptProposedAction();
}

void MediaPlayerWidget::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // Each format names its leading ids; any after them are ignored.
    if (mime->hasFormat(QLatin1String(ClipMime))) {
        const QList<qint32> values = idListFromMimeData(mime, QLatin1String(ClipMime));
        if (!values.isEmpty())
            emit clipDropped(values.at(0));
        return;
    }
    if (mime->hasFormat(QLatin1String(LogMime))) {
        const QList<qint32> values = idListFromMimeData(mime, QLatin1String(LogMime));
        if (values.size() >= 2)
            emit logEntryDropped(values.at(0), values.at(1));
        return;
    }
    if (mime->hasFormat(QLatin1String(MarkerMime))) {
        const QList<qint32> values = idListFromMimeData(mime, QLatin1String(MarkerMime));
        if (values.size() >= 2)
            emit markerDropped(values.at(0), values.at(1));
        return;
    }
    for (const QUrl &url : mime->urls()) {
        const QString path = url.toLocalFile();
        if (path.isEmpty())
            continue;
        if (path.endsWith(QLatin1String(".xml")) || path.endsWith(QLatin1String(".aaf")))
            return;
        event->acceptProposedAction();
        emit fileDropped(path);
        return;
    }
}

void MediaPlayerWidget::mousePressEvent(QMouseEvent *event)
{
    d->pressPosition = event->pos();
    QFrame::mousePressEvent(event);
}

void MediaPlayerWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!d->pressPosition.isNull()
        && (event->pos() - d->pressPosition).manhattanLength() > QApplication::startDragDistance()) {
        if (QWidget *view = d->views.value(d->current)) {
            const QPointF point = dynamic_cast<Player *>(view)->mapToPicture(view->mapFrom(this, event->pos()));
            if (!point.isNull())
                emit dragStarted(point);
        }
        d->pressPosition = QPoint(0, 0);
    }
    QFrame::mouseMoveEvent(event);
}

void MediaPlayerWidget::onStateChanged(PreviewInterface::State)
{
    Player *view = currentView();
    if (!view)
        return;
    ControlInterface *control = controlInterface();
    view->setBorderColor(control && control->isRecording() ? QColor(255, 0, 0) : QColor(0, 160, 0));
}

void MediaPlayerWidget::onDurationChanged()
{
    ControlInterface *control = controlInterface();
    if (control && control->isValid())
        d->thread->addCommand({MediaPlayerThread::Command::JumpTo, control->currentFrame()});
}
