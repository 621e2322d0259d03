#pragma once

#include "archive/zuvjob.h"

#include <QAbstractTableModel>

//! The entries of one restore job as a table: name, in, out and restore state.
class ZuvJobModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, InColumn, OutColumn, StateColumn, ColumnCount };

    explicit ZuvJobModel(QObject *parent = nullptr);

    void setJob(const Zuv::ZuvJobPtr &job);
    Zuv::ZuvJobPtr job() const { return m_job; }
    bool isReadOnly() const { return !m_job || m_job->isReadOnly(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void error(const QString &text);

public slots:
    void onEntryAdded(const Zuv::ZuvJobEntry &entry, int pos);
    void onEntryChanged(const Zuv::ZuvJobEntry &entry);

private:
    Zuv::ZuvJobPtr m_job;
};
