#include "widgets/itemtextpainting.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>

namespace ItemPainting {

QSizeF layoutText(QTextLayout &layout, int width)
{
    qreal height = 0;
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSizeF(widest, height);
}

void paintText(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect)
{
    QTextOption textOption;
    textOption.setWrapMode(option.features & QStyleOptionViewItem::WrapText ? QTextOption::WordWrap
                                                                            : QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));

    QTextLayout layout(option.text, option.font);
    layout.setTextOption(textOption);
    QSizeF size = layoutText(layout, rect.width());
    if (size.width() > rect.width() || size.height() > rect.height()) {
        // Each line on its own: a long description must not swallow the name above it.
        const QFontMetrics metrics(option.font);
        QStringList lines = option.text.split(QChar::LineSeparator);
        for (QString &line : lines)
            line = metrics.elidedText(line, option.textElideMode, rect.width());
        layout.setText(lines.join(QChar::LineSeparator));
        size = layoutText(layout, rect.width());
    }
    const QSize laidOut(rect.width(), int(size.height()));
    const QRect placed = QStyle::alignedRect(option.direction, option.displayAlignment, laidOut, rect);
    layout.draw(painter, placed.topLeft());
}

} // namespace ItemPainting
