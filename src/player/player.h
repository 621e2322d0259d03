#pragma once

#include "media/aspectratio.h"
#include "media/picture.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>

struct PictureCounts;

//! What shows the pictures of a player: the player widget and its two views.
//! A player holds its view only through this interface. Every operation runs
//! on the GUI thread; the pacing thread reaches a widget only through
//! MediaPlayerWidget::offerPicture, which hands the picture over by an event.
class Player
{
public:
    virtual ~Player();

    //! A still image (a card, a thumbnail, an image asset).
    virtual void setImage(const QImage &image);
    //! A decoded picture; a null picture clears the view.
    virtual void setPicture(const Media::Picture &picture) = 0;
    virtual void reset();
    //! The display aspect ratio forced on the pictures; invalid = each picture's own.
    virtual void setAspectRatio(const Media::AspectRatio &ratio) = 0;
    //! The picture shown, at its display size.
    virtual QImage image() const;
    virtual void setScaleToFit(bool scale);
    //! A point of the view in picture coordinates (0..1 each way); (0, 0) outside.
    virtual QPointF mapToPicture(const QPoint &point) const;
    virtual void setBorderColor(const QColor &color);
    //! Where the view counts the pictures it draws and those it drops undrawn;
    //! null stops the counting.
    virtual void setPictureCounts(PictureCounts *counts);
};
