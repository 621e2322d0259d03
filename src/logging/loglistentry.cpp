// The custom-field editors first: the record field number Kelm::CustomField of
// the database headers hides the class of that name once it is declared.
#include "widgets/customui/customuiwidget.h"

#include "logging/loglistentry.h"

#include "clients/json/kelmapi.h"
#include "widgets/itempainting.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>

#include <atomic>

namespace Logging {

namespace {

// Entries are made on the GUI thread and on the logging model's request thread.
std::atomic<int> entryCounter{ 0 };

//! Thumbnails that could not be had, by name, with when: a table repaints often,
//! and each paint must not ask an unreachable server again (and block) at once.
//! Read and written under thumbnailMutex (never held across a request).
QHash<QString, qint64> &failedThumbnails()
{
    static QHash<QString, qint64> failed;
    return failed;
}

QMutex thumbnailMutex;

// Milliseconds since the first call. An elapsed timer is used because a change of the system time
// must not stretch or cut the retry wait.
qint64 monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// A name that failed at 5000 ms is held back up to 34999 ms and asked for again from 35000 ms on.
constexpr qint64 thumbnailRetryMs = 30000;

// Stands in for a record that was not found. It is one shared object, reset on each call, so
// whatever was written to it is lost and a reference must not be kept across another lookup.
Kelm::LogEntryData &scratchRecord()
{
    static Kelm::LogEntryData record;
    record = Kelm::LogEntryData();
    return record;
}

// Runs during static initialization, so both types are known by name before a queued signal has to
// carry them.
const int registeredLogListEntry = [] {
    qRegisterMetaType<LogListEntry>("Logging::LogListEntry");
    qRegisterMetaType<LogListEntryList>("Logging::LogListEntryList");
    return 0;
}();

} // namespace

// Starts with one blank record, because much of the class calls m_records.first() without
// checking. No id is drawn from the counter here.
LogListEntry::LogListEntry()
{
    Q_UNUSED(registered);
    m_records.append(Kelm::LogEntryData());
}

LogListEntry::LogListEntry(const Kelm::LogEntryData &record)
{
    m_records.append(record);
    takeNextId(-1);
}

LogListEntry::LogListEntry(const QImage &thumbnail, const QString &name, const Media::Timecode &in,
                           const Media::Timecode &out, const QString &comment, int rating)
{
    m_records.append(Kelm::LogEntryData(thumbnail, name, in, out, comment, rating));
    takeNextId(-1);
}

// Makes one record per capture, all with the same values: captures 7 and 9 give two records that
// differ only in capture id. A negative id asks for a generated one.
LogListEntry::LogListEntry(const QList<int> &captureIds, const QImage &thumbnail, const QString &name,
                           const Media::Timecode &in, const Media::Timecode &out, const QString &comment,
                           int rating, int id)
{
    for (int captureId : captureIds) {
        Kelm::LogEntryData record(thumbnail, name, in, out, comment, rating);
        record.setCaptureID(captureId);
        m_records.append(record);
    }
    // A row always has a record, even when no capture was given.
    if (m_records.isEmpty())
        m_records.append(Kelm::LogEntryData(thumbnail, name, in, out, comment, rating));
    takeNextId(id);
}

// The counter advances even for an explicit id, since the sort index is derived from it: if the
// third entry counted is given id 42, it keeps 42 and gets sort index 300. Zero counts as
// explicit. The incremented value is held in a local because another thread may advance the
// counter in between.
void LogListEntry::takeNextId(int explicitId)
{
    const int next = ++entryCounter;
    m_id = explicitId >= 0 ? explicitId : next;
    m_sortIndex = next * 100;
}

int LogListEntry::captureId() const
{
    return m_records.first().captureID();
}

// Keeps the order of the records; one without a capture contributes -1.
QList<int> LogListEntry::captureIds() const
{
    QList<int> ids;
    for (const Kelm::LogEntryData &record : m_records)
        ids.append(record.captureID());
    return ids;
}

int LogListEntry::logEntryId(int captureId) const
{
    return readRecord(captureId).logEntryID();
}

// Changes the first record only; the records of further captures keep their ids.
void LogListEntry::setLogEntryId(int id)
{
    m_records.first().setLogEntryID(id);
}

// One record still at -1 is enough to make the whole entry count as not stored.
bool LogListEntry::isStored() const
{
    for (const Kelm::LogEntryData &record : m_records) {
        if (record.logEntryID() == -1)
            return false;
    }
    return true;
}

bool LogListEntry::hasCaptureIds() const
{
    for (const Kelm::LogEntryData &record : m_records) {
        if (record.captureID() == -1)
            return false;
    }
    return true;
}

bool LogListEntry::isModified() const
{
    for (const Kelm::LogEntryData &record : m_records) {
        if (record.isModified())
            return true;
    }
    return false;
}

// Looks at the first record alone, whereas isModified() checks them all, so an edit limited to a
// later capture shows up only there.
QSet<int> LogListEntry::modifiedFields() const
{
    return m_records.first().modifiedFields();
}

void LogListEntry::clearModified()
{
    for (Kelm::LogEntryData &record : m_records)
        record.clearModified();
}

// Forgiving lookup for plain reads: an unknown capture id gives the first record. record() gives
// an empty scratch record in that case.
const Kelm::LogEntryData &LogListEntry::readRecord(int captureId) const
{
    for (const Kelm::LogEntryData &record : m_records) {
        if (record.captureID() == captureId)
            return record;
    }
    return m_records.first();
}

// Here -1 means the first record, not all of them as in forRecords(). For an unknown capture id
// the caller gets the scratch record, so its changes do not reach the entry.
Kelm::LogEntryData &LogListEntry::record(int captureId)
{
    if (captureId == -1)
        return m_records.first();
    for (Kelm::LogEntryData &record : m_records) {
        if (record.captureID() == captureId)
            return record;
    }
    return scratchRecord();
}

const Kelm::LogEntryData &LogListEntry::record(int captureId) const
{
    if (captureId == -1)
        return m_records.first();
    for (const Kelm::LogEntryData &record : m_records) {
        if (record.captureID() == captureId)
            return record;
    }
    return scratchRecord();
}

// Applies a change to the matching records. With captures 7 and 9, -1 changes both, 9 changes the
// second, and 8 changes nothing and reports nothing.
template<typename F>
void LogListEntry::forRecords(int captureId, F apply)
{
    for (Kelm::LogEntryData &record : m_records) {
        if (captureId == -1 || record.captureID() == captureId)
            apply(record);
    }
}

// Loads the picture on first use and keeps it in the record, so this getter is not const and can
// block on a server request. An unknown capture id uses the first record.
QImage LogListEntry::thumbnail(int captureId)
{
    Kelm::LogEntryData *chosen = &m_records.first();
    for (Kelm::LogEntryData &record : m_records) {
        if (record.captureID() == captureId) {
            chosen = &record;
            break;
        }
    }
    // The picture of a new entry is still on its way to the server: nothing to
    // fetch yet; the name changes when it arrives.
    if (chosen->hasPendingThumbnail())
        return chosen->thumbnailImage();
    const QString name = chosen->thumbnailName();
    bool recentlyFailed = false;
    {
        QMutexLocker lock(&thumbnailMutex);
        auto failed = failedThumbnails().constFind(name);
        recentlyFailed = failed != failedThumbnails().constEnd() && monotonicMs() - failed.value() < thumbnailRetryMs;
    }
    if (!name.isEmpty() && !chosen->hasThumbnailImage() && !recentlyFailed) {
        QImage image = KelmAPI::getThumbnail(name);
        // Status 404 means that the server has no picture of this name, so the blank one takes its
        // place. Other failures leave the image null and start the retry wait below. The status
        // belongs to the last request, so it has to be read before another one is made.
        if (image.isNull() && Util::JSONClient::lastStatusCode() == 404)
            image = ItemPainting::blankThumbnail();
        {
            QMutexLocker lock(&thumbnailMutex);
            if (image.isNull())
                failedThumbnails().insert(name, monotonicMs());
            else
                failedThumbnails().remove(name);
        }
        // Loading a picture is not an edit: a mark left by setting the image is removed again,
        // unless the field was already marked. Otherwise merely painting a row could make the
        // entry look modified.
        const bool wasMarked = chosen->isFieldModified(Kelm::LogEntryData::ThumbnailField);
        chosen->setThumbnailImage(image);
        if (!wasMarked)
            chosen->unmarkModified(Kelm::LogEntryData::ThumbnailField);
    }
    return chosen->thumbnailImage();
}

// Like the setters below, goes through forRecords(), so -1 writes to every capture's record.
void LogListEntry::setInTime(const Media::Timecode &time, int captureId)
{
    forRecords(captureId, [&](Kelm::LogEntryData &r) { r.setInTime(time); });
}

void LogListEntry::setOutTime(const Media::Timecode &time, int captureId)
{
    forRecords(captureId, [&](Kelm::LogEntryData &r) { r.setOutTime(time); });
}

void LogListEntry::setMarkTime(const Media::Timecode &time, int captureId)
{
    forRecords(captureId, [&](Kelm::LogEntryData &r) { r.setMarkTime(time); });
}

void LogListEntry::setName(const QString &name, int captureId)
{
    forRecords(captureId, [&](Kelm::LogEntryData &r) { r.setName(name); });
}

void LogListEntry::setComment(const QString &comment, int captureId)
{
    forRecords(captureId, [&](Kelm::LogEntryData &r) { r.setComment(comment); });
}

void LogListEntry::setEvent(const QString &event, int captureId)
{
    forRecords(captureId, [&](Kelm::LogEntryData &r) { r.setEvent(event); });
}

void LogListEntry::setUser(const QString &user, int captureId)
{
    forRecords(captureId, [&](Kelm::LogEntryData &r) { r.setUser(user); });
}

void LogListEntry::setRating(int rating, int captureId)
{
    forRecords(captureId, [&](Kelm::LogEntryData &r) { r.setRating(rating); });
}

void LogListEntry::setThumbnailImage(const QImage &image, int captureId)
{
    forRecords(captureId, [&](Kelm::LogEntryData &r) { r.setThumbnailImage(image); });
}

void LogListEntry::setThumbnailName(const QString &name, int captureId)
{
    forRecords(captureId, [&](Kelm::LogEntryData &r) { r.setThumbnailName(name); });
}

// Replaces the whole map but marks only the keys that differ. From {a:1, b:2} to {a:1, c:3}, the
// first loop marks c as new, the second marks b as removed, and a stays unmarked.
void LogListEntry::setCustomValues(const QVariantMap &values, int captureId)
{
    forRecords(captureId, [&](Kelm::LogEntryData &r) {
        const QVariantMap old = r.custom();
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (!old.contains(it.key()) || !CustomUIWidget::sameValue(old.value(it.key()), it.value()))
                r.markCustomModified(it.key());
        }
        for (auto it = old.cbegin(); it != old.cend(); ++it) {
            if (!values.contains(it.key()))
                r.markCustomModified(it.key());
        }
        // Comes after both loops, which compare against the old values.
        r.setCustom(values);
    });
}

// An equal value leaves the record untouched. The contains() test is needed because value()
// returns an invalid QVariant for a missing key, which could pass for an equal value and keep the
// key from being stored.
void LogListEntry::setCustomValue(const QString &key, const QVariant &value, int captureId)
{
    forRecords(captureId, [&](Kelm::LogEntryData &r) {
        // Exactly: QVariant takes 0.3 for 0.30000000000000004, and -0 for 0.
        if (!r.custom().contains(key) || !CustomUIWidget::sameValue(r.custom().value(key), value))
            r.setCustomValue(key, value);
    });
}

// Takes no capture id: the color is written to all records of the entry.
void LogListEntry::setColor(const QColor &color)
{
    forRecords(-1, [&](Kelm::LogEntryData &r) { r.setColor(color); });
}

// Pairs records by position, not by capture id, and copies only pictures already loaded, without a
// request. If this entry has three records and the other two, the third picture is cleared.
// Existing thumbnail marks stay as they were.
void LogListEntry::takePictures(const LogListEntry &from)
{
    for (int i = 0; i < m_records.size(); ++i) {
        Kelm::LogEntryData &record = m_records[i];
        const bool marked = record.isFieldModified(Kelm::LogEntryData::ThumbnailField);
        record.setThumbnailImage(i < from.m_records.size() ? from.m_records.at(i).thumbnailImage() : QImage());
        if (!marked)
            record.unmarkModified(Kelm::LogEntryData::ThumbnailField);
    }
}

QDebug operator<<(QDebug debug, const LogListEntry &entry)
{
    // Restores the caller's spacing settings on return, since nospace() and space() change the
    // stream itself.
    QDebugStateSaver saver(debug);
    debug.nospace() << "LogListEntry @" << static_cast<const void *>(&entry) << ":";
    debug.space() << entry.inTime() << entry.outTime() << entry.comment() << entry.rating();
    return debug;
}

} // namespace Logging
