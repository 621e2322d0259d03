#pragma once

// Before the live assets: the record field number Kelm::CustomField of the
// database headers hides the custom-field class of that name once declared, so
// the headers that name the class come first.
#include "widgets/customui/customfield.h"
#include "widgets/customui/customui.h"
#include "widgets/customui/customuiwidget.h"

#include "assets/sequence.h"
#include "logging/loglistentry.h"
#include "widgets/customui/customcolumn.h"

#include <QAbstractTableModel>

#include <functional>

class PreviewInterface;

namespace Logging {

class LogDataProviderInterface;
class LogDefaultValueProviderInterface;
class LoggingModelPrivate;

//! The rows of the current logging target in twelve fixed columns and one per log
//! field of the current template. Edits only mark the rows' records; a write pass
//! every two seconds stores them through the data provider, and the changes other
//! clients announce are merged into the rows. Every provider call (the load of a
//! target, the passes, the reads of announced changes) runs on the model's own
//! request thread in the order it was asked for; the GUI thread never waits for
//! the server, and the table stays editable while the server is away.
class LoggingModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NumberColumn = 0, IdColumn, ThumbColumn, ColorColumn, NameColumn, InColumn, OutColumn,
                  MarkColumn, CommentColumn, RatingColumn, UserColumn, EventColumn, FixedColumnCount };
    enum Role { LocalIdRole = Qt::UserRole + 1, SortIndexRole = Qt::UserRole + 2, RatingColorRole = Qt::UserRole + 3,
                RatingRole = Qt::UserRole + 4, StatusRole = Qt::UserRole + 12 };
    using FieldSource = std::function<QList<Kelm::CustomMetaDataFieldData>()>;

    explicit LoggingModel(QObject *parent = nullptr);
    ~LoggingModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;

    //! Adds a row for the last logging target's captures built from the entry's
    //! values (keeping \a id when it is not negative); its id, -1 when refused.
    int insertEntry(const LogListEntry &entry, int id);
    //! Removes the row and queues the deletion of what the server holds of it.
    bool removeEntry(int id);
    LogListEntry *entryAt(const QModelIndex &index) const;
    LogListEntry *entryById(int id) const;
    QModelIndex indexOfEntry(int id, int column = 0) const;
    QModelIndex indexOfDbEntry(int dbId, int column = 0) const;
    QModelIndex indexOfTimes(const Media::Timecode &in, const Media::Timecode &out) const;
    QList<Kelm::LogEntryData> records(int captureId) const;
    int columnOfField(const QString &key) const;
    CustomColumn customField(int column) const;
    bool isCheckColumn(const QModelIndex &index) const;
    bool hasRange(int row) const;
    void refreshEntry(int id);

    void setDataProvider(LogDataProviderInterface *provider);
    LogDataProviderInterface *dataProvider() const;
    void setDefaultValueProvider(LogDefaultValueProviderInterface *provider);
    Kelm::SequencePtrList sequences() const;
    PreviewInterface *previewInterface() const;
    //! The colour and comment new entries take when they bring none: those of
    //! new markers, which the markers' own setters hand on. One pair for the
    //! whole program (GUI thread only).
    static void setNewEntryDefaults(const QColor &colour, const QString &comment);
    static QColor newEntryColour();
    static QString newEntryComment();
    //! Where the log fields of the current template come from (the template
    //! registry unless set); read on construction and on every change of target.
    void setFieldSource(FieldSource source);
    //! The field source of models made from now on (the template registry when unset).
    static void setDefaultFieldSource(FieldSource source);
    //! Connects the announcements of other clients' changes (signals
    //! clipLogEntryAdded/Updated/Deleted(int captureId, int dbId)).
    void connectRemoteChanges(QObject *source);
    //! The source every new model connects to (the marker register, set at start-up).
    static void setDefaultRemoteChangeSource(QObject *source);

    //! The parts of clips of the logging target that the entry's in..out covers,
    //! each as (clip, in, out) in clip order.
    QList<Kelm::SequenceEntry> clipRanges(const LogListEntry *entry) const;

    //! Stores what is pending now instead of at the next tick: the pass runs on
    //! the request thread (passFinished() tells when it ended); asked for while
    //! one runs, another follows it.
    void writeChanges();
    void setWriteInterval(int milliseconds);
    int writeInterval() const;
    //! Server ids whose deletion the server has not confirmed yet.
    QList<int> pendingDeletions() const;
    //! Entries (shown or of other targets) and deletions whose changes the server
    //! has not stored yet.
    int unsentCount() const;
    //! Whether changes wait for the metadata service: the last pass left some
    //! unsent, or the running one takes longer than the write interval.
    bool isWaitingForService() const;
    //! No pass, load or read of this model runs or is asked for.
    bool isIdle() const;
    //! Whether the rows shown are all the target holds: its stored entries may
    //! still be on their way, or their last read may have failed (and is tried
    //! again on the write schedule). Entries typed meanwhile are shown and kept.
    enum LoadState { Loaded, Reading, ReadFailed };
    LoadState loadState() const;
    //! What the table should say of loadState(); empty once the rows are all read.
    QString loadStateText() const;
    //! Runs a pass and waits for it at most \a milliseconds with the event loop
    //! running (not at all while the service is known to be away); true when
    //! nothing is left unsent.
    bool flush(int milliseconds);
    //! Sends, with its own, the log entries and deletions an earlier run left in
    //! the journal (as soon as the journal has been read). What this model has
    //! not stored is always in its part of the journal.
    void takeJournal();

public slots:
    void setSequences(const Kelm::SequencePtrList &sequences);
    void setPreviewInterface(PreviewInterface *preview);

signals:
    void entryAdded(Logging::LogListEntry *entry);
    void entryFetched(Logging::LogListEntry *entry);
    void selectEntryUI(Logging::LogListEntry *entry);
    void loadEntry();
    void filesDropped(const QList<QUrl> &files);
    void remoteLogEntryChangeStart();
    void remoteLogEntryChangeEnd();
    //! The rows of the target arrived (or could not be read; the next tick tries again).
    void loaded();
    void loadStateChanged();
    void passFinished();
    void unsentChanged(int count);
    //! The server refused to delete \a count of the rows removed here, for want
    //! of a right; they are read back from it.
    void deletionRefused(int count);
    void waitingForServiceChanged(bool waiting);

private:
    friend class LoggingModelPrivate;
    LoggingModelPrivate *d;
};

} // namespace Logging
