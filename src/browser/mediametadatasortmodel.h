#pragma once

#include <QSortFilterProxyModel>

class MediaMetaDataModel;

//! The proxy between a media model and its view: hides virtual subclips when the
//! store asks for that and orders rows by what each column holds (sizes as
//! numbers, resolutions by area, dates as dates, rates as fractions, names by the
//! locale's collation). Rows of one name order by a key, so that every column's
//! order is a strict weak order, which the sort relies on: a plain asset first,
//! then its log entries and markers by their place in the clip.
class MediaMetaDataSortModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit MediaMetaDataSortModel(QObject *parent = nullptr);

    //! The order asked for is kept: Qt's proxy drops its sort column when the
    //! source gains or loses columns while it has no rows (the template's
    //! columns arrive before the first entry), and the rows that follow would
    //! stay in the store's order under the header's arrow.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void setSourceModel(QAbstractItemModel *model) override;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    void keepSort();
    bool nameLessThan(const MediaMetaDataModel &model, const QModelIndex &left, const QModelIndex &right) const;
    //! Smaller flags first; equal flags by name.
    bool statusLessThan(const MediaMetaDataModel &model, const QModelIndex &left, const QModelIndex &right) const;
    bool captureLessThan(const MediaMetaDataModel &model, int column, const QModelIndex &left,
                         const QModelIndex &right) const;

    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
