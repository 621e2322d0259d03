#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QPointer>

#include "shortcuts/shortcutssandbox.h"

//! The sandbox's commands as a tree grouped by the parts of their keys; groups
//! appear in the order of their first key, leaves are commands.
class ShortCutTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit ShortCutTreeModel(QObject *parent = nullptr);
    ~ShortCutTreeModel() override;

    void setSandbox(ShortCutsSandbox *sandbox);
    QModelIndex indexOf(const QString &key) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    struct Item;
    void rebuild();
    Item *itemOf(const QModelIndex &index) const;
    QModelIndex indexOfItem(Item *item) const;

    Item *m_root = nullptr;
    QPointer<ShortCutsSandbox> m_sandbox;
};
