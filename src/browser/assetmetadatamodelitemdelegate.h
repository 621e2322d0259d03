#pragma once

#include <QStyledItemDelegate>

//! The editors of the asset metadata tables: one line for the clip texts, a
//! few lines for the comment. An edit is committed when the editor finishes.
class AssetMetaDataModelItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

public slots:
    void emitCommitData();
    void emitCommitDataAndClose();
};
