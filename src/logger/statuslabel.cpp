/*
 * Paints a status line cut to the width it has at that moment; the label's own text stays whole,
 * so a wider bar shows more of it again.
 */
#include "logger/statuslabel.h"

#include <QPainter>
#include <QStyle>

StatusLabel::StatusLabel(QWidget *parent) : QLabel(parent)
{
    // Plain text only: the cut in shownText() counts characters and would go right through markup.
    setTextFormat(Qt::PlainText);
}

QString StatusLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize StatusLabel::minimumSizeHint() const
{
    // Room for a few characters and the ellipsis; the rest is given when free.
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("Sys...")) + margins.left() + margins.right(),
                 QLabel::minimumSizeHint().height());
}

void StatusLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}
