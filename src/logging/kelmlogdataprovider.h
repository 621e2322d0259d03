#pragma once

#include "data/markerdata.h"
#include "logging/logdataproviderinterface.h"

#include <QHash>

namespace Logging {

//! The log entries of captures and the markers of sequences on the metadata
//! service, through the shared metadata client. It keeps nothing but the custom
//! columns and the rate it was opened with: every call asks the server.
class KelmLogDataProvider : public LogDataProviderInterface
{
    Q_OBJECT

public:
    explicit KelmLogDataProvider(QObject *parent = nullptr);
    ~KelmLogDataProvider() override;

    void open(const Media::FrameRate &rate) override;
    void setCustomFields(const QList<CustomColumn> &fields) override;
    QList<LogListEntry *> fetchEntries(int kind, int id, const QString &text) override;
    LogListEntry *fetchEntry(int kind, int dbId, bool withCustom) override;
    bool readFailed() const override;
    bool canAddEntry(LogListEntry *entry) override;
    void addEntry(LogListEntry *entry) override;
    void updateEntry(LogListEntry *entry) override;
    void deleteEntry(LogListEntry *entry) override;
    bool deletionRefused() const override;
    QString writeRefusal() const override;
    bool writesImmediately() const override;

    Media::FrameRate rate() const { return m_rate; }
    QList<CustomColumn> customFields() const { return m_fields; }

private:
    bool updateMarker(Kelm::LogEntryData &record);

    QList<CustomColumn> m_fields;
    //! The markers as read, by id: a marker's own fields (its sequence, entry and
    //! time on the sequence) go back unchanged when its log fields are written.
    QHash<int, Kelm::SequenceMarkerData> m_markers;
    bool m_deletionRefused = false;
    QString m_writeRefusal;
    Media::FrameRate m_rate;
    bool m_readFailed = false;
};

} // namespace Logging
