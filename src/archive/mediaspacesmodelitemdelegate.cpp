/*
 * Paints an item in two layers: the style draws the row without text or icon, then the icon and
 * the text, laid out as HTML, are painted on top. Alignment and colour come from the model's
 * roles.
 */
#include "archive/mediaspacesmodelitemdelegate.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

void MediaSpacesModelItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString html = opt.text;
    // Text and icon are emptied so that the style draws the background and selection without them.
    opt.text.clear();
    opt.icon = QIcon();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    QRect textRect = opt.rect;
    const QVariant decoration = index.data(Qt::DecorationRole);
    QPixmap pixmap = decoration.value<QPixmap>();
    // A model may supply a pixmap or an icon; an icon is rendered at 18 × 18.
    if (pixmap.isNull() && decoration.canConvert<QIcon>())
        pixmap = decoration.value<QIcon>().pixmap(18, 18);
    if (!pixmap.isNull()) {
        const QRect iconRect(opt.rect.left(), opt.rect.top() + (opt.rect.height() - 18) / 2, 18, 18);
        // A lower pixmap is centred, 8 pixels high giving an offset of 5; a taller one starts at
        // the top.
        painter->drawPixmap(iconRect.topLeft() + QPoint(0, (18 - qMin(18, pixmap.height())) / 2), pixmap);
        // QRect::right() is left + width - 1, so the text begins 21 pixels from the row's left
        // edge.
        textRect.setLeft(iconRect.right() + 4);
    }
    QTextDocument document;
    document.setDocumentMargin(1);
    document.setDefaultFont(opt.font);
    document.setHtml(html);
    // Without an alignment from the model this is 0, which means left below.
    const Qt::Alignment alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    QAbstractTextDocumentLayout::PaintContext context;
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (opt.state & QStyle::State_Selected)
        context.palette.setColor(QPalette::Text, Qt::white);
    else if (foreground.canConvert<QColor>() && foreground.value<QColor>().isValid())
        context.palette.setColor(QPalette::Text, foreground.value<QColor>());
    else
        context.palette.setColor(QPalette::Text, opt.palette.color(QPalette::Text));
    painter->save();
    const qreal width = document.idealWidth();
    const int x = (alignment & Qt::AlignRight) ? textRect.right() - int(width) : textRect.left();
    painter->translate(x, textRect.top() + (textRect.height() - document.size().height()) / 2);
    // Set after the translation, so the rectangle is in the document's coordinates.
    painter->setClipRect(QRect(0, 0, textRect.width(), textRect.height()));
    document.documentLayout()->draw(painter, context);
    painter->restore();
}
