#include "assets/sequenceentry.h"

#include "assets/assetregister.h"
#include "assets/assetwriteback.h"
#include "clients/json/kelmapi.h"
#include "database/databaseutil.h"
#include "media/framerate.h"
#include "util/jsonclient.h"
#include "util/stoprequest.h"
#include "util/usernotices.h"
#include "util/writefate.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <atomic>

namespace Kelm {

namespace {
std::atomic<int> keyCounter{ 0 };

bool rateValid(const Media::Timecode &timecode)
{
    return timecode.frameRate().isValid();
}

// The latest send handed to the register's thread for each stored entry, with
// the values it carries (kept for the journal when the run ends before the
// service takes them): an older one that failed is not sent again over a newer
// one. Beside it the fields this run has sent of each entry, which an earlier
// run's change of the entry does not overwrite.
struct PendingSend
{
    quint64 serial = 0;
    SequenceEntryData record;
};
QMutex sendsMutex;
QHash<int, PendingSend> latestSends;
QHash<int, QSet<int>> fieldsSentThisRun;
quint64 sendCounter = 0;

bool isLatestSend(int entryId, quint64 serial)
{
    QMutexLocker lock(&sendsMutex);
    return latestSends.value(entryId).serial == serial;
}

void endSend(int entryId, quint64 serial)
{
    QMutexLocker lock(&sendsMutex);
    if (latestSends.value(entryId).serial == serial)
        latestSends.remove(entryId);
}

//! Makes \a record the latest send of its entry; the caller holds sendsMutex.
quint64 registerSend(const SequenceEntryData &record)
{
    const quint64 serial = ++sendCounter;
    latestSends.insert(record.sequenceEntryID(), PendingSend{ serial, record });
    return serial;
}

// Sends on the register's thread, after the writes posted before it. A send the
// service did not take after the client's own retries is tried again once the
// shared retry pause has passed (growing with each failure), the thread serving
// newer work meanwhile, unless a newer send of the entry is on its way. A
// refusal is final: the change is dropped, the user told and the sequence read
// back. A client told not to retry or a run that ends gives it up; the change
// then stays among the unsent ones, which the run's end keeps.
void sendOnRegisterThread(const SequenceEntryData &record, quint64 serial, quint32 failures)
{
    AssetRegister *reg = AssetRegister::instance();
    const auto send = [sent = record, serial, failures]() mutable {
        const int entryId = sent.sequenceEntryID();
        if (!isLatestSend(entryId, serial) || Util::stopRequested())
            return;
        if (KelmAPI::updateSequenceEntry(sent)) {
            endSend(entryId, serial);
            return;
        }
        const int status = Util::JSONClient::lastStatusCode();
        if (Util::isRefusalStatus(status)) {
            // Final: kept, it would be sent again at every start and refused again.
            qWarning() << "SequenceEntry::update: the server did not take entry" << entryId << "- status" << status
                       << "; the change is refused for good and dropped";
            endSend(entryId, serial);
            Util::UserNotices::reportRefusal(
                QCoreApplication::translate("Kelm::SequenceEntry", "The change of the sequence entry \"%1\"")
                    .arg(sent.name()),
                Util::lastRefusalReason());
            if (AssetRegister *reg = AssetRegister::instance())
                reg->notifySequenceChanged(sent.sequenceID());
            return;
        }
        if (!KelmAPI::instance()->retry()) {
            qWarning() << "SequenceEntry::update: the server did not take entry" << entryId << "- status" << status
                       << "; the change is given up for this run and kept unsent";
            return;
        }
        sendOnRegisterThread(sent, serial, failures + 1);
    };
    const bool queued = reg && (failures == 0 ? reg->post(send) : reg->postAfterRetryPause(failures, send));
    if (!queued)
        qWarning() << "SequenceEntry::update: no write-back thread for entry" << record.sequenceEntryID()
                   << "; kept unsent";
}

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

SequenceEntry::SequenceEntry(int key) : m_key(key) {}

SequenceEntry::SequenceEntry(const SequenceEntryData &record) : m_record(record)
{
    m_clip = Clip::get(record.clipID(), Clip::Queued);
}

SequenceEntry::SequenceEntry(const ClipPtr &clip, const Media::Timecode &in, const Media::Timecode &out)
    : m_record(clip && clip->isValid() ? clip->id() : -1, in, out, QString(), QString(), QString()), m_clip(clip)
{
    if (!clip || !clip->isValid())
        return;
    const Media::TimecodePeriod whole = clip->period();
    if (!whole.contains(in))
        qWarning() << "invalid start time for sequence entry";
    if (!whole.contains(out) || out == in)
        qWarning() << "invalid end time for sequence entry";
}

SequenceEntry::SequenceEntry(const ClipPtr &clip, const Media::Timecode &in, const Media::Timecode &out,
                             const QString &name, const QImage &thumbnail, const QString &comment)
    : m_record(clip ? clip->id() : -1, in, out, name, QString(), comment), m_clip(clip)
{
    m_record.setThumbnailImage(thumbnail);
}

int SequenceEntry::nextKey()
{
    return keyCounter.fetch_add(1) + 1;
}

Media::Timecode SequenceEntry::inTimecode() const
{
    if (rateValid(m_record.start()))
        return m_record.start();
    return m_clip && m_clip->isValid() ? m_clip->startTimecode() : Media::Timecode();
}

Media::Timecode SequenceEntry::outTimecode() const
{
    if (rateValid(m_record.end()))
        return m_record.end();
    return m_clip && m_clip->isValid() ? m_clip->endTimecode() : Media::Timecode();
}

Media::TimecodePeriod SequenceEntry::period() const
{
    return Media::TimecodePeriod(inTimecode(), outTimecode());
}

QString SequenceEntry::name() const
{
    if (!m_record.name().isEmpty())
        return m_record.name();
    return m_clip && m_clip->isValid() ? m_clip->displayName(0) : QString();
}

bool SequenceEntry::isValid() const
{
    return m_key != -1 && m_clip && m_clip->isValid();
}

bool SequenceEntry::isExtended()
{
    if (m_extendedKnown)
        return m_extended;
    const QVariantList row = DatabaseUtil::executeMultiColumnSelectQuery(
        QStringLiteral("SELECT type FROM kelm_bins.playlist_extended_entries WHERE sequence_entry_id = ?"),
        QStringLiteral("kelm_bins"), 1, { m_record.sequenceEntryID() });
    m_extended = row.size() == 1 && row.first().toInt() != 0;
    m_extendedKnown = true;
    return m_extended;
}

SequenceEntry SequenceEntry::fromLogEntry(int logEntryId, const ClipPtr &clip)
{
    const QVariantList row = DatabaseUtil::executeMultiColumnSelectQuery(
        QStringLiteral("SELECT thumbnail, in_time, out_time, comment, name FROM quillmere.logging WHERE entry_id = ?"),
        QStringLiteral("quillmere"), 5, { logEntryId });
    if (row.size() != 5)
        return SequenceEntry();
    SequenceEntryData record;
    const QString thumbnail = row.at(0).toString();
    if (!thumbnail.isEmpty()) {
        const QImage image = KelmAPI::getThumbnail(thumbnail);
        if (image.cacheKey() != record.thumbnailImage().cacheKey()) {
            record.setThumbnailImage(image);
            record.setThumbnail(QString());
        }
    }
    const Media::Timecode in = Media::Timecode::fromString(row.at(1).toString(), Media::Timecode::FormatWithRate,
                                                           Media::FrameRate());
    const Media::Timecode out = Media::Timecode::fromString(row.at(2).toString(), Media::Timecode::FormatWithRate,
                                                            Media::FrameRate());
    if (in != record.start())
        record.setStart(in);
    if (out != record.end())
        record.setEnd(out);
    record.setComment(row.at(3).toString());
    record.setName(row.at(4).toString());
    record.clearModified();
    SequenceEntry entry;
    entry.m_record = record;
    entry.m_clip = clip;
    entry.m_logEntryId = logEntryId;
    return entry;
}

QImage SequenceEntry::loadThumbnail()
{
    if (!m_record.thumbnail().isEmpty() && m_record.thumbnailImage().isNull()) {
        QImage image = KelmAPI::getThumbnail(m_record.thumbnail());
        if (image.isNull() && Util::JSONClient::lastStatusCode() == 404)
            image = Asset::placeholderThumbnail();
        const bool wasMarked = m_record.isFieldModified(SequenceEntryData::ThumbnailField);
        m_record.setThumbnailImage(image);
        if (!wasMarked)
            m_record.unmarkModified(SequenceEntryData::ThumbnailField);
    }
    if (m_record.thumbnailImage().isNull() && m_clip)
        return m_clip->loadThumbnail();
    return m_record.thumbnailImage();
}

void SequenceEntry::sendIf(bool changed, int mode)
{
    if (!changed || mode != 1)
        return;
    // The window never waits for the metadata service: from the GUI thread the
    // entry goes out on the register's write-back thread, which then owns its
    // changes (this copy's marks are cleared, as a send clears them).
    if (!onGuiThread() || !AssetRegister::instance() || m_record.sequenceEntryID() <= 0) {
        update();
        return;
    }
    SequenceEntryData send = m_record;
    quint64 serial = 0;
    {
        QMutexLocker lock(&sendsMutex);
        // A send of the entry not taken yet goes out with this one, whose values win.
        auto pending = latestSends.constFind(send.sequenceEntryID());
        if (pending != latestSends.constEnd())
            AssetWriteBack::takeOlder(pending->record, send);
        serial = registerSend(send);
        fieldsSentThisRun[m_record.sequenceEntryID()] += m_record.modifiedFields();
    }
    sendOnRegisterThread(send, serial, 0);
    m_record.clearModified();
}

void SequenceEntry::setInTimecode(const Media::Timecode &in, int mode)
{
    const bool changed = in != m_record.start();
    if (changed)
        m_record.setStart(in);
    sendIf(changed, mode);
}

void SequenceEntry::setOutTimecode(const Media::Timecode &out, int mode)
{
    const bool changed = out != m_record.end();
    if (changed)
        m_record.setEnd(out);
    sendIf(changed, mode);
}

void SequenceEntry::setName(const QString &name, int mode)
{
    const bool changed = name != m_record.name();
    if (changed)
        m_record.setName(name);
    sendIf(changed, mode);
}

void SequenceEntry::setThumbnail(const QImage &image, int mode)
{
    const bool changed = image.cacheKey() != m_record.thumbnailImage().cacheKey();
    if (changed) {
        m_record.setThumbnailImage(image);
        m_record.setThumbnail(QString());
    }
    sendIf(changed, mode);
}

QList<SequenceEntryData> SequenceEntry::unsentSends()
{
    QMutexLocker lock(&sendsMutex);
    QList<SequenceEntryData> records;
    for (const PendingSend &send : qAsConst(latestSends))
        records.append(send.record);
    return records;
}

void SequenceEntry::sendEarlier(const SequenceEntryData &record)
{
    const int entryId = record.sequenceEntryID();
    if (entryId <= 0 || !record.isModified())
        return;
    SequenceEntryData send;
    quint64 serial = 0;
    {
        QMutexLocker lock(&sendsMutex);
        SequenceEntryData older = record;
        for (int field : fieldsSentThisRun.value(entryId))
            older.unmarkModified(field);
        if (!older.isModified())
            return;
        // A send of this run still on its way goes out together with the older
        // fields, its own values winning.
        auto pending = latestSends.constFind(entryId);
        if (pending != latestSends.constEnd()) {
            send = pending->record;
            AssetWriteBack::takeOlder(older, send);
        } else {
            send = older;
        }
        serial = registerSend(send);
    }
    sendOnRegisterThread(send, serial, 0);
}

bool SequenceEntry::update()
{
    if (!m_record.isModified())
        return true;
    if (m_record.sequenceEntryID() > 0)
        return KelmAPI::updateSequenceEntry(m_record);
    qWarning() << "SequenceEntry::update: can update when it hasn't been added";
    return false;
}

} // namespace Kelm
