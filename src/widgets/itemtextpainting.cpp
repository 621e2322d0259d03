#include "widgets/itemtextpainting.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>

namespace ItemPainting {

namespace {

// Fewer of its first characters than this, and a name no longer reads as itself.
constexpr int readableStart = 3;

} // namespace

Qt::TextElideMode readableElideMode(const QFontMetrics &metrics, const QString &text, Qt::TextElideMode mode,
                                    int width)
{
    if (mode != Qt::ElideMiddle)
        return mode;
    // A narrow cell gives middle elision room for the ellipsis and a letter
    // from each end, or for the ellipsis alone: the start, which names the
    // item, takes all the room instead.
    // Likewise a name of several words whose first word, which names it
    // best, the middle elision would cut.
    const QString middle = metrics.elidedText(text, Qt::ElideMiddle, width);
    const int kept = middle.indexOf(QChar(0x2026));
    if (kept < 0)
        return mode;
    const int firstWord = text.indexOf(QLatin1Char(' '));
    if (kept >= qMin(readableStart, text.size()) && (firstWord <= 0 || kept >= firstWord))
        return mode;
    return Qt::ElideRight;
}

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
    const QFontMetrics metrics(option.font);
    const auto elided = [&](const QString &line) {
        return metrics.elidedText(line, readableElideMode(metrics, line, option.textElideMode, rect.width()),
                                  rect.width());
    };
    if (size.width() > rect.width() || size.height() > rect.height()) {
        // Each line on its own: a long description must not swallow the name above it.
        QStringList lines = option.text.split(QChar::LineSeparator);
        for (QString &line : lines)
            line = elided(line);
        layout.setText(lines.join(QChar::LineSeparator));
        size = layoutText(layout, rect.width());
    }
    if (size.height() > rect.height() && layout.lineCount() > 1) {
        // Placed by its alignment, a text taller than the cell starts above it,
        // over the row before, and its first line (the name) is the one lost:
        // the lines that fit are kept, from the top. Each is a line of the
        // text by now, elided above.
        int shown = 1;
        qreal height = layout.lineAt(0).height();
        while (shown < layout.lineCount() && height + layout.lineAt(shown).height() <= rect.height())
            height += layout.lineAt(shown++).height();
        const QTextLine last = layout.lineAt(shown - 1);
        QString kept = layout.text().left(last.textStart() + last.textLength());
        // A separator left at the end would open an empty line below.
        if (kept.endsWith(QChar::LineSeparator))
            kept.chop(1);
        layout.setText(kept);
        size = layoutText(layout, rect.width());
    }
    const QSize laidOut(rect.width(), int(size.height()));
    QRect placed = QStyle::alignedRect(option.direction, option.displayAlignment, laidOut, rect);
    if (placed.top() < rect.top())
        placed.moveTop(rect.top());
    layout.draw(painter, placed.topLeft());
}

} // namespace ItemPainting
