#pragma once

#include <QAbstractListModel>
#include <QStringList>

//! The tape names under which captures were recorded, one row each, sorted.
class TapeModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit TapeModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QStringList tapes() const { return m_tapes; }

public slots:
    //! Reads the names again on a worker, since the database may be slow or
    //! stopped; the list changes when they come. A failed query leaves an empty
    //! list, and only the latest read is shown.
    void refresh();

private:
    QStringList m_tapes;
    quint64 m_readSerial = 0;
};
