/*
 * Draws a picture tinted with a colour, keeping each tint so that repainting does not compute it
 * again.
 */
#include "widgets/colorpainter.h"

#include "util/utilities.h"

#include <QPainter>

ColorPainter::ColorPainter(const QPixmap &pixmap, const QColor &color)
    : m_pixmap(pixmap)
    , m_color(color)
{
}

QPixmap ColorPainter::tinted(const QColor &color)
{
    if (!color.isValid() || m_pixmap.isNull())
        return m_pixmap;
    auto it = m_cache.find(color.rgb());
    if (it == m_cache.end())
        it = m_cache.insert(color.rgb(), Util::tintPixmap(m_pixmap, color, 1.0));
    return it.value();
}

void ColorPainter::paint(QPainter *painter, const QRect &rect, const QColor &color)
{
    const QColor c = color.isValid() ? color : m_color;
    const QPixmap p = tinted(c);
    // Without a picture the whole cell is filled.
    if (p.isNull()) {
        painter->fillRect(rect, c);
        return;
    }
    // Centres the picture: 16 wide in a 40 wide cell starts at 20 - 8 = 12.
    painter->drawPixmap(rect.x() + rect.width() / 2 - p.width() / 2, rect.y() + rect.height() / 2 - p.height() / 2, p);
}

void ColorPainter::setPixmap(const QPixmap &pixmap)
{
    // An equal key means the same picture, so its tints stay valid.
    if (pixmap.cacheKey() == m_pixmap.cacheKey())
        return;
    m_cache.clear();
    m_pixmap = pixmap;
}
