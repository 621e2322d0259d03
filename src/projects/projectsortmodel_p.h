#pragma once

#include <QSortFilterProxyModel>

//! The project view's order and filter: folders before everything else, then by
//! name in the user's locale; rows shown as the project model's filter decides.
class ProjectSortModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ProjectSortModel(QObject *parent = nullptr);

    void setFilter(const QString &text, bool sequences, bool clips, bool media);
    //! Removes nothing. Rows go through the project model, which deletes their
    //! records on the server; the item view removes the dragged rows through this
    //! model when a drop took them as a move, and no drop needs that: the tree
    //! moves rows dropped on it itself, on the service first, and every other
    //! target (a sequence, another window's tree) files a copy of its own.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
    bool m_sequences = false;
    bool m_clips = false;
    bool m_media = false;
};
