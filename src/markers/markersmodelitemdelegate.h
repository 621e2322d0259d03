#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

namespace Markers {

//! Draws the markers table's colour column as a marker handle and edits time,
//! colour and comment; an edit becomes one undo step that gives the new value
//! to every selected marker.
class MarkersModelItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit MarkersModelItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    //! The marker handle that colour cells and colour editors tint.
    static const QPixmap &handle();
};

} // namespace Markers
