#include "logging/writejournal.h"

#include "logging/requestqueue.h"
#include "util/formerfile.h"
#include "util/json.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWaitCondition>

namespace Logging {

namespace {

constexpr int journalFormat = 1;
// Changes typed in a burst go to the disk together.
constexpr int writeDelayMs = 200;
// What the end of the journal waits for its last write.
constexpr int finalWriteMs = 2000;
// A journal is a few records per entry typed while the service was away; a file
// far larger than any such list is not read.
constexpr qint64 maxJournalBytes = 64 * 1024 * 1024;

const QString roadKey = QStringLiteral("road");
const QString siteUuidKey = QStringLiteral("site_uuid");

// Where the admin server listens unless the site moved it; earlier versions
// named the journal of such a site by its host only.
constexpr quint16 usualAdminPort = 12100;

QVariantMap journalRoot(const QString &site, const QString &user, const QUuid &siteUuid, const QVariantList &items)
{
    QVariantMap root;
    if (!items.isEmpty()) {
        root.insert(QStringLiteral("format"), journalFormat);
        root.insert(QStringLiteral("site"), site);
        root.insert(QStringLiteral("user"), user);
        if (!siteUuid.isNull())
            root.insert(siteUuidKey, siteUuid.toString(QUuid::WithoutBraces));
        root.insert(QStringLiteral("items"), items);
    }
    return root;
}

QString fileFor(const QString &site, const QString &user)
{
    // The names only pick the file; both are also inside it, and checked.
    const QByteArray key = site.toUtf8() + '\n' + user.toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    return QDir(WriteJournal::folder()).filePath(QStringLiteral("unsent-%1.json").arg(QString::fromLatin1(hash)));
}

//! Sets an unreadable journal aside, so that nothing in it is lost to the next write.
void setAside(const QString &fileName, const char *why)
{
    Util::setFileAside(fileName, "WriteJournal::open:", why);
}

struct Read
{
    QVariantList items;
    //! False when the file is there and could not be opened (left where it is).
    bool opened = true;
    //! The items of a journal written for another generation of the site, set
    //! aside unread, and where they are now.
    int setAside = 0;
    QString setAsideFile;
};

//! Whether a journal written for the site whose records carry \a written may be
//! sent to the site of \a current. The address (or cluster) already matched:
//! the local site's uuid tells a site made anew at the same address, whose ids
//! name other records. A journal without one was written by an earlier version,
//! or in a run that could not read the site's uuid; it is sent by the address
//! alone, as it always was. One with a uuid is never sent where the site's uuid
//! is another one, nor where it cannot be read now (it could be another one).
bool sameGeneration(const QVariant &written, const QUuid &current)
{
    if (!written.isValid())
        return true;
    const QUuid uuid(written.toString());
    return !uuid.isNull() && uuid == current;
}

//! The items of a journal file; none when there is no file. Runs on the journal's thread.
Read readFile(const QString &fileName, const QString &site, const QString &user, const QUuid &siteUuid)
{
    Read read;
    QFile file(fileName);
    if (!file.exists())
        return read;
    if (file.size() > maxJournalBytes) {
        setAside(fileName, "the file is larger than any journal");
        return read;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "WriteJournal::open: cannot read" << fileName << "-" << file.errorString();
        read.opened = false;
        return read;
    }
    const QByteArray text = file.read(maxJournalBytes);
    file.close();
    // Parse errors are logged with their position and a masked excerpt.
    const QVariantMap root = Util::JSON::toVariant(text).toMap();
    if (root.value(QStringLiteral("format")).toInt() != journalFormat) {
        setAside(fileName, "the file is no journal this program reads");
        return read;
    }
    if (root.value(QStringLiteral("site")).toString() != site || root.value(QStringLiteral("user")).toString() != user) {
        setAside(fileName, "the file belongs to another site or user");
        return read;
    }
    const QVariantList items = root.value(QStringLiteral("items")).toList();
    if (!sameGeneration(root.value(siteUuidKey), siteUuid)) {
        read.setAsideFile = Util::setFileAside(
            fileName, "WriteJournal::open:",
            siteUuid.isNull() ? "the file was written for a site whose identity the database does not tell now"
                              : "the file was written for another site at this address, or for this one before its "
                                "records were made anew",
            "other-site");
        read.setAside = items.size();
        return read;
    }
    for (const QVariant &item : items) {
        const QVariantMap map = item.toMap();
        if (map.value(roadKey).toString().isEmpty()) {
            qWarning() << "WriteJournal::open: an item without its road is skipped";
            continue;
        }
        read.items.append(map);
    }
    return read;
}

bool writeFile(const QString &fileName, const QByteArray &content)
{
    if (content.isEmpty()) {
        if (QFile::exists(fileName) && !QFile::remove(fileName)) {
            qWarning().noquote() << "WriteJournal: cannot remove" << fileName;
            return false;
        }
        return true;
    }
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder)) {
        qWarning().noquote() << "WriteJournal: cannot make" << folder;
        return false;
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "WriteJournal: cannot write" << fileName << "-" << file.errorString();
        return false;
    }
    // The temporary file the save renames: it is the user's only from the start.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(content);
    if (!file.commit()) {
        qWarning().noquote() << "WriteJournal: cannot write" << fileName << "-" << file.errorString();
        return false;
    }
    return true;
}

//! Moves the journal an earlier version kept under the site's former name to its
//! current one, before that is read. Runs on the journal's thread.
Read adoptFormer(const QString &fileName, const QString &site, const QString &user, const QString &formerSite,
                 const QUuid &siteUuid)
{
    Read aside;
    if (formerSite.isEmpty() || formerSite == site)
        return aside;
    const QString formerFile = fileFor(formerSite, user);
    int taken = 0;
    const bool tookOver = Util::takeOverFormerFile(formerFile, fileName, "WriteJournal::open:", [&] {
        const Read read = readFile(formerFile, formerSite, user, siteUuid);
        aside.setAside = read.setAside;
        aside.setAsideFile = read.setAsideFile;
        // Set aside (a warning told where), or left for a start that can read it.
        if (!read.opened || !QFile::exists(formerFile))
            return false;
        if (!writeFile(fileName, read.items.isEmpty() ? QByteArray()
                                                       : Util::JSON::toJson(journalRoot(site, user, siteUuid, read.items)))) {
            // Kept where it is, for a start that can write.
            qWarning().noquote() << "WriteJournal::open: the journal under the site's former name stays in" << formerFile;
            return false;
        }
        taken = read.items.size();
        return true;
    });
    if (tookOver && taken > 0)
        qInfo() << "WriteJournal::open: took over" << taken << "changes kept under the site's former name";
    return aside;
}

} // namespace

struct WriteJournal::Writer
{
    QMutex mutex;
    QWaitCondition written;
    quint64 wanted = 0;
    quint64 done = 0;
    bool lastWriteOk = true;
    QString fileName;
    //! Empty when nothing waits (the file goes).
    QVariantMap content;
};

WriteJournal *WriteJournal::instance()
{
    static QPointer<WriteJournal> journal;
    if (!journal)
        journal = new WriteJournal(QCoreApplication::instance());
    return journal;
}

WriteJournal::WriteJournal(QObject *parent)
    : QObject(parent), m_queue(new RequestQueue(QStringLiteral("WriteJournal"))), m_writer(std::make_shared<Writer>())
{
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(writeDelayMs);
    connect(&m_writeTimer, &QTimer::timeout, this, [this] { write(); });
}

WriteJournal::~WriteJournal()
{
    if (isOpen())
        flush(finalWriteMs);
    delete m_queue;
}

QString WriteJournal::folder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("journal"));
}

QString WriteJournal::adminSiteName(const QString &host, quint16 port)
{
    // An IPv6 address has colons of its own.
    const QString shown = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("admin:%1:%2").arg(shown).arg(port);
}

QString WriteJournal::formerAdminSiteName(const QString &host, quint16 port)
{
    return port == usualAdminPort ? QStringLiteral("admin:") + host : QString();
}

void WriteJournal::open(const QString &site, const QString &user, const QString &formerSite, const QUuid &siteUuid)
{
    if (isOpen())
        close(finalWriteMs);
    m_site = site;
    m_user = user;
    m_siteUuid = siteUuid;
    m_fileName = fileFor(site, user);
    m_loaded = false;
    QPointer<WriteJournal> self(this);
    const QString fileName = m_fileName;
    m_queue->post([self, fileName, site, user, formerSite, siteUuid] {
        Read read = adoptFormer(fileName, site, user, formerSite, siteUuid);
        const Read current = readFile(fileName, site, user, siteUuid);
        read.items = current.items;
        if (current.setAside > 0) {
            read.setAside += current.setAside;
            read.setAsideFile = current.setAsideFile;
        }
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [self, fileName, read] {
                if (self)
                    self->takeLoaded(fileName, read.items, read.setAside, read.setAsideFile);
            },
            Qt::QueuedConnection);
    });
}

void WriteJournal::takeLoaded(const QString &fileName, const QVariantList &items, int setAside,
                              const QString &setAsideFile)
{
    // Read for a file let go meanwhile.
    if (fileName != m_fileName)
        return;
    m_setAside = setAside;
    m_setAsideFile = setAsideFile;
    for (const QVariant &item : items)
        m_leftOver[item.toMap().value(roadKey).toString()].append(item);
    m_loaded = true;
    if (!items.isEmpty())
        qInfo() << "WriteJournal::open:" << items.size() << "changes of an earlier run wait to be sent";
    emit loaded();
    emit changed();
}

void WriteJournal::close(int milliseconds)
{
    if (!isOpen())
        return;
    m_writeTimer.stop();
    flush(milliseconds);
    m_fileName.clear();
    m_site.clear();
    m_user.clear();
    m_siteUuid = QUuid();
    m_setAside = 0;
    m_setAsideFile.clear();
    m_parts.clear();
    m_leftOver.clear();
    m_loaded = false;
    emit changed();
}

void WriteJournal::setPart(const QObject *source, const QVariantList &items, bool waiting)
{
    if (!isOpen())
        return;
    Part &part = m_parts[source];
    if (part.items == items && part.waiting == waiting)
        return;
    part.items = items;
    part.waiting = waiting;
    schedule();
    emit changed();
}

void WriteJournal::removePart(const QObject *source)
{
    if (m_parts.remove(source) == 0)
        return;
    schedule();
    emit changed();
}

void WriteJournal::retire(const QObject *source, const QVariantList &items)
{
    // A source without a part kept nothing in this journal (it was opened after
    // the source last spoke, or is not open).
    if (m_parts.remove(source) == 0)
        return;
    for (const QVariant &item : items)
        m_leftOver[item.toMap().value(roadKey).toString()].append(item);
    schedule();
    emit changed();
}

QVariantList WriteJournal::take(const QString &road)
{
    // The taker's own part holds them from now on; until then they are in no
    // file write, so it puts them there at once.
    return m_leftOver.take(road);
}

int WriteJournal::pendingCount() const
{
    int count = 0;
    for (const Part &part : m_parts)
        count += part.items.size();
    for (const QVariantList &items : m_leftOver)
        count += items.size();
    return count;
}

bool WriteJournal::isWaiting() const
{
    for (const Part &part : m_parts) {
        if (part.waiting && !part.items.isEmpty())
            return true;
    }
    return false;
}

void WriteJournal::schedule()
{
    if (isOpen() && !m_writeTimer.isActive())
        m_writeTimer.start();
}

quint64 WriteJournal::write()
{
    m_writeTimer.stop();
    if (!isOpen())
        return 0;
    QVariantList items;
    for (const Part &part : qAsConst(m_parts))
        items += part.items;
    for (const QVariantList &left : qAsConst(m_leftOver))
        items += left;
    // Made into text on the journal's thread: pictures waiting to be uploaded
    // make it long.
    const QVariantMap root = journalRoot(m_site, m_user, m_siteUuid, items);
    quint64 generation = 0;
    {
        QMutexLocker lock(&m_writer->mutex);
        generation = ++m_writer->wanted;
        m_writer->fileName = m_fileName;
        m_writer->content = root;
    }
    const std::shared_ptr<Writer> writer = m_writer;
    m_queue->post([writer] {
        QMutexLocker lock(&writer->mutex);
        // A later state has been written already, or is the one to write now.
        if (writer->done >= writer->wanted)
            return;
        const quint64 generation = writer->wanted;
        const QString fileName = writer->fileName;
        const QVariantMap root = writer->content;
        lock.unlock();
        const bool ok = writeFile(fileName, root.isEmpty() ? QByteArray() : Util::JSON::toJson(root));
        lock.relock();
        writer->done = qMax(writer->done, generation);
        writer->lastWriteOk = ok;
        writer->written.wakeAll();
    });
    return generation;
}

bool WriteJournal::flush(int milliseconds)
{
    const quint64 generation = write();
    if (generation == 0)
        return false;
    QDeadlineTimer deadline(qMax(0, milliseconds));
    QMutexLocker lock(&m_writer->mutex);
    while (m_writer->done < generation) {
        if (!m_writer->written.wait(&m_writer->mutex, deadline))
            break;
    }
    return m_writer->done >= generation && m_writer->lastWriteOk;
}

} // namespace Logging
