/*
 * Draws the thumbnail column in two steps, first the style's item without its icon, then the
 * model's decoration image scaled into the cell, and leaves the other columns to the base
 * delegate. The size hint of that column is minimal, so the picture fits the cell it gets and
 * never demands one.
 */
#include "projects/sequencemodelitemdelegate.h"

#include "projects/sequencemodel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

SequenceModelItemDelegate::SequenceModelItemDelegate(QObject *parent) : Kelm::ModelItemDelegate(parent) {}

void SequenceModelItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    if (index.column() != SequenceModel::ThumbnailColumn) {
        Kelm::ModelItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // initStyleOption() has turned the model's decoration into an icon; left in, the style would
    // draw it beneath the scaled picture.
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QImage image = qvariant_cast<QImage>(index.data(Qt::DecorationRole));
    const int width = option.rect.width() - ThumbnailMargin;
    if (image.isNull() || width <= 0)
        return;
    // At a ratio of 2.0 a cell 176 wide leaves 160 for the picture, so it is 80 high; in a row of
    // 100 it starts 10 below the top.
    const int height = qMin(option.rect.height(), int(width / aspectRatio().toDouble()));
    if (height <= 0)
        return;
    const QRect target(option.rect.left() + ThumbnailMargin / 2, option.rect.top() + (option.rect.height() - height) / 2,
                       width, height);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
    painter->restore();
}

QSize SequenceModelItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != SequenceModel::ThumbnailColumn)
        return Kelm::ModelItemDelegate::sizeHint(option, index);
    // The row height follows the column's width, not the other way round.
    return QSize(ThumbnailMargin, 0);
}

void SequenceModelItemDelegate::emitCommitData()
{
    // Works only as a connected slot: the editor is taken from sender(), which is null on a direct
    // call.
    emit commitData(qobject_cast<QWidget *>(sender()));
}
