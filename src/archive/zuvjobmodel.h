#pragma once

#include "archive/zuvjob.h"
#include "util/picturefetch.h"

#include <QAbstractTableModel>
#include <QImage>

//! The entries of one restore job as a table: name, in point, picture, out
//! point and restore state. Rows can be removed while the job is editable.
class ZuvJobModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, InColumn, PictureColumn, OutColumn, StateColumn, ColumnCount };

    explicit ZuvJobModel(QObject *parent = nullptr);

    void setJob(const Zuv::ZuvJobPtr &job);
    Zuv::ZuvJobPtr job() const { return m_job; }
    bool isReadOnly() const { return !m_job || m_job->isReadOnly(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

signals:
    void error(const QString &text);

public slots:
    void onEntryAdded(const Zuv::ZuvJobEntry &entry, int pos);
    void onEntryRemoved(const Zuv::ZuvJobEntry &entry, int pos);

private slots:
    void onEntryChanged(const Zuv::ZuvJobEntry &entry);
    void onValidChanged(bool valid);

private:
    void reset();
    QVariant thumbnail(const Zuv::ZuvJobEntry &entry) const;
    void thumbnailArrived(quint64 key, const QImage &image);

    Zuv::ZuvJobPtr m_job;
    //! Set while the model removes rows itself, so the job's echo resets nothing.
    bool m_removing = false;
    //! The pictures of the job's entries by asset, failures too: a repaint never
    //! asks the service again; a new job starts an empty cache.
    Util::PictureFetches *m_thumbnails;
};
