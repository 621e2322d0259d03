#pragma once

#include <QAbstractTableModel>
#include <QPair>
#include <QStringList>

using Subject = QPair<QString, QString>;
using SubjectList = QList<Subject>;

//! The rows (subject, description) of the subject table, always ending in one
//! empty row for typing a new subject; rows move by dragging.
class SubjectModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit SubjectModel(QObject *parent = nullptr);

    void setSubject(const SubjectList &subjects);
    SubjectList rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

    //! Moves row \a from to just below row \a to (-1: first).
    bool moveRow(int from, int to);

signals:
    void itemMoved(const QModelIndex &newIndex);

private:
    void appendEmptyRow();

    SubjectList m_rows;
    QStringList m_headers;
};
