#pragma once

#include <QStyledItemDelegate>

//! Draws the media-space rows' texts as rich text after an 18 × 18 icon area.
class MediaSpacesModelItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
