#pragma once

#include <QStyledItemDelegate>

//! Edits a predefined marker's colour, comment and shortcut; a shortcut is taken
//! only when no other command holds it.
class PredefMarksModelItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit PredefMarksModelItemDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
