/*
 * Maps the blocks that the LRU base manages to files in one folder. m_files records the name and
 * length of each block's file and has to agree with the base's list: a block whose write fails is
 * dropped from the base, and removing a block takes it out of both. At start the folder is scanned
 * and m_files is rebuilt from the file names. A folder that can't be made or read leaves m_usable
 * false, and then nothing is scanned or written.
 */
#include "player/cachefilelayer.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <limits>

namespace Cache {

namespace {

const QLatin1String blockFilePrefix("kelmcache-");
const QLatin1String stampFilePrefix("kelmstamp-");
// A stamp is a few hundred bytes of JSON; anything larger was not written here.
constexpr qint64 MaxStampFileSize = 64 * 1024;

// Checks no bounds: the caller must know that the text reaches from + digits. Up to 16 digits fit
// the result; "0000001f" gives 31. On a bad digit *value stays as it was.
bool blockNameHex(const QString &text, int from, int digits, quint64 *value)
{
    quint64 v = 0;
    for (int i = from; i < from + digits; ++i) {
        const ushort c = text.at(i).unicode();
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = (v << 4) | quint64(d);
    }
    *value = v;
    return true;
}

} // namespace

FileLayer::FileLayer(const QDir &dir, quint32 blockSize, quint32 maxBlocks)
    : AbstractLRULayer(blockSize, maxBlocks), m_dir(dir)
{
    if (!m_dir.exists()) {
        QDir parent(m_dir);
        const QString name = QFileInfo(m_dir.absolutePath()).fileName();
        // mkdir makes a single level: when the parent folder is missing too, the layer stays
        // unusable.
        if (!parent.cdUp() || !parent.mkdir(name)) {
            qWarning() << "Cache::FileLayer - could not make cache dir" << m_dir.absolutePath();
            return;
        }
    }
    if (!QFileInfo(m_dir.absolutePath()).isReadable()) {
        qWarning() << "Cache::FileLayer - cache dir is not readable" << m_dir.absolutePath();
        return;
    }
    m_usable = true;
    scanCacheDir();
}

int FileLayer::blockCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_files.size();
}

// Numbers are zero-padded hex so that the name has a fixed length: age 31, offset 1048576 and
// length 65536 give 0000001f, 0000000000100000 and 00010000. This holds while age and length fit
// 32 bits.
QString FileLayer::blockFileName(qint64 age, const QUuid &fileId, qint64 offset, qint64 length)
{
    return blockFilePrefix + QStringLiteral("%1-%2-%3-%4")
                                 .arg(age, 8, 16, QLatin1Char('0'))
                                 .arg(fileId.toString())
                                 .arg(offset, 16, 16, QLatin1Char('0'))
                                 .arg(length, 8, 16, QLatin1Char('0'));
}

bool FileLayer::parseBlockFileName(const QString &name, BlockFileName *fields)
{
    // "kelmcache-" age(8) "-" "{" uuid(36) "}" "-" offset(16) "-" length(8)
    constexpr int Length = 10 + 8 + 1 + 38 + 1 + 16 + 1 + 8;
    // With the length known to be 83, the fixed positions read below all exist.
    if (name.size() != Length || !name.startsWith(blockFilePrefix))
        return false;
    int at = 10;
    quint64 age = 0, offset = 0, size = 0;
    if (!blockNameHex(name, at, 8, &age) || name.at(at + 8) != QLatin1Char('-'))
        return false;
    // Moves to 19, the opening brace; the closing one is at 56, the offset starts at 58 and the
    // length at 75.
    at += 9;
    if (name.at(at) != QLatin1Char('{') || name.at(at + 37) != QLatin1Char('}'))
        return false;
    // QUuid turns malformed text into a null id without reporting it, so the digit groups are
    // checked by hand first.
    static const int groups[] = { 8, 4, 4, 4, 12 };
    int p = at + 1;
    for (int g = 0; g < 5; ++g) {
        quint64 ignored = 0;
        if (!blockNameHex(name, p, groups[g], &ignored))
            return false;
        p += groups[g];
        if (g < 4) {
            if (name.at(p) != QLatin1Char('-'))
                return false;
            ++p;
        }
    }
    const QUuid id(name.mid(at, 38));
    at += 38;
    if (name.at(at) != QLatin1Char('-') || !blockNameHex(name, at + 1, 16, &offset))
        return false;
    at += 17;
    if (name.at(at) != QLatin1Char('-') || !blockNameHex(name, at + 1, 8, &size))
        return false;
    // Sixteen hex digits can exceed qint64, and the cast below would then give a negative offset.
    if (offset > quint64(std::numeric_limits<qint64>::max()))
        return false;
    fields->age = qint64(age);
    fields->fileId = id;
    fields->offset = qint64(offset);
    fields->size = qint64(size);
    return true;
}

bool FileLayer::checkBlockFile(const QString &path, const BlockFileName &fields) const
{
    const QFileInfo info(path);
    // writeBlock writes under the final name, so a run that ended in the middle of a write can
    // leave a file shorter than its name says.
    if (info.size() != fields.size) {
        qWarning() << "Cache::FileLayer: size didn't match size in name" << path;
        return false;
    }
    if (fields.size > qint64(blockSize())) {
        qWarning() << "Cache::FileLayer: size too big - removing" << path;
        return false;
    }
    // A folder filled with another block size can fail here: with blocks of 65536 bytes, offset
    // 131072 is block 2 but 100000 is none. The index limit keeps the cast in scanCacheDir from
    // overflowing.
    if (fields.size == 0 || fields.offset % blockSize() != 0
        || fields.offset / blockSize() > std::numeric_limits<qint32>::max()) {
        qWarning().noquote() << "Cache::FileLayer: " + path + " does not start on a block boundary";
        return false;
    }
    return true;
}

void FileLayer::scanCacheDir()
{
    const QStringList names = m_dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    QStringList stamps;
    for (const QString &name : names) {
        if (name.startsWith(stampFilePrefix)) {
            // Held back until the blocks are listed, since a stamp may come before its blocks.
            stamps.append(name);
            continue;
        }
        BlockFileName fields;
        if (!parseBlockFileName(name, &fields)) {
            // Foreign names are left alone; deletion is for files named like a block that fail the
            // checks below.
            qWarning() << "Cache::FileLayer: ignoring file" << name;
            continue;
        }
        const QString path = m_dir.filePath(name);
        if (!checkBlockFile(path, fields)) {
            qWarning() << "Cache::FileLayer: removing file" << name;
            QFile::remove(path);
            continue;
        }
        const BlockId id{ fields.fileId, qint32(fields.offset / blockSize()) };
        if (!addExistingBlock(fields.age, id)) {
            qWarning() << "Cache::FileLayer: block not accepted - removing " << name;
            QFile::remove(path);
            continue;
        }
        // Entered after the base accepted the block, so that both list the same blocks.
        m_files.insert(id, BlockFile{ name, fields.size });
    }
    // A stamp without blocks vouches for nothing.
    QSet<QUuid> withBlocks;
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
        withBlocks.insert(it.key().fileId);
    for (const QString &name : qAsConst(stamps)) {
        const QUuid id(name.mid(stampFilePrefix.size()));
        if (id.isNull() || !withBlocks.contains(id))
            QFile::remove(m_dir.filePath(name));
    }
}

// Takes no lock, though blockCount reads m_files under m_mutex: the caller has to hold it. The
// same goes for writeBlock and removeBlock.
QByteArray FileLayer::readBlock(const BlockId &id)
{
    const auto it = m_files.constFind(id);
    if (it == m_files.constEnd())
        return QByteArray();
    const QString path = m_dir.filePath(it->name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Cache::FileLayer - couldn't open file for reading" << path << file.errorString();
        return QByteArray();
    }
    // One byte more than expected is asked for, so that a file that has grown shows up as a wrong
    // size too.
    const QByteArray data = file.read(it->length + 1);
    if (data.isEmpty()) {
        qWarning() << "Cache::FileLayer - error reading file" << path << file.errorString();
        return QByteArray();
    }
    if (data.size() != it->length) {
        qWarning() << "Cache::FileLayer - got wrong amount from file" << path << file.errorString();
        file.close();
        removeBlock(id);
        return QByteArray();
    }
    return data;
}

void FileLayer::writeBlock(qint64 age, const BlockId &id, const QByteArray &data)
{
    // A block offered again (its file went missing or unreadable) replaces its old file.
    const auto old = m_files.find(id);
    if (old != m_files.end()) {
        QFile::remove(m_dir.filePath(old->name));
        m_files.erase(old);
    }
    const QString name = blockFileName(age, id.fileId, blockOffset(id.index), data.size());
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!m_usable || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "Cache::FileLayer - couldn't open file for writing" << path << file.errorString();
        // The base's version is called because m_files has no entry for this block; the override
        // would warn of a missing file.
        AbstractLRULayer::removeBlock(id);
        return;
    }
    const qint64 written = file.write(data);
    // Closing flushes buffered data, so a full disk may show up just here; the error is checked
    // afterwards.
    file.close();
    if (written != data.size() || file.error() != QFileDevice::NoError) {
        qWarning() << "Cache::FileLayer - failed to write to file" << path << file.errorString();
        QFile::remove(path);
        AbstractLRULayer::removeBlock(id);
        return;
    }
    m_files.insert(id, BlockFile{ name, data.size() });
}

void FileLayer::removeBlock(const BlockId &id)
{
    AbstractLRULayer::removeBlock(id);
    const auto it = m_files.find(id);
    if (it == m_files.end()) {
        qWarning() << "Cache::FileBlock - unexpectedly missing file" << id.fileId << id.index;
        return;
    }
    QFile file(m_dir.filePath(it->name));
    if (!file.remove())
        qWarning() << "Cache::FileBlock - failed to remove file" << it->name << file.errorString();
    m_files.erase(it);
}

void FileLayer::removeFile(const QUuid &fileId)
{
    AbstractLRULayer::removeFile(fileId);
    QMutexLocker lock(&m_mutex);
    QFile::remove(stampPath(fileId));
}

QString FileLayer::stampPath(const QUuid &fileId) const
{
    return m_dir.filePath(stampFilePrefix + fileId.toString());
}

FileStamp FileLayer::storedStamp(const QUuid &fileId)
{
    QMutexLocker lock(&m_mutex);
    QFile file(stampPath(fileId));
    if (!m_usable || !file.open(QIODevice::ReadOnly))
        return FileStamp();
    if (file.size() > MaxStampFileSize) {
        qWarning() << "Cache::FileLayer: stamp too large" << file.fileName();
        return FileStamp();
    }
    return FileStamp::fromJson(file.read(MaxStampFileSize));
}

void FileLayer::storeStamp(const QUuid &fileId, const FileStamp &stamp)
{
    QMutexLocker lock(&m_mutex);
    if (!m_usable)
        return;
    // QSaveFile replaces the stamp at commit(), so a failed write leaves the previous one whole.
    QSaveFile file(stampPath(fileId));
    if (!file.open(QIODevice::WriteOnly) || file.write(stamp.toJson()) < 0 || !file.commit())
        qWarning() << "Cache::FileLayer: could not write stamp" << file.fileName() << file.errorString();
}

} // namespace Cache
