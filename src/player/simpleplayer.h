/*
 * Declares a widget that keeps both the picture as given and the version scaled for its present
 * size. Setters and resizes renew the scaled one from the source, and painting reads only that.
 */
#pragma once

#include "player/picturecounts.h"
#include "player/player.h"

#include <QWidget>

//! The painter view: the picture as a QImage, at its display aspect ratio,
//! centred, with a one-pixel frame in the border colour.
class SimplePlayer : public QWidget, public Player
{
    Q_OBJECT

public:
    explicit SimplePlayer(QWidget *parent = nullptr);
    ~SimplePlayer() override;

    void setImage(const QImage &image) override;
    void setPicture(const Media::Picture &picture) override;
    void setAspectRatio(const Media::AspectRatio &ratio) override;
    QImage image() const override;
    void setScaleToFit(bool scale) override;
    QPointF mapToPicture(const QPoint &point) const override;
    void setBorderColor(const QColor &color) override;
    void setPictureCounts(PictureCounts *counts) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Replaces source, ratio and mode together, rebuilds m_shown and asks for a repaint; a null
    // image clears the view.
    void takeSource(const QImage &image, const Media::AspectRatio &own, Qt::TransformationMode mode);

    Media::AspectRatio m_aspectRatio;
    bool m_scaleToFit = false;
    QImage m_source;
    Media::AspectRatio m_sourceRatio;
    Qt::TransformationMode m_mode = Qt::FastTransformation;
    QImage m_shown;
    // Invalid until set, and then no frame is drawn.
    QColor m_borderColor;
    PendingPicture m_pending;
};
