/*
 * Adapts the styled delegate to tiles whose check state, kept in the model, is switched by
 * clicking anywhere on them.
 */
#pragma once

#include <QStyledItemDelegate>

//! Paints an icon-panel tile (picture over a rounded name plate) and toggles it.
class IconPanelItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit IconPanelItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // Returns true when the event was used up; a toggle the model refuses in setData() counts as
    // unused.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
