#include "logging/kelmlogdataprovider.h"

#include "clients/json/kelmapi.h"
#include "util/jsonclient.h"
#include "util/usernotices.h"
#include "util/writefate.h"

#include <QDebug>

namespace Logging {

namespace {

LogListEntry *unmarked(const Kelm::LogEntryData &record)
{
    auto *entry = new LogListEntry(record);
    entry->clearModified();
    return entry;
}

//! A marker's row keeps where the marker is stored: one kept by its entry has
//! no time on the timeline until the model places it on the sequence.
LogListEntry *markerRow(const Kelm::SequenceMarkerData &marker)
{
    LogListEntry *entry = unmarked(Kelm::LogEntryData(marker));
    entry->setMarker(true);
    if (marker.sequenceEntryID() >= 1 && !marker.inTime().isValid())
        entry->setMarkerPlace(marker.sequenceEntryID(), marker.timeInSequence());
    return entry;
}

//! Whether the last request of this thread went without an answer that settles
//! it: a refusal (a 4xx such as 404 for a record that is gone) settles it.
bool unanswered()
{
    return Util::JSONClient::hasError() && Util::lastWriteFate(false) == Util::WriteFate::Unsettled;
}

} // namespace

KelmLogDataProvider::KelmLogDataProvider(QObject *parent) : LogDataProviderInterface(parent)
{
}

KelmLogDataProvider::~KelmLogDataProvider() = default;

void KelmLogDataProvider::open(const Media::FrameRate &rate)
{
    // Every request of this provider goes over HTTP; no database connection is
    // opened here, so a database that is down never stalls the window.
    m_rate = rate;
}

void KelmLogDataProvider::setCustomFields(const QList<CustomColumn> &fields)
{
    m_fields = fields;
}

QList<LogListEntry *> KelmLogDataProvider::fetchEntries(int kind, int id, const QString &text)
{
    Q_UNUSED(text);
    QList<LogListEntry *> entries;
    if (kind == markerKind) {
        const QList<Kelm::SequenceMarkerData> markers = KelmAPI::getSequenceMarkers(id);
        m_readFailed = Util::JSONClient::hasError();
        for (const Kelm::SequenceMarkerData &marker : markers) {
            m_markers.insert(marker.logEntryID(), marker);
            entries.append(markerRow(marker));
        }
    } else {
        const QList<Kelm::LogEntryData> records = KelmAPI::getLogEntriesForCapture(id);
        m_readFailed = Util::JSONClient::hasError();
        for (const Kelm::LogEntryData &record : records)
            entries.append(unmarked(record));
    }
    return entries;
}

LogListEntry *KelmLogDataProvider::fetchEntry(int kind, int dbId, bool withCustom)
{
    if (kind == markerKind) {
        const Kelm::SequenceMarkerData marker = KelmAPI::getSequenceMarker(dbId);
        m_readFailed = unanswered();
        if (!marker.isValid())
            return nullptr;
        m_markers.insert(marker.logEntryID(), marker);
        return markerRow(marker);
    }
    const Kelm::LogEntryData record = KelmAPI::getLogEntry(dbId, withCustom);
    m_readFailed = unanswered();
    return record.isValid() ? unmarked(record) : nullptr;
}

bool KelmLogDataProvider::readFailed() const
{
    return m_readFailed;
}

bool KelmLogDataProvider::canAddEntry(LogListEntry *entry)
{
    // New markers are made by the markers panel on a sequence entry; a row of a
    // marker list has no capture to be stored against as a log entry.
    return entry && !entry->isMarker();
}

void KelmLogDataProvider::addEntry(LogListEntry *entry)
{
    m_writeRefusal.clear();
    if (!entry)
        return;
    for (Kelm::LogEntryData &record : entry->records()) {
        // Only the captures the server has not taken yet: a ganged entry whose
        // first try failed for some captures must not reach the others twice.
        if (record.logEntryID() >= 1)
            continue;
        // The uuid travels with the record and keys its creation, so a try whose
        // answer was lost is not stored a second time by a later try.
        if (record.uuid().isNull())
            record.setUuid(QUuid::createUuid());
        if (!KelmAPI::createLogEntry(record) && Util::lastWriteFate(false) == Util::WriteFate::Refused)
            m_writeRefusal = Util::lastRefusalReason();
    }
}

void KelmLogDataProvider::updateEntry(LogListEntry *entry)
{
    m_writeRefusal.clear();
    if (!entry)
        return;
    for (Kelm::LogEntryData &record : entry->records()) {
        if (record.logEntryID() < 1 || !record.isModified())
            continue;
        const bool ok = entry->isMarker() ? updateMarker(record) : KelmAPI::updateLogEntry(record);
        if (!ok && Util::lastWriteFate(false) == Util::WriteFate::Refused) {
            // Final: sent again it would be refused again, for ever.
            m_writeRefusal = Util::lastRefusalReason();
            record.clearModified();
        }
    }
}

void KelmLogDataProvider::deleteEntry(LogListEntry *entry)
{
    m_deletionRefused = false;
    if (!entry)
        return;
    for (Kelm::LogEntryData &record : entry->records()) {
        if (record.logEntryID() < 1)
            continue;
        bool done = false;
        if (entry->isMarker()) {
            Kelm::SequenceMarkerData marker = m_markers.value(record.logEntryID());
            marker.setLogEntryID(record.logEntryID());
            done = KelmAPI::deleteSequenceMarker(marker);
        } else {
            done = KelmAPI::deleteLogEntry(record.logEntryID());
        }
        // A record the server no longer has counts as deleted.
        const int status = Util::JSONClient::lastStatusCode();
        if (done || status == 404) {
            m_markers.remove(record.logEntryID());
            record.setLogEntryID(-1);
        } else if (Util::isRefusalStatus(status)) {
            m_deletionRefused = true;
        } else if (Util::lastWriteNeedsSignIn()) {
            // Kept for the next pass, which the sign-in asked for here makes good.
            Util::UserNotices::reportSignInNeeded();
        }
    }
}

bool KelmLogDataProvider::deletionRefused() const
{
    return m_deletionRefused;
}

QString KelmLogDataProvider::writeRefusal() const
{
    return m_writeRefusal;
}

bool KelmLogDataProvider::updateMarker(Kelm::LogEntryData &record)
{
    auto known = m_markers.constFind(record.logEntryID());
    if (known == m_markers.constEnd()) {
        // A change kept from an earlier run: the marker's own fields are read first.
        const Kelm::SequenceMarkerData read = KelmAPI::getSequenceMarker(record.logEntryID());
        if (!read.isValid()) {
            qWarning() << "KelmLogDataProvider::updateMarker: marker not read from the server:" << record.logEntryID();
            return false;
        }
        known = m_markers.insert(read.logEntryID(), read);
    }
    Kelm::SequenceMarkerData marker = *known;
    marker.clearModified();
    if (record.isFieldModified(Kelm::LogEntryData::InTimeField) || record.isFieldModified(Kelm::LogEntryData::OutTimeField)
        || record.isFieldModified(Kelm::LogEntryData::MarkTimeField))
        qWarning() << "KelmLogDataProvider::updateMarker: a marker's time is moved on its sequence, not here:"
                   << record.logEntryID();
    marker.setComment(record.comment());
    marker.setName(record.name());
    marker.setEvent(record.event());
    marker.setColor(record.color());
    marker.setRating(record.rating());
    for (const QString &key : record.modifiedCustomFields())
        marker.setCustomValue(key, record.customValue(key));
    if (!marker.isModified() || KelmAPI::updateSequenceMarker(marker)) {
        marker.clearModified();
        m_markers.insert(marker.logEntryID(), marker);
        record.clearModified();
        return true;
    }
    return false;
}

bool KelmLogDataProvider::writesImmediately() const
{
    return false;
}

} // namespace Logging
