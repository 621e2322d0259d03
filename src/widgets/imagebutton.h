/*
 * The pictures are properties, so they can also be set by name through Qt's property system.
 * Setting the normal, pressed or background pictures, or the scale, resizes the button, while the
 * others leave its size alone. Most states fall back to the normal image when their own picture is
 * null.
 */
#pragma once

#include <QPixmap>
#include <QPushButton>

//! A push button drawn from pictures, one per state, with an optional frame
//! animation from a picture strip while it is active.
class ImageButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QPixmap pressedImage READ pressedImage WRITE setPressedImage)
    Q_PROPERTY(QPixmap image READ image WRITE setImage)
    Q_PROPERTY(QPixmap backgroundImage READ backgroundImage WRITE setBackgroundImage)
    Q_PROPERTY(QPixmap pressedBackgroundImage READ pressedBackgroundImage WRITE setPressedBackgroundImage)
    Q_PROPERTY(QPixmap hoverImage READ hoverImage WRITE setHoverImage)
    Q_PROPERTY(QPixmap pressedHoverImage READ pressedHoverImage WRITE setPressedHoverImage)
    Q_PROPERTY(QPixmap animateImage READ animateImage WRITE setAnimateImage)
    Q_PROPERTY(QPixmap animateHoverImage READ animateHoverImage WRITE setAnimateHoverImage)
    Q_PROPERTY(QPixmap overlayImage READ overlayImage WRITE setOverlayImage)
    Q_PROPERTY(QPixmap disabledImage READ disabledImage WRITE setDisabledImage)
    Q_PROPERTY(double scale READ scale WRITE setScale)

public:
    explicit ImageButton(QWidget *parent = nullptr);
    ~ImageButton() override;

    QPixmap pressedImage() const;
    QPixmap image() const;
    QPixmap backgroundImage() const;
    QPixmap pressedBackgroundImage() const;
    QPixmap hoverImage() const;
    QPixmap pressedHoverImage() const;
    QPixmap animateImage() const;
    QPixmap animateHoverImage() const;
    QPixmap overlayImage() const;
    QPixmap disabledImage() const;
    double scale() const;
    bool isActive() const;
    // Frames counted when a strip was last set; both strips share this number.
    int frameCount() const;
    int currentFrame() const;
    // Milliseconds per frame, or 0 while the timer is stopped.
    int animationInterval() const;

    void setPressedImage(const QPixmap &pixmap);
    void setImage(const QPixmap &pixmap);
    void setBackgroundImage(const QPixmap &pixmap);
    void setPressedBackgroundImage(const QPixmap &pixmap);
    void setHoverImage(const QPixmap &pixmap);
    void setPressedHoverImage(const QPixmap &pixmap);
    // Frames lie side by side, each as wide as the normal image, which must already be set; a null
    // strip stops the timer.
    void setAnimateImage(const QPixmap &pixmap);
    void setAnimateHoverImage(const QPixmap &pixmap);
    void setOverlayImage(const QPixmap &pixmap);
    void setDisabledImage(const QPixmap &pixmap);
    void setScale(double scale);
    // Switches between the animated and the still look; the current frame is kept, not reset.
    void setActive(bool active);

    //! Advances the animation by one frame, as the animation timer does.
    void advanceFrame();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    class ImageButtonPrivate;
    // Owned through the QObject parent, so the destructor has nothing to delete.
    ImageButtonPrivate *d;
};
