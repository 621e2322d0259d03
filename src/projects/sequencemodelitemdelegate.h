#pragma once

#include "widgets/modelitemdelegate.h"

//! Paints the sequence table: the thumbnail column as a picture of the
//! delegate's aspect ratio filling the cell's width, the other columns as text.
class SequenceModelItemDelegate : public Kelm::ModelItemDelegate
{
    Q_OBJECT

public:
    //! Space left and right of a thumbnail, together.
    static constexpr int ThumbnailMargin = 16;

    explicit SequenceModelItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

public slots:
    void emitCommitData();
};
