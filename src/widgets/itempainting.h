#pragma once

#include "media/aspectratio.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPen>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;

namespace Util {
class FileType;
}

//! Stateless painting of asset thumbnails with their status decorations: the
//! status icon column, frame, sequence badge and lock, in/out and marker handles.
namespace ItemPainting {

enum StatusFlag {
    Online = 1,
    Archived = 2,
    Local = 4,
    RedFrame = 32,
    HasSubClips = 128,
    SubClipsLit = 256,
};

constexpr int ThumbnailWidth = 33;
constexpr int ThumbnailHeight = 21;
constexpr int StatusColumnWidth = 16;

QImage blankThumbnail();
//! What shows while a thumbnail is still on its way to the server: a plain
//! grey field, which reads as "not yet" where black would pass for the picture.
QImage pendingThumbnail();
QPixmap fitToThumbnailSize(const QPixmap &pixmap);
QPixmap fitToThumbnailSize(const QImage &image);
QPixmap entryThumbnail(const Util::FileType &type);
void drawPixmapFitted(QPainter *painter, const QRect &target, const QPixmap &pixmap, bool alwaysScale);
//! An icon of \a pixmap that draws as QIcon(pixmap) does (scaled down to fit,
//! the style's form of it for the disabled, active and selected modes) but
//! keeps nothing in the process's pixmap cache. Qt's own icon engine files
//! every pixmap it draws there under the pixmap's key, so a view whose rows
//! bring new pictures (a list shown anew after each search) keeps the pictures
//! of rows long gone alive until that cache is full.
QIcon uncachedIcon(const QPixmap &pixmap);
QPixmap decoratedThumbnail(const QPixmap &pixmap, int status, const QColor &markerColor, bool showHandles,
                           bool isSequence, int lockState);
//! Paints a thumbnail cell. An invalid \a aspect is replaced by the pixmap's own ratio.
void paintThumbnail(QPainter *painter, const QRect &cell, Media::AspectRatio &aspect, QPixmap pixmap,
                    const QString &thumbnailPath, int status, const QColor &markerColor, bool showHandles,
                    bool isSequence, int lockState);
void drawStatusIcons(QPainter *painter, const QPoint &topLeft, const QSize &size, int status,
                     const QColor &markerColor, bool showHandles, bool isSequence, int lockState);
void drawStatusColumn(QPainter *painter, const QPoint &topLeft, const QSize &size, int status);
void drawHandles(QPainter *painter, const QPoint &topLeft, const QSize &size, double scale);
void handlePixmaps(QPixmap &pixmap, double scale);
void drawFrame(QPainter *painter, const QPoint &topLeft, const QSize &size, const QPen &pen);
const QPixmap &tintedPixmap(const QPixmap &pixmap, const QColor &color);
QSize scaledSize(const QSize &size, double factor);

} // namespace ItemPainting
