#pragma once

#include "media/ownedpicture.h"
#include "player/picturecounts.h"
#include "player/player.h"

#include "media/viewsampler.h"

#include <QMutex>
#include <QOpenGLFunctions>
#include <QThread>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <vector>

//! A picture sampled down to the view's size before it reaches the view.
struct PresampledPicture
{
    QSize size;
    Media::ViewSampler::Output output = Media::ViewSampler::Output::Rgb24;
    Media::YcbcrMatrix matrix = Media::YcbcrMatrix::Bt601;
    std::shared_ptr<const std::vector<uint8_t>> pixels;
    //! The thread that sampled it.
    Qt::HANDLE sampledBy = nullptr;
    bool isNull() const { return !pixels; }
};

//! Samples pictures for a view away from its GUI thread: the view tells,
//! after each paint, the size and output it sampled a picture of one shape
//! at, and a picture of that shape is sampled the same way on the calling
//! thread. The view's paint checks the size again and samples itself when
//! the view changed in between. One thread samples at a time.
class ViewPresampler
{
public:
    //! On the view's thread: the last picture was sampled at size into output.
    void remember(const Media::Picture &picture, const QSize &size, Media::ViewSampler::Output output);
    void forget();
    //! Null when no picture of this shape was painted at a known size yet.
    PresampledPicture sample(const Media::Picture &picture);

private:
    QMutex m_planLock;
    bool m_known = false;
    Media::FrameSize m_active;
    Media::AspectRatio m_aspect;
    QSize m_size;
    Media::ViewSampler::Output m_output = Media::ViewSampler::Output::Rgb24;

    QMutex m_sampleLock;
    Media::ViewSampler m_sampler;
    // Pixels handed out are reused once nobody holds them any more.
    std::vector<std::shared_ptr<std::vector<uint8_t>>> m_buffers;
};

//! The OpenGL view: each new picture is uploaded once as a texture and drawn
//! on a quad; Y'CbCr is turned into RGB by a fragment shader where
//! shaderChosen() says so, else the picture is uploaded as 32-bit BGRX and
//! drawn as it is.
//! A picture larger than the display rectangle is sampled down to it on its
//! way into the texture (one field of a tall interlaced one), in memory and
//! texture storage kept from picture to picture; the texture lands texel on
//! pixel.
//! Played pictures are sampled by the thread that hands them over (see
//! ViewPresampler), so that a paint only uploads and draws; a paint samples
//! itself only the first picture of a shape or size.
//! It draws into a native window of its own (in a window container) that
//! takes no input: a picture goes straight to the screen, without the
//! off-screen rendering and composing of the whole window an OpenGL widget
//! costs on every picture. Mouse and drop events reach the widget as for any
//! other; a widget laid over the view must be a native window itself.
class GLPlayer : public QWidget, public Player, protected QOpenGLFunctions
{
    Q_OBJECT

public:
    explicit GLPlayer(QWidget *parent = nullptr);
    ~GLPlayer() override;

    //! Ignored: still images go to the painter view.
    void setImage(const QImage &image) override;
    //! Keeps a copy of the picture for the next paint.
    void setPicture(const Media::Picture &picture) override;
    //! The same without a copy: the view shares the owner's pixels.
    void showOwnedPicture(const Media::OwnedPicture &picture);
    //! The same with the picture sampled already at the view's size; the
    //! paint samples again when the size no longer fits. Returns the picture
    //! shown before, for the caller to let go of.
    Media::OwnedPicture showOwnedPicture(const Media::OwnedPicture &picture, const PresampledPicture &sampled);
    //! Samples pictures for this view on another thread.
    std::shared_ptr<ViewPresampler> presampler() const;
    void setAspectRatio(const Media::AspectRatio &ratio) override;
    QImage image() const override;
    void setScaleToFit(bool scale) override;
    QPointF mapToPicture(const QPoint &point) const override;
    void setBorderColor(const QColor &color) override;
    void setPictureCounts(PictureCounts *counts) override;

    //! Whether initializeGL decided to convert in the shader.
    bool usesShader() const;
    //! Whether a context of this renderer (its GL_RENDERER text) converts in
    //! the shader. A stored "disable-shader" decides where the context has
    //! shaders (its stored true means: use the shader). Without one a
    //! hardware renderer uses it and a software one (llvmpipe, softpipe,
    //! swrast) does not: there the processor runs the shader for every pixel
    //! of every paint, while RGB made once per picture off the GUI thread
    //! leaves the renderer a plain texture copy, its fast path.
    static bool shaderChosen(const QString &renderer, bool contextHasShaders, const QVariant &stored);
    //! Whether the renderer draws on the processor.
    static bool isSoftwareRenderer(const QString &renderer);
    //! The size of the pixels last put in the texture; empty when none are.
    QSize textureSize() const;
    //! The thread that sampled the pixels in the texture.
    Qt::HANDLE textureSampledBy() const;
    //! The shader text: a file named after the shader with ".txt" appended
    //! in the working folder, else the built-in one.
    static QString readShader(const QString &name);
    //! The view drawn now, as its pixels; null while it is not on the screen
    //! or has no OpenGL.
    QImage grabFramebuffer();
    //! Whether this display makes OpenGL contexts that can be used; asked
    //! once, on the GUI thread.
    static bool openGLWorks();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    class Surface;
    friend class Surface;
    void initializeGL();
    void paintGL();
    //! Whether the surface's context is current and usable.
    bool drawable() const;
    void requestPaint();
    void paintsHeld();
    QSize displaySize() const;

    class GLPlayerPrivate;
    std::unique_ptr<GLPlayerPrivate> d;
};
