/*
 * Paints asset thumbnails and their decorations with free functions whose only lasting state is
 * function-local caches of loaded or tinted pixmaps and one grey image. Pictures pass through
 * drawPixmapFitted, which decides whether and how to scale and then centres them. paintThumbnail
 * works out the picture's rectangle in a cell and hands it to drawStatusIcons, which layers frame,
 * badge, handles and marker before drawStatusColumn adds the icons to the right.
 * decoratedThumbnail takes the same path into a new pixmap instead of a view's painter.
 */
#include "widgets/itempainting.h"

#include "util/filetype.h"
#include "util/thumbnailcache.h"
#include "util/utilities.h"
#include "widgets/widgetresources.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <cmath>

namespace ItemPainting {

namespace {

// Holds the full-size pixmap and makes the wanted size and mode anew on each request. Nothing made
// is stored, so a picture larger than its place is scaled again at every paint.
class UncachedPixmapEngine : public QIconEngine
{
public:
    explicit UncachedPixmapEngine(const QPixmap &pixmap) : m_pixmap(pixmap) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The size is asked for in device pixels and drawn into the logical rectangle: at a ratio
        // of 2, a 16x16 rectangle asks for up to 32x32 pixels and stays sharp.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : qreal(1);
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    // Only ever shrinks: 177x100 asked for at 33x21 gives 33x18, while a pixmap that already fits
    // keeps its own size.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        QSize actual = m_pixmap.size();
        if (!actual.isNull() && (actual.width() > size.width() || actual.height() > size.height()))
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        if (m_pixmap.isNull())
            return m_pixmap;
        const QSize actual = actualSize(size, mode, state);
        // The aspect ratio was settled by actualSize, so the scaling can fill that size exactly.
        QPixmap shown = actual == m_pixmap.size()
                            ? m_pixmap
                            : m_pixmap.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // A style exists only under a QApplication. With a plainer application object the pixmap
        // is returned without the mode's look.
        if (mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            shown = QApplication::style()->generatedIconPixmap(mode, shown, &option);
        }
        return shown;
    }

    // The caller owns the copy. The pixmap data is implicitly shared, so cloning copies no pixels.
    QIconEngine *clone() const override { return new UncachedPixmapEngine(m_pixmap); }

private:
    QPixmap m_pixmap;
};

const QPixmap &resourcePixmap(const char *name)
{
    // One loaded copy per resource for the whole run.
    static QHash<QByteArray, QPixmap> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        // Runs before the first load of a name. A path that fails to load is cached too, as a null
        // pixmap, and is not tried again.
        Kelm::initWidgetResources();
        it = cache.insert(name, QPixmap(QString::fromLatin1(name)));
    }
    return it.value();
}

QPen framePen()
{
    return QPen(QBrush(QColor(135, 135, 135)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// The result is 33x21 whatever comes in. A null pixmap gives a fully transparent one, because
// drawPixmapFitted then draws nothing.
QPixmap fitted(const QPixmap &pixmap)
{
    QPixmap out(ThumbnailWidth, ThumbnailHeight);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    drawPixmapFitted(&painter, out.rect(), pixmap, false);
    return out;
}

} // namespace

QImage blankThumbnail()
{
    QImage image(177, 100, QImage::Format_ARGB32);
    image.fill(Qt::black);
    return image;
}

QImage pendingThumbnail()
{
    // Built on the first call and then shared. A caller that changes its copy detaches from this
    // one.
    static const QImage image = [] {
        QImage grey(177, 100, QImage::Format_ARGB32);
        grey.fill(QColor(88, 92, 96));
        return grey;
    }();
    return image;
}

QPixmap fitToThumbnailSize(const QPixmap &pixmap)
{
    return fitted(pixmap);
}

QPixmap fitToThumbnailSize(const QImage &image)
{
    return fitted(QPixmap::fromImage(image));
}

// A null type skips the cache lookup and yields the transparent 33x21 pixmap.
QPixmap entryThumbnail(const Util::FileType &type)
{
    QPixmap pixmap;
    if (!type.isNull())
        pixmap = QPixmap::fromImage(Util::ThumbnailCache::instance().thumbnail(type.name(), 21));
    return fitted(pixmap);
}

// Centres the pixmap in the target. Without alwaysScale, a picture smaller than the target in both
// directions keeps its size; one that reaches it in either direction is scaled.
void drawPixmapFitted(QPainter *painter, const QRect &target, const QPixmap &pixmap, bool alwaysScale)
{
    if (!painter || pixmap.isNull())
        return;
    QPixmap picture = pixmap;
    const QSize size = pixmap.size();
    if (alwaysScale || size.width() >= target.width() || size.height() >= target.height()) {
        // Landscape pictures up to 2:1 are stretched to fill the target, the others keep their
        // shape. For a 33x21 target, 177x100 becomes 33x21 (177 is at most 200), while 100x100
        // becomes 21x21 with empty space at its sides.
        const bool wideButNotTooWide = size.width() > size.height() && size.width() <= 2 * size.height();
        const Qt::TransformationMode mode = target.height() > 32 ? Qt::SmoothTransformation : Qt::FastTransformation;
        picture = pixmap.scaled(target.size(), wideButNotTooWide ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio, mode);
    }
    QRect placed(QPoint(0, 0), picture.size());
    placed.moveCenter(target.center());
    painter->drawPixmap(placed.topLeft(), picture);
}

// A null pixmap gives a null QIcon, so isNull() still tells callers that there is no picture.
// Otherwise the QIcon owns the engine.
QIcon uncachedIcon(const QPixmap &pixmap)
{
    return pixmap.isNull() ? QIcon() : QIcon(new UncachedPixmapEngine(pixmap));
}

// Widens the pixmap by the status column, so 33x21 becomes 49x21. A negative status draws no icons
// but leaves that column in place, transparent.
QPixmap decoratedThumbnail(const QPixmap &pixmap, int status, const QColor &markerColor, bool showHandles,
                           bool isSequence, int lockState)
{
    QPixmap out(pixmap.width() + StatusColumnWidth, pixmap.height());
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.drawPixmap(0, 0, pixmap);
    drawStatusIcons(&painter, QPoint(0, 0), pixmap.size(), status, markerColor, showHandles, isSequence, lockState);
    return out;
}

void paintThumbnail(QPainter *painter, const QRect &cell, Media::AspectRatio &aspect, QPixmap pixmap,
                    const QString &thumbnailPath, int status, const QColor &markerColor, bool showHandles,
                    bool isSequence, int lockState)
{
    // A negative status means no decorations at all: the picture gets the full cell width and
    // drawStatusIcons is not called.
    const int statusWidth = status < 0 ? 0 : StatusColumnWidth;
    QSize box(cell.width() - statusWidth, cell.height());
    // Written back through the reference, so the caller's aspect changes too.
    if (!aspect.isValid())
        aspect = Media::AspectRatio(pixmap.width(), pixmap.height(), Media::AspectRatio::DisplayAspectRatio);
    // Fits by height first, then by width. In a 100x50 box a ratio of 1.77 gives 88x50; in a 50x50
    // box 88 is too wide, so it becomes 50x28. A ratio of exactly 1 leaves the box whole, and
    // drawPixmapFitted keeps a square picture square inside it.
    if (aspect.isValid() && aspect.toDouble() != 1.0) {
        const double ratio = aspect.toDouble();
        const int width = int(ratio * box.height());
        if (width <= box.width())
            box.setWidth(width);
        else
            box.setHeight(int(box.width() / ratio));
    }
    // Centred in the part of the cell left of the status column, so that the icons drawn at the
    // picture's right edge still have their 16 pixels.
    const QRect thumb(cell.x() + (cell.width() - statusWidth) / 2 - box.width() / 2,
                      cell.y() + cell.height() / 2 - box.height() / 2, box.width(), box.height());
    bool fromCache = false;
    // The cache is asked only when the caller brought no pixmap, with the shorter side of the
    // rectangle as the size.
    if (pixmap.isNull() && !thumbnailPath.isEmpty()) {
        const QImage image =
            Util::ThumbnailCache::instance().thumbnail(thumbnailPath, qMin(thumb.width(), thumb.height()));
        if (!image.isNull()) {
            pixmap = QPixmap::fromImage(image);
            fromCache = true;
        }
    }
    // A cached image smaller than the rectangle is shown at its own size; a pixmap from the caller
    // is scaled up to it as well.
    if (!pixmap.isNull())
        drawPixmapFitted(painter, thumb, pixmap, !fromCache);
    if (status >= 0)
        drawStatusIcons(painter, thumb.topLeft(), thumb.size(), status, markerColor, showHandles, isSequence,
                        lockState);
}

// Later steps paint over earlier ones, so the order matters: the red frame of drawStatusColumn
// must come after the grey one, which covers the same pixels.
void drawStatusIcons(QPainter *painter, const QPoint &topLeft, const QSize &size, int status,
                     const QColor &markerColor, bool showHandles, bool isSequence, int lockState)
{
    if (!painter)
        return;
    const int x = topLeft.x();
    const int y = topLeft.y();
    const int w = size.width();
    const int h = size.height();
    drawFrame(painter, topLeft, size, framePen());
    if (isSequence) {
        const bool small = w < 41;
        static const char *const large[] = {":/padlock/yellow", ":/padlock/red", ":/padlock/green"};
        static const char *const smallLocks[] = {":/padlock/yellow_small", ":/padlock/red_small",
                                                 ":/padlock/green_small"};
        // 1 picks the red padlock, 2 the green; other values fall back to yellow, which also keeps
        // the index inside the arrays.
        const int lock = lockState == 1 || lockState == 2 ? lockState : 0;
        Kelm::initWidgetResources();
        // The badge is read anew each time: it is drawn rarely and may be themed.
        const QPixmap badge(small ? QStringLiteral(":/sequences/sequence_small") : QStringLiteral(":/sequences/sequence"));
        const QPixmap &padlock = resourcePixmap(small ? smallLocks[lock] : large[lock]);
        const int inset = small ? 1 : 4;
        painter->drawPixmap(x + inset, y + inset, badge);
        painter->drawPixmap(x + w - inset - padlock.width(), y + h - inset - padlock.height(), padlock);
    }
    if (showHandles)
        drawHandles(painter, topLeft, size, 1.0);
    if (markerColor.isValid()) {
        const QPixmap &handle = tintedPixmap(resourcePixmap(":/style/marker-handle"), markerColor);
        // Centred horizontally, with its lower edge 2 pixels above the bottom. QPointF keeps the
        // half pixel when the widths differ by an odd number.
        painter->drawPixmap(QPointF(x + (w - handle.width()) / 2.0, y + h - 2 - handle.height()), handle);
    }
    drawStatusColumn(painter, topLeft, size, status);
}

// Stacks the icons downwards from the picture's top right corner, outside its width. The caller
// must leave StatusColumnWidth free there.
void drawStatusColumn(QPainter *painter, const QPoint &topLeft, const QSize &size, int status)
{
    if (!painter || status < 0)
        return;
    // Three steps of 15 need 45 pixels, so lower pictures take the small icons at steps of 8.
    const bool small = size.height() < 45;
    const int step = small ? 8 : 15;
    auto icon = [small](const char *normal, const char *small8) -> const QPixmap & {
        return resourcePixmap(small ? small8 : normal);
    };
    if (status & RedFrame) {
        painter->save();
        painter->setPen(QPen(Qt::red, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(topLeft, QSize(size.width() - 1, size.height() - 1)));
        painter->restore();
    }
    const int x = topLeft.x() + size.width();
    int y = topLeft.y();
    // This icon is optional and leaves no gap: without either flag the other two move up one step.
    // A status of 130 (HasSubClips and Archived) draws the unlit sub-clip icon, then offline_on,
    // then archived_on.
    if (status & (HasSubClips | SubClipsLit)) {
        const bool lit = status & SubClipsLit;
        painter->drawPixmap(x, y, lit ? icon(":/icons/status/subclip_on", ":/icons/status/subclip_on_8")
                                      : icon(":/icons/status/subclip", ":/icons/status/subclip_8"));
        y += step;
    }
    // Either flag is enough for the plain icon; the "_on" form shows only when both are missing.
    const bool reachable = status & (Online | Local);
    painter->drawPixmap(x, y, reachable ? icon(":/icons/status/offline", ":/icons/status/offline_8")
                                        : icon(":/icons/status/offline_on", ":/icons/status/offline_on_8"));
    y += step;
    painter->drawPixmap(x, y, (status & Archived) ? icon(":/icons/status/archived_on", ":/icons/status/archived_on_8")
                                                  : icon(":/icons/status/archived", ":/icons/status/archived_8"));
}

namespace {

void drawHandlePair(QPainter *painter, const QRect &area, double scale)
{
    // Copies, because the cached pixmaps must keep their own size for other callers.
    QPixmap in = resourcePixmap(":/style/in-handle");
    QPixmap out = resourcePixmap(":/style/out-handle");
    if (scale != 1.0) {
        in = in.scaled(scaledSize(in.size(), 2.0), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        out = out.scaled(scaledSize(out.size(), 2.0), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const int h = in.height();
    painter->drawPixmap(area.x() + 2, area.y() + area.height() - 2 - h, in);
    painter->drawPixmap(area.x() + area.width() - 2 - out.width(), area.y() + area.height() - 2 - h, out);
}

} // namespace

void drawHandles(QPainter *painter, const QPoint &topLeft, const QSize &size, double scale)
{
    if (!painter || size.isNull())
        return;
    drawHandlePair(painter, QRect(topLeft, size), scale);
}

// Draws into the caller's pixmap itself. A null one is left alone, since a QPainter cannot begin
// on it.
void handlePixmaps(QPixmap &pixmap, double scale)
{
    if (pixmap.isNull())
        return;
    QPainter painter(&pixmap);
    drawHandlePair(&painter, pixmap.rect(), scale);
}

void drawFrame(QPainter *painter, const QPoint &topLeft, const QSize &size, const QPen &pen)
{
    if (!painter)
        return;
    painter->save();
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond its rectangle's width and height. Taking 1 off
    // keeps it inside: a 33x21 picture is framed on columns 0 to 32 and rows 0 to 20.
    painter->drawRect(QRect(topLeft, QSize(size.width() - 1, size.height() - 1)));
    painter->restore();
}

const QPixmap &tintedPixmap(const QPixmap &pixmap, const QColor &color)
{
    // Returns the caller's own pixmap by reference, so that pixmap must outlive the use of the
    // result.
    if (!color.isValid())
        return pixmap;
    static QHash<QRgb, QPixmap> cache;
    auto it = cache.find(color.rgb());
    if (it == cache.end())
        it = cache.insert(color.rgb(), Util::tintPixmap(pixmap, color, 1.0));
    return it.value();
}

// Rounds to the nearest pixel, halves away from zero: 33x21 by 0.5 gives 17x11, where truncation
// would give 16x10.
QSize scaledSize(const QSize &size, double factor)
{
    return QSize(int(std::lround(size.width() * factor)), int(std::lround(size.height() * factor)));
}

} // namespace ItemPainting
