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

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
    bool m_sequences = false;
    bool m_clips = false;
    bool m_media = false;
};
