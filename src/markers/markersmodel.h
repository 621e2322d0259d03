#pragma once

#include "markers/markerlistentry.h"
#include "widgets/customui/customcolumn.h"

#include <QAbstractTableModel>
#include <QExplicitlySharedDataPointer>
#include <QUrl>

namespace Kelm {
class Sequence;
class OldCaptureMarker;
} // namespace Kelm

namespace Markers {

class SequenceMarkers;

//! The table behind the markers panel: one row per marker of the shown
//! sequence, the number, time, colour and comment, then one column per marker
//! field of the current template. Rows follow the sequence markers' own
//! announcements and the marker register's news of other clients.
class MarkersModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NumberColumn = 0, TimeColumn = 1, ColourColumn = 2, CommentColumn = 3, FirstCustomColumn = 4 };

    explicit MarkersModel(QObject *parent = nullptr);
    ~MarkersModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    int addEntry(const MarkerListEntry &entry, int id);
    bool removeEntry(int id);
    MarkerListEntry entry(const QModelIndex &index) const;
    QModelIndex indexForId(int id, int column) const;
    QModelIndex indexForDatabaseId(int databaseId, int column) const;
    QModelIndex indexForTime(const Media::Timecode &time) const;
    bool isReadOnly() const;
    CustomColumn customData(const QModelIndex &index) const;
    bool isBooleanColumn(const QModelIndex &index) const;
    QList<Kelm::OldCaptureMarker> captureMarkers() const;
    SequenceMarkers *sequenceMarkers() const;
    //! The files a drop on the table hands on for import: the data's URLs, none
    //! when it carries log entries or a mark, or no URL at all.
    static QList<QUrl> droppedFiles(const QMimeData *data);
    //! Takes the current template's marker fields as custom columns (a model
    //! reset); the markers, their local ids and unsent changes stay, so undo
    //! steps made before still reach them.
    void refreshColumns();

public slots:
    void setSequence(const QExplicitlySharedDataPointer<Kelm::Sequence> &sequence);

signals:
    void filesDropped(QList<QUrl> files);
    //! See SequenceMarkers::changeRefused.
    void changeRefused();

public:
    class MarkersModelPrivate;

private:
    MarkersModelPrivate *d;
};

} // namespace Markers
