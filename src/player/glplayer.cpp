#include "player/glplayer.h"

#include "media/colormatrix.h"
#include "media/ownedpicture.h"
#include "media/viewsampler.h"
#include "player/picturelayout.h"
#include "player/picturesink.h"
#include "player/playerevents.h"
#include "util/settings.h"
#include "widgets/splashscreen.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QFile>
#include <QFileInfo>
#include <QMatrix3x3>
#include <QMutex>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLShaderProgram>
#include <QOpenGLWindow>
#include <QResizeEvent>
#include <QVector3D>

#include <atomic>
#include <vector>

static void initPlayerQrc()
{
    Q_INIT_RESOURCE(player);
}

namespace {

void initPlayerResources()
{
    static const bool done = (initPlayerQrc(), true);
    Q_UNUSED(done)
}

int powerOfTwoAtLeast(int n)
{
    int p = 2;
    while (p < n && p < (1 << 15))
        p <<= 1;
    return p;
}

//! The size a picture is sampled at for a display rectangle: the display's
//! own where the picture (one field of a tall interlaced one) is larger, else
//! the picture's; the texture's filter scales that one up.
QSize sampledSize(const Media::Picture &picture, const QSize &display)
{
    const Media::FrameSize active = picture.activeSize();
    const int lines = active.height() / Media::ViewSampler::lineStepFor(picture);
    return QSize(qMin(display.width(), active.width()), qMin(display.height(), lines));
}

} // namespace

//! Where the view draws: a window of its own, painted when it asks for it.
class GLPlayer::Surface : public QOpenGLWindow
{
public:
    explicit Surface(GLPlayer *view) : QOpenGLWindow(NoPartialUpdate), m_view(view)
    {
        // Clicks, wheel turns and drops go through to the window beneath,
        // which hands them to the widgets as they lie there.
        setFlag(Qt::WindowTransparentForInput);
    }

    //! Paints at the next pass of the event loop: update() waits for Qt's
    //! update-request timer (5 ms, on a busy machine often over 10), which at
    //! 50 or 60 frames a second held each picture's paint past the next
    //! picture's slot. Not update() as well: its request, coming after this
    //! one, would paint the same picture a second time (as costly as the
    //! first in a software renderer).
    void paintSoon()
    {
        if (!isExposed()) {
            update();
            return;
        }
        if (!m_paintPosted) {
            m_paintPosted = true;
            QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest));
        }
    }

protected:
    // Each paint sets its viewport from the window's size.
    void initializeGL() override { m_view->initializeGL(); }
    void paintGL() override { m_view->paintGL(); }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            m_paintPosted = false;
        return QOpenGLWindow::event(event);
    }
    void exposeEvent(QExposeEvent *event) override
    {
        QOpenGLWindow::exposeEvent(event);
        // A window off the screen paints nothing until it is back.
        if (!isExposed())
            m_view->paintsHeld();
    }

private:
    GLPlayer *m_view;
    bool m_paintPosted = false;
};

class GLPlayer::GLPlayerPrivate : public QObject
{
public:
    Surface *surface = nullptr;
    QWidget *container = nullptr;
    QOpenGLShaderProgram *program = nullptr;
    float r = 1.0f, g = 1.0f, b = 1.0f, brightness = 1.0f;
    bool useShader = false;
    bool initialised = false;
    GLint textureFilter = GL_LINEAR;
    //! The filter the texture was last given (0: none yet).
    GLint filterSet = 0;
    GLuint texture = 0;
    bool hasTexture = false;
    float textureRight = 1.0f;
    float textureBottom = 1.0f;
    Media::YcbcrMatrix textureMatrix = Media::YcbcrMatrix::Bt601;
    Media::OwnedPicture picture;
    bool uploadNeeded = true;
    // Kept from picture to picture: the sampler's scratch, the pixels of the
    // last upload and the texture's storage, made again only when a size
    // changes.
    Media::ViewSampler sampler;
    std::vector<uint8_t> pixels;
    QSize sampled;
    QSize storage;
    Qt::HANDLE sampledBy = nullptr;
    // The pixels sampled on the way here, when they were.
    PresampledPicture presampled;
    std::shared_ptr<ViewPresampler> presampler = std::make_shared<ViewPresampler>();

    //! Y'CbCr for the shader, else BGRX: a software renderer keeps its
    //! textures at 32 bits a texel, so those pixels go in with a plain copy;
    //! 24-bit RGB it converted texel by texel at every upload (Mesa's
    //! llvmpipe: about an eighth of the view's processor time at 59.94p).
    Media::ViewSampler::Output output() const
    {
        return useShader ? Media::ViewSampler::Output::Ycbcr24 : Media::ViewSampler::Output::Bgrx32;
    }
    bool upload(const Media::Picture &picture, const QSize &size, const PresampledPicture &ready, bool powerOfTwo,
                QOpenGLFunctions *gl);
    Media::AspectRatio aspectRatio;
    bool scaleToFit = false;
    mutable QMutex lock;
    QColor borderColor = Qt::green;
    PendingPicture pending;
};

namespace {

Media::ViewSampler::Target targetFor(const Media::Picture &picture, const QSize &size,
                                     Media::ViewSampler::Output output, uint8_t *data)
{
    Media::ViewSampler::Target target;
    target.width = size.width();
    target.height = size.height();
    target.output = output;
    target.stride = target.width * Media::ViewSampler::bytesPerPixel(target.output);
    target.matrix = picture.ycbcrMatrix();
    target.data = data;
    return target;
}

size_t bytesFor(const QSize &size, Media::ViewSampler::Output output)
{
    return size_t(size.width()) * size_t(Media::ViewSampler::bytesPerPixel(output)) * size_t(size.height());
}

} // namespace

void ViewPresampler::remember(const Media::Picture &picture, const QSize &size, Media::ViewSampler::Output output)
{
    QMutexLocker locker(&m_planLock);
    m_known = !picture.isNull() && !size.isEmpty();
    m_active = picture.activeSize();
    m_aspect = picture.aspectRatio();
    m_size = size;
    m_output = output;
}

void ViewPresampler::forget()
{
    QMutexLocker locker(&m_planLock);
    m_known = false;
}

PresampledPicture ViewPresampler::sample(const Media::Picture &picture)
{
    PresampledPicture result;
    if (picture.isNull())
        return result;
    {
        QMutexLocker locker(&m_planLock);
        if (!m_known || m_active != picture.activeSize() || !(m_aspect == picture.aspectRatio()))
            return result;
        result.size = m_size;
        result.output = m_output;
    }
    QMutexLocker locker(&m_sampleLock);
    std::shared_ptr<std::vector<uint8_t>> buffer;
    for (const auto &kept : m_buffers) {
        if (kept.use_count() == 1) {
            // The view's last reads of these pixels come before its release.
            std::atomic_thread_fence(std::memory_order_acquire);
            buffer = kept;
            break;
        }
    }
    if (!buffer) {
        // One being filled, one on its way, one in the view: more are let go.
        if (m_buffers.size() >= 3)
            m_buffers.erase(m_buffers.begin());
        buffer = std::make_shared<std::vector<uint8_t>>();
        m_buffers.push_back(buffer);
    }
    buffer->resize(bytesFor(result.size, result.output));
    const Media::ViewSampler::Target target = targetFor(picture, result.size, result.output, buffer->data());
    if (!m_sampler.sample(picture, Media::ViewSampler::lineStepFor(picture), target))
        return PresampledPicture();
    result.matrix = target.matrix;
    result.pixels = buffer;
    result.sampledBy = QThread::currentThreadId();
    return result;
}

bool GLPlayer::GLPlayerPrivate::upload(const Media::Picture &picture, const QSize &size,
                                       const PresampledPicture &ready, bool powerOfTwo, QOpenGLFunctions *gl)
{
    if (size.isEmpty())
        return false;
    // Y'CbCr for the shader, else RGB in the material's matrix.
    const uint8_t *data = nullptr;
    Media::YcbcrMatrix matrix = picture.ycbcrMatrix();
    if (!ready.isNull() && ready.size == size && ready.output == output()
        && ready.pixels->size() == bytesFor(size, ready.output)) {
        data = ready.pixels->data();
        matrix = ready.matrix;
        sampledBy = ready.sampledBy;
    } else {
        pixels.resize(bytesFor(size, output()));
        const Media::ViewSampler::Target target = targetFor(picture, size, output(), pixels.data());
        if (!sampler.sample(picture, Media::ViewSampler::lineStepFor(picture), target))
            return false;
        data = pixels.data();
        sampledBy = QThread::currentThreadId();
    }
    const QSize allocated =
        powerOfTwo ? QSize(powerOfTwoAtLeast(size.width()), powerOfTwoAtLeast(size.height())) : size;
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Lines of any width, odd ones included, are packed tight.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool bgrx = output() == Media::ViewSampler::Output::Bgrx32;
    const GLenum format = bgrx ? GL_BGRA : GL_RGB;
    if (allocated != storage) {
        // New storage only when the size changes; black beyond the picture.
        const std::vector<uint8_t> black(bytesFor(allocated, output()), 0);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, bgrx ? GL_RGBA : GL_RGB, allocated.width(), allocated.height(), 0, format,
                         GL_UNSIGNED_BYTE, black.data());
        storage = allocated;
    }
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), format, GL_UNSIGNED_BYTE, data);
    textureRight = float(size.width()) / float(allocated.width());
    textureBottom = float(size.height()) / float(allocated.height());
    textureMatrix = matrix;
    sampled = size;
    return true;
}

GLPlayer::GLPlayer(QWidget *parent) : QWidget(parent), d(new GLPlayerPrivate)
{
    initPlayerResources();
    // Without usable OpenGL the view stays black (the player widget takes
    // its painter view then): a window drawn with a context that cannot be
    // made current crashes in Qt.
    if (openGLWorks()) {
        d->surface = new Surface(this);
        d->container = QWidget::createWindowContainer(d->surface, this);
        d->container->setAttribute(Qt::WA_TransparentForMouseEvents);
        d->container->setFocusPolicy(Qt::NoFocus);
        d->container->setGeometry(rect());
    }
    if (SplashScreen::instance())
        SplashScreen::setMessage(QCoreApplication::translate("GLPlayer", "Initializing OpenGL..."));
}

GLPlayer::~GLPlayer()
{
    if (d->initialised && d->surface) {
        d->surface->makeCurrent();
        if (drawable()) {
            delete d->program;
            d->program = nullptr;
            if (d->texture)
                glDeleteTextures(1, &d->texture);
        }
        d->surface->doneCurrent();
    }
    delete d->program;
}

bool GLPlayer::openGLWorks()
{
    static const bool works = [] {
        QOpenGLContext context;
        if (!context.create())
            return false;
        QOffscreenSurface surface;
        surface.create();
        const bool current = surface.isValid() && context.makeCurrent(&surface);
        if (current)
            context.doneCurrent();
        return current;
    }();
    return works;
}

void GLPlayer::requestPaint()
{
    if (d->surface)
        d->surface->update();
}

bool GLPlayer::drawable() const
{
    if (!d->surface)
        return false;
    QOpenGLContext *context = d->surface->context();
    return context && context->isValid() && QOpenGLContext::currentContext() == context;
}

QImage GLPlayer::grabFramebuffer()
{
    // The view's window is shown a little after the widget's.
    if (!d->surface)
        return QImage();
    QElapsedTimer shown;
    shown.start();
    while (isVisible() && !d->surface->isExposed() && shown.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!d->surface->isExposed())
        return QImage();
    // The first paint makes the context; a grab draws again and reads the
    // picture before any swap, after which the buffer's content is undefined.
    if (!d->surface->isValid()) {
        QPaintEvent paint(QRect(QPoint(0, 0), d->surface->size()));
        QCoreApplication::sendEvent(d->surface, &paint);
    }
    d->surface->makeCurrent();
    if (!drawable())
        return QImage();
    paintGL();
    return d->surface->grabFramebuffer();
}

void GLPlayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (d->container)
        d->container->setGeometry(rect());
}

void GLPlayer::setImage(const QImage &) {}

void GLPlayer::setPicture(const Media::Picture &picture)
{
    showOwnedPicture(PictureSink::copyOf(picture));
}

void GLPlayer::showOwnedPicture(const Media::OwnedPicture &picture)
{
    showOwnedPicture(picture, PresampledPicture());
}

Media::OwnedPicture GLPlayer::showOwnedPicture(const Media::OwnedPicture &picture,
                                               const PresampledPicture &sampled)
{
    Media::OwnedPicture before;
    {
        QMutexLocker locker(&d->lock);
        before = std::move(d->picture);
        d->picture = picture;
        d->presampled = sampled;
        d->uploadNeeded = true;
    }
    d->pending.taken(!picture.isNull(), d->surface && d->surface->isExposed());
    if (d->surface)
        d->surface->paintSoon();
    return before;
}

void GLPlayer::paintsHeld()
{
    d->pending.paintsHeld();
}

void GLPlayer::setAspectRatio(const Media::AspectRatio &ratio)
{
    if (ratio == d->aspectRatio)
        return;
    d->aspectRatio = ratio;
    requestPaint();
}

QImage GLPlayer::image() const
{
    Media::OwnedPicture owned;
    {
        QMutexLocker locker(&d->lock);
        owned = d->picture;
    }
    const Media::Picture &picture = owned.picture();
    if (picture.isNull())
        return QImage();
    const QSize display = displaySize();
    const QImage image = picture.toQImage();
    if (image.isNull() || display.isEmpty() || display == image.size())
        return image;
    return image.scaled(display, Qt::IgnoreAspectRatio,
                        display.height() >= 33 ? Qt::SmoothTransformation : Qt::FastTransformation);
}

void GLPlayer::setScaleToFit(bool scale)
{
    if (scale == d->scaleToFit)
        return;
    d->scaleToFit = scale;
    requestPaint();
}

QPointF GLPlayer::mapToPicture(const QPoint &point) const
{
    return PictureLayout::mapToPicture(point, displaySize(), size());
}

void GLPlayer::setBorderColor(const QColor &color)
{
    if (color == d->borderColor)
        return;
    d->borderColor = color;
    requestPaint();
}

void GLPlayer::setPictureCounts(PictureCounts *counts)
{
    d->pending.setCounts(counts);
}

bool GLPlayer::usesShader() const
{
    return d->useShader;
}

bool GLPlayer::isSoftwareRenderer(const QString &renderer)
{
    // Mesa's names; its classic swrast calls itself "Software Rasterizer".
    for (const char *name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool GLPlayer::shaderChosen(const QString &renderer, bool contextHasShaders, const QVariant &stored)
{
    if (!contextHasShaders)
        return false;
    // The stored value reads as its name does not: true means "use the shader".
    if (stored.isValid())
        return stored.toBool();
    return !isSoftwareRenderer(renderer);
}

std::shared_ptr<ViewPresampler> GLPlayer::presampler() const
{
    return d->presampler;
}

Qt::HANDLE GLPlayer::textureSampledBy() const
{
    return d->hasTexture ? d->sampledBy : nullptr;
}

QSize GLPlayer::textureSize() const
{
    return d->hasTexture ? d->sampled : QSize();
}

QSize GLPlayer::displaySize() const
{
    Media::OwnedPicture owned;
    {
        QMutexLocker locker(&d->lock);
        owned = d->picture;
    }
    const Media::Picture &picture = owned.picture();
    if (picture.isNull())
        return size();
    const Media::FrameSize active = picture.activeSize();
    const QSize display(PictureLayout::displayWidth(active.width(), active.height(), d->aspectRatio,
                                                    picture.aspectRatio()),
                        active.height());
    return PictureLayout::fitted(display, size(), d->scaleToFit);
}

QString GLPlayer::readShader(const QString &name)
{
    initPlayerResources();
    QFile override(QDir::current().filePath(name + QStringLiteral(".txt")));
    if (override.exists() && override.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "readShader: reading shader information from file:" << QFileInfo(override).absoluteFilePath();
        return QString::fromUtf8(override.readAll());
    }
    QFile resource(QStringLiteral(":/shaders/%1").arg(name));
    if (!resource.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "Could not read shader:" << name;
        return QString();
    }
    return QString::fromUtf8(resource.readAll());
}

namespace {

void buildProgram(QOpenGLShaderProgram *program)
{
    const QString vertexName =
        Settings::instance()->value(Settings::Key("vertex-shader"), QStringLiteral("VertexShader")).toString();
    const QString fragmentName =
        Settings::instance()->value(Settings::Key("fragment-shader"), QStringLiteral("FragmentShader")).toString();
    auto infoLog = [program]() { return program->log().isEmpty() ? QStringLiteral("no info log") : program->log(); };
    if (program->addShaderFromSourceCode(QOpenGLShader::Vertex, GLPlayer::readShader(vertexName)))
        qDebug() << "Vertex shader compiled";
    else
        qDebug() << "Failed to compile the vertex shader" << infoLog();
    if (program->addShaderFromSourceCode(QOpenGLShader::Fragment, GLPlayer::readShader(fragmentName)))
        qDebug() << "Fragment shader compiled";
    else
        qWarning() << "Failed to compile the fragment shader" << infoLog();
    if (!program->link())
        qWarning() << "Failed to link program" << infoLog();
}

} // namespace

void GLPlayer::initializeGL()
{
    // Without OpenGL (a display that has none) the view stays black.
    if (!drawable()) {
        qWarning() << "GLPlayer: no OpenGL context";
        return;
    }
    initializeOpenGLFunctions();
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    auto text = [this](GLenum name) {
        const GLubyte *value = glGetString(name);
        return value ? QString::fromLatin1(reinterpret_cast<const char *>(value)) : QString();
    };
    QString info = QStringLiteral("\n  OpenGL Information:\n");
    info += QStringLiteral("    Vendor: %1\n").arg(text(GL_VENDOR));
    info += QStringLiteral("    Renderer: %1\n").arg(text(GL_RENDERER));
    info += QStringLiteral("    Version: %1\n").arg(text(GL_VERSION));
    info += QStringLiteral("    Extensions: %1\n").arg(text(GL_EXTENSIONS));
    for (const char *version : {"1_1", "1_2", "1_3", "1_4", "1_5", "2_0"})
        info += QStringLiteral("    GL_VERSION_%1: %2\n").arg(QLatin1String(version)).arg(1);
    info += QStringLiteral("          is valid: %1\n").arg(d->surface->isValid());
    info += QStringLiteral("    Max. tex. size: %1\n").arg(maxTexture);
    qDebug().noquote() << "info:" << info;

    const QString renderer = text(GL_RENDERER);
    d->useShader = shaderChosen(renderer, hasOpenGLFeature(QOpenGLFunctions::Shaders),
                                Settings::instance()->value(Settings::Key("disable-shader")));
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        qInfo().noquote() << "GLPlayer::initializeGL: renderer" << renderer
                          << (d->useShader ? "draws Y'CbCr through the shader"
                                           : "draws RGB converted before the upload");
    if (d->useShader) {
        if (Settings::instance()->value(Settings::Key("debug-shader"), false).toBool()) {
            qDebug().noquote() << "Fragment Shader:" << readShader(QStringLiteral("FragmentShader"));
            qDebug().noquote() << "Vertex Shader:" << readShader(QStringLiteral("VertexShader"));
        }
        delete d->program;
        d->program = new QOpenGLShaderProgram;
        buildProgram(d->program);
    }
    glEnable(GL_TEXTURE_2D);
    glGenTextures(1, &d->texture);
    d->storage = QSize();
    d->sampled = QSize();
    d->filterSet = 0;
    d->uploadNeeded = true;
    d->initialised = true;
}

void GLPlayer::paintGL()
{
    if (!d->initialised || !drawable())
        return;
    QOpenGLContext *context = d->surface->context();
    QOpenGLFunctions_2_0 *gl = context->versionFunctions<QOpenGLFunctions_2_0>();
    if (!d->lock.tryLock())
        return;
    // The copy shares the pixels and keeps them alive for this paint.
    const Media::OwnedPicture owned = d->picture;
    const Media::Picture &picture = owned.picture();
    const bool upload = d->uploadNeeded;
    d->uploadNeeded = false;
    // Used by this paint only: a later paint of the same picture at another
    // size samples it itself.
    PresampledPicture ready;
    std::swap(ready, d->presampled);
    d->lock.unlock();

    const int w = d->surface->width(), h = d->surface->height();
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!gl) {
        qWarning() << "GLPlayer::paintGL: the context has no OpenGL 2.0 functions";
        return;
    }
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadIdentity();
    // Exact halves: with odd sizes whole halves would stretch the picture.
    gl->glOrtho(-w / 2.0, w / 2.0, -h / 2.0, h / 2.0, -1, 10);
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();

    QSize display = displaySize();
    const bool bordered = !picture.isNull() && d->borderColor.isValid();
    if (bordered) {
        if (display.height() == h || display.width() == w)
            display -= QSize(4, 4);
        display.setWidth(display.width() - (display.width() & 1));
        display.setHeight(display.height() - (display.height() & 1));
    }
    // On whole pixels, where mapToPicture puts the picture: a texture of the
    // display's size then lands texel on pixel.
    const float left = float(-w / 2.0 + (w - display.width()) / 2), top = float(h / 2.0 - (h - display.height()) / 2);
    const float right = left + display.width(), bottom = top - display.height();
    if (bordered) {
        gl->glDisable(GL_TEXTURE_2D);
        gl->glColor3f(float(d->borderColor.redF()), float(d->borderColor.greenF()), float(d->borderColor.blueF()));
        gl->glBegin(GL_POLYGON);
        gl->glVertex2f(left - 1, bottom - 1);
        gl->glVertex2f(right + 1, bottom - 1);
        gl->glVertex2f(right + 1, top + 1);
        gl->glVertex2f(left - 1, top + 1);
        gl->glEnd();
        gl->glEnable(GL_TEXTURE_2D);
    }

    if (!picture.isNull()) {
        // A new picture, or the old one at a new display size.
        const QSize size = sampledSize(picture, display);
        if (upload || size != d->sampled) {
            const bool powerOfTwo = !hasOpenGLFeature(QOpenGLFunctions::NPOTTextures);
            // Nothing that could be sampled: the view shows nothing rather
            // than an older picture under a newer timecode.
            d->hasTexture = d->upload(picture, size, upload ? ready : PresampledPicture(), powerOfTwo,
                                      context->functions());
            if (!d->hasTexture)
                d->sampled = QSize();
        }
        // The next picture of this shape is sampled on its way here.
        if (d->hasTexture)
            d->presampler->remember(picture, d->sampled, d->output());
        else
            d->presampler->forget();
    } else if (upload) {
        d->hasTexture = false;
        d->sampled = QSize();
        d->presampler->forget();
    }

    if (d->useShader && d->program) {
        d->program->bind();
        d->program->setUniformValue("R", d->r);
        d->program->setUniformValue("G", d->g);
        d->program->setUniformValue("B", d->b);
        d->program->setUniformValue("Brightness", d->brightness);
        d->program->setUniformValue("Texture", 0);
        // Studio range: Y' 16..235 and Cb, Cr 16..240 of 255.
        const float ky = 255.0f / 219.0f, kc = 255.0f / 224.0f;
        const bool hd = d->textureMatrix == Media::YcbcrMatrix::Bt709;
        const float rv = hd ? 1.5748f : 1.402f, gu = hd ? 0.187324f : 0.344136f, gv = hd ? 0.468124f : 0.714136f,
                    bu = hd ? 1.8556f : 1.772f;
        const float values[] = {ky, 0.0f, rv * kc, ky, -gu * kc, -gv * kc, ky, bu * kc, 0.0f};
        d->program->setUniformValue("YuvToRgb", QMatrix3x3(values));
        d->program->setUniformValue("Offset", QVector3D(16.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f));
    }

    gl->glColor3f(1.0f, 1.0f, 1.0f);
    gl->glEnable(GL_TEXTURE_2D);
    // The texel as it is, not times the white colour: the same pixels, for
    // about a quarter less of a software renderer's drawing.
    gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    if (!picture.isNull() && d->hasTexture) {
        glBindTexture(GL_TEXTURE_2D, d->texture);
        // A texture sampled at the display's size lands texel on pixel: the
        // linear filter then gives each pixel its own texel, as the nearest
        // does, at more cost per pixel in a software renderer (a quarter of
        // its drawing of 1080p50 into a half-size view). A picture drawn
        // larger than it was sampled keeps the linear one.
        const GLint filter = d->sampled == display ? GL_NEAREST : d->textureFilter;
        if (filter != d->filterSet) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            d->filterSet = filter;
        }
        gl->glBegin(GL_QUADS);
        gl->glTexCoord2f(0.0f, 0.0f);
        gl->glVertex2f(left, top);
        gl->glTexCoord2f(d->textureRight, 0.0f);
        gl->glVertex2f(right, top);
        gl->glTexCoord2f(d->textureRight, d->textureBottom);
        gl->glVertex2f(right, bottom);
        gl->glTexCoord2f(0.0f, d->textureBottom);
        gl->glVertex2f(left, bottom);
        gl->glEnd();
        d->pending.drawn();
    }
    if (d->useShader && d->program)
        d->program->release();
}

bool GLPlayer::event(QEvent *event)
{
    if (event->type() == ThreadSafeUpdateEvent::EventType) {
        requestPaint();
        return true;
    }
    return QWidget::event(event);
}

void GLPlayer::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (d->useShader && d->initialised && d->surface) {
        d->surface->makeCurrent();
        if (drawable()) {
            delete d->program;
            d->program = new QOpenGLShaderProgram;
            buildProgram(d->program);
        }
        d->surface->doneCurrent();
    }
    requestPaint();
    QWidget::mouseDoubleClickEvent(event);
}
