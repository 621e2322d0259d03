/*
 * Keeps one file record of the asset database alive in memory. An object starts either from a
 * whole record, which makes it loaded at once, or from a bare id, which generate() later fills
 * from the server. get() and fromData() go through the current register, so callers asking for one
 * file share its object. The record is read and replaced under the mutex, while the loaded flag is
 * atomic and is read without it.
 */
#include "assets/file.h"

#include "assets/assetdatagenerator.h"
#include "assets/assetregister.h"
#include "assets/assetwriteback.h"
#include "clients/json/kelmapi.h"
#include "util/jsonclient.h"

#include <QDebug>

namespace Kelm {

File::File(const FileLocationData &record, bool registered) : m_record(record)
{
    noteId(m_record.fileData().fileID());
    m_loaded.store(true);
    setGeneratePending(false);
    if (registered) {
        if (AssetRegister *reg = AssetRegister::instance()) {
            m_registered = true;
            reg->addFile(this);
        }
    }
}

// Only the id is known here, so isValid() answers false until generate() has brought the record.
File::File(int fileId, bool registered)
{
    FileData data;
    data.setFileID(fileId);
    m_record = FileLocationData(data);
    noteId(fileId);
    if (registered) {
        if (AssetRegister *reg = AssetRegister::instance()) {
            m_registered = true;
            reg->addFile(this);
        }
    }
}

File::~File()
{
    disconnect();
    // From the register that holds it, which need not be the current one.
    if (AssetRegister *reg = heldBy())
        reg->removeFile(this);
}

FilePtr File::get(int fileId, int mode)
{
    AssetRegister *reg = AssetRegister::instance();
    if (!reg)
        return {};
    bool created = false;
    FilePtr file = reg->findOrCreateFile(fileId, created);
    return loadOrQueue(file, created, mode);
}

FilePtr File::fromData(const FileLocationData &record)
{
    AssetRegister *reg = AssetRegister::instance();
    if (!reg)
        return {};
    bool created = false;
    return reg->findOrCreateFile(record, created);
}

int File::id() const
{
    QMutexLocker lock(&m_mutex);
    return m_record.fileData().fileID();
}

int File::assetId() const
{
    QMutexLocker lock(&m_mutex);
    return m_record.fileData().asset().assetID();
}

FileLocationData File::locationData() const
{
    QMutexLocker lock(&m_mutex);
    return m_record;
}

void File::setData(const FileLocationData &record)
{
    QMutexLocker lock(&m_mutex);
    m_record = record;
    noteId(m_record.fileData().fileID());
}

Asset::GenerateResult File::generate()
{
    setGeneratePending(false);
    const int fileId = id();
    // Fetched with the mutex free, so readers are not held up by the server; id() has already
    // released it.
    const FileLocationData record = KelmAPI::getFileLocations(fileId);
    // An answer for another id counts as a failure too: asking for 7 and getting a record with id
    // 0 keeps the old record.
    if (Util::JSONClient::hasError() || record.fileData().fileID() != fileId) {
        // The record, the id and any unsent edit stay; the file reads as not loaded.
        qWarning() << "File::generate - could not load" << debugString() << Util::JSONClient::lastError();
        m_loaded.store(false);
        bumpRevision();
        emit valueChanged(ValidityField);
        return Done;
    }
    {
        QMutexLocker lock(&m_mutex);
        // Copied before the record is overwritten, because carryUnsent() needs the old header as
        // well as the new one.
        const AssetData unsent = m_record.fileData().asset();
        m_record = record;
        noteId(m_record.fileData().fileID());
        AssetWriteBack::carryUnsent(unsent, m_record.fileData().asset());
    }
    m_loaded.store(true);
    bumpRevision();
    // Emitted after the block above has released the mutex: a directly connected slot may call
    // id() or name(), and QMutex does not let the same thread lock twice.
    emit valueChanged(ValidityField);
    return Done;
}

bool File::isValid() const
{
    return m_loaded.load();
}

void File::invalidate()
{
    // Only the call that turns true into false signals, so repeated calls stay quiet.
    if (m_loaded.exchange(false))
        emit valueChanged(ValidityField);
}

QString File::debugString() const
{
    return QStringLiteral("FILE %1").arg(id());
}

QString File::name() const
{
    QMutexLocker lock(&m_mutex);
    return m_record.baseName();
}

QImage File::loadThumbnail()
{
    return {};
}

// Points into the record itself and takes no lock; the base class reaches the mutex through
// recordLock().
AssetData *File::assetData()
{
    return &m_record.fileData().asset();
}

const AssetData *File::assetData() const
{
    return &m_record.fileData().asset();
}

int File::statusFlags() const
{
    QMutexLocker lock(&m_mutex);
    return m_record.statusFlags();
}

bool File::update()
{
    return writeBackHeader(m_mutex, m_record.fileData().asset());
}

} // namespace Kelm
