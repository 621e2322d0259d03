/*
 * Paints the picture column itself and leaves the other columns to QStyledItemDelegate: the
 * picture is fitted to the cell's width first, then to its height if the result is too tall.
 */
#include "archive/zuvjobmodelitemdelegate.h"

#include "archive/zuvjobmodel.h"

#include <QPainter>

ZuvJobModelItemDelegate::ZuvJobModelItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void ZuvJobModelItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    if (index.column() != ZuvJobModel::PictureColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    const QRect cell = option.rect.adjusted(2, 2, -2, -2);
    if (image.isNull() || cell.isEmpty())
        return;
    const double ratio = m_ratio.isValid() ? m_ratio.toDouble() : double(image.width()) / qMax(1, image.height());
    // A 100 x 50 cell with ratio 1.5 first gives 100 x 66; that is taller than the cell, so the
    // size becomes 75 x 50.
    QSize size(cell.width(), int(cell.width() / qMax(0.01, ratio)));
    if (size.height() > cell.height())
        size = QSize(int(cell.height() * ratio), cell.height());
    QRect target(QPoint(0, 0), size);
    target.moveCenter(cell.center());
    painter->drawImage(target, image);
}

void ZuvJobModelItemDelegate::emitCommitData()
{
    if (auto *editor = qobject_cast<QWidget *>(sender()))
        emit commitData(editor);
}
