/*
 * Passes settings calls on to an update-thread manager and converts setting values to and from
 * bytes. Operations made for a user hand that user to the manager before acting. shutdown() must
 * come before destruction; it clears the manager pointer, after which calls do nothing or return
 * an empty result. Simple scalars are encoded as JSON and other types as a binary QDataStream
 * blob.
 */
#include "database/settingsstore.h"

#include "database/settingupdatethreadmanager.h"
#include "util/json.h"
#include "util/stoprequest.h"

#include <QDataStream>
#include <QDebug>

#include <climits>

namespace Kelm {

namespace {

const char *const streamHeader = "kelm";
// Serves both as the writer's stream version and as the number stored after the header. Readers
// set their stream from the stored number, so blobs written with an earlier value are still read
// in their own format.
constexpr qint32 streamVersion = 19;
constexpr qint32 headerlessVersion = 12;
constexpr quint32 userTypeId = 1024;

bool isJsonScalar(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

// Positions the stream after the header (if any) and gives the stream version.
int readHeader(QDataStream &in)
{
    QString header;
    in >> header;
    if (in.status() == QDataStream::Ok && header == QLatin1String(streamHeader)) {
        qint32 version = 0;
        in >> version;
        return version;
    }
    // Without the header the bytes start directly with the QVariant. The attempt to read a header
    // has moved the stream and may have set an error, so both are reset before the caller reads
    // on.
    in.resetStatus();
    in.device()->seek(0);
    return headerlessVersion;
}

} // namespace

SettingsStore::SettingsStore(int intervalMs) : m_manager(new SettingUpdateThreadManager(intervalMs))
{
}

SettingsStore::~SettingsStore()
{
    // shutdown() leaves a null pointer, so this runs only when it was not called. The thread is
    // then stopped without the shutdownCache() step.
    if (m_manager) {
        qWarning() << "Kelm::SettingsStore was deleted without being shutdown";
        release();
    }
}

// Blocks until the manager reports the user's settings loaded; startLoading() hands the user over
// and returns without that wait.
void SettingsStore::setUser(const QString &user)
{
    if (!m_manager)
        return;
    m_manager->handUser(user);
    m_manager->waitLoaded();
}

void SettingsStore::startLoading(const QString &user)
{
    if (m_manager)
        m_manager->handUser(user);
}

// Also true after shutdown, so that a caller waiting for the load does not wait for a manager that
// is gone.
bool SettingsStore::isLoaded() const
{
    return !m_manager || m_manager->isLoaded();
}

void SettingsStore::setValue(const QString &user, const QString &key, const QVariant &value)
{
    if (!m_manager)
        return;
    m_manager->handUser(user);
    m_manager->setValue(key, value);
}

QVariant SettingsStore::value(const QString &user, const QString &key)
{
    if (!m_manager)
        return QVariant();
    m_manager->handUser(user);
    return m_manager->value(key);
}

void SettingsStore::remove(const QString &user, const QString &key)
{
    if (!m_manager)
        return;
    m_manager->handUser(user);
    m_manager->remove(key);
}

QList<Settings::Key> SettingsStore::keys(const QString &group)
{
    QList<Settings::Key> result;
    if (!m_manager)
        return result;
    const QStringList names = m_manager->keys(group);
    for (const QString &name : names)
        result << Settings::Key(name);
    return result;
}

void SettingsStore::sync()
{
    if (m_manager)
        m_manager->sync();
}

void SettingsStore::syncWithoutWaiting()
{
    if (m_manager)
        m_manager->syncWithoutWaiting();
}

void SettingsStore::setBacklog(const QString &folder, const QString &site, const QString &formerSite)
{
    if (m_manager)
        m_manager->setBacklog(folder, site, formerSite);
}

QString SettingsStore::backlogFile(const QString &user) const
{
    return m_manager ? m_manager->backlogFile(user) : QString();
}

void SettingsStore::clear(const QString &user)
{
    if (!m_manager)
        return;
    m_manager->handUser(user);
    m_manager->removeAll();
}

// The cache is shut down while the manager still exists, and only then is its thread stopped. A
// second call finds the null pointer and returns.
void SettingsStore::shutdown()
{
    if (!m_manager)
        return;
    m_manager->shutdownCache();
    release();
}

// Needs a non-null m_manager. The manager is deleted only when stop() succeeds, because a thread
// left running may still use it; the pointer is cleared either way.
void SettingsStore::release()
{
    // At the end of the run a pass still waiting for a server that does not answer
    // is not waited for: its thread is left to end with the process.
    if (m_manager->stop(Util::runEnding() ? SettingUpdateThreadManager::endOfRunWaitMs : ULONG_MAX))
        delete m_manager;
    else
        qWarning() << "Kelm::SettingsStore::shutdown: the update thread is still waiting for the settings database;"
                      " it is left to end with the program";
    m_manager = nullptr;
}

QString SettingsStore::fileName() const
{
    return QString();
}

QByteArray SettingsStore::encodeValue(const QVariant &value)
{
    if (isJsonScalar(value))
        return Util::JSON::toJson(value);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << QString::fromLatin1(streamHeader) << streamVersion << value;
    return bytes;
}

QVariant SettingsStore::decodeValue(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QVariant();
    // Tells a binary blob from JSON text, which cannot begin with zero bytes. QDataStream writes a
    // string's byte length first as a big-endian 32-bit number, so the four-letter header starts
    // with 00 00 00 08. A headerless blob starts with its 32-bit type id, for example 00 00 04 00
    // for 1024.
    if (bytes.size() >= 2 && bytes.at(0) == 0 && bytes.at(1) == 0)
        return dataToQVariant(bytes);
    return Util::JSON::toVariant(bytes);
}

QVariant SettingsStore::dataToQVariant(const QByteArray &bytes)
{
    {
        // Look ahead at the type, so that a type this program does not know is
        // skipped with a warning rather than read as garbage.
        QDataStream in(bytes);
        const int version = readHeader(in);
        in.setVersion(version);
        quint32 typeId = 0;
        in >> typeId;
        // The flag's value is not needed, but the byte must be consumed to reach the type name
        // behind it.
        if (version >= 8) {
            qint8 isNull = 0;
            in >> isNull;
        }
        if (typeId == userTypeId) {
            QByteArray name;
            in >> name;
            // A custom type must be registered under its stored name before its values are
            // decoded, as registerFieldMetaType() does for Kelm::Field. Otherwise the setting
            // reads as a null QVariant.
            if (QMetaType::type(name.constData()) == QMetaType::UnknownType) {
                qWarning("dataToQVariant: type %s unknown to QVariant.", name.constData());
                return QVariant();
            }
        }
        if (in.status() != QDataStream::Ok)
            return QVariant();
    }
    // A fresh stream starts again at the first byte, so the header is read a second time to reach
    // the QVariant itself.
    QDataStream in(bytes);
    in.setVersion(readHeader(in));
    QVariant value;
    in >> value;
    // Data that ends too early gives a null QVariant instead of a half-read value.
    if (in.status() != QDataStream::Ok)
        return QVariant();
    return value;
}

} // namespace Kelm
