#pragma once

#include "logging/loggingmodel.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

namespace Logging {

//! The state of the logging model and the road between its rows and the server:
//! the write pass and the merge of other clients' changes.
class LoggingModelPrivate : public QObject
{
    Q_OBJECT

public:
    explicit LoggingModelPrivate(LoggingModel *model);
    ~LoggingModelPrivate() override;

    void startTimer();
    void writePass();
    void reloadColumns();
    void appendRow(LogListEntry *entry);
    int rowOf(const LogListEntry *entry) const;
    int rowOfDbId(int dbId) const;
    void announceRow(int row, int first, int last);
    bool writeNow() const;

    static QList<int> logIdsOf(const Kelm::SequencePtr &sequence);
    bool showsCapture(const Kelm::SequencePtr &sequence, int captureId) const;
    Media::TimecodePeriod periodOf(const LogListEntry *entry) const;
    Kelm::ClipPtr clipUnder(const LogListEntry *entry, const Media::Timecode &time) const;
    Media::Timecode unsetTime() const;

    LoggingModel *q;
    QList<LogListEntry *> rows;
    //! Server ids still to be deleted, each with whether it is a marker.
    QHash<int, bool> pendingDeletions;
    QPointer<PreviewInterface> preview;
    QPointer<LogDataProviderInterface> provider;
    LogDefaultValueProviderInterface *defaults = nullptr;
    Kelm::SequencePtrList sequences;
    int writeInterval = 2000;
    QList<CustomColumn> columns;
    QTimer timer;
    bool writing = false;
    QColor newColour;
    QString newComment;
    LoggingModel::FieldSource fieldSource;

public slots:
    void onEntryAdded(Logging::LogListEntry *entry);
    void onEntryFetched(Logging::LogListEntry *entry);
    void onEntryEdited(Logging::LogListEntry *entry);
    void onEntryDeleted(int dbId);
    void onRemoteLogEntryAdded(int captureId, int dbId);
    void onRemoteLogEntryUpdated(int captureId, int dbId);
    void onRemoteLogEntryDeleted(int captureId, int dbId);
    void onSequenceValidChanged(bool valid);
    void onTimeout();
};

} // namespace Logging
