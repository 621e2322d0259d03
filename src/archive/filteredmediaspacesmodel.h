#pragma once

#include <QSortFilterProxyModel>

//! The media spaces whose type and name contain the filter's texts
//! ("type:name" or "name"), of the kinds shown (user-mountable, asset groups).
class FilteredMediaSpacesModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setFilter(const QString &text, bool showOnline, bool showAssetGroups);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_type;
    QString m_name;
    bool m_showOnline = true;
    bool m_showAssetGroups = true;
};
