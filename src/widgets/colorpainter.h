#pragma once

#include <QColor>
#include <QHash>
#include <QPixmap>

class QPainter;

//! Draws one colour cell: its picture tinted with the colour, or a plain fill.
class ColorPainter
{
public:
    ColorPainter(const QPixmap &pixmap = QPixmap(), const QColor &color = QColor());

    QPixmap tinted(const QColor &color);
    void paint(QPainter *painter, const QRect &rect, const QColor &color);
    void setPixmap(const QPixmap &pixmap);
    QPixmap pixmap() const { return m_pixmap; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color) { m_color = color; }
    int cachedTints() const { return m_cache.size(); }

private:
    QPixmap m_pixmap;
    QColor m_color;
    QHash<QRgb, QPixmap> m_cache;
};
