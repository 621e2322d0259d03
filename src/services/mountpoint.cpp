#include "services/mountpoint.h"

#include "data/mediaspacedata.h"
#include "data/storagekind.h"
#include "util/utilities.h"
#include "util/variantnumber.h"
#include "util/variantstream.h"

#include <QDataStream>
#include <QDebug>
#include <QVariantMap>

#include <limits>

namespace {

const int registered = [] {
    qRegisterMetaType<Util::MountPoint>("Util::MountPoint");
    qRegisterMetaTypeStreamOperators<Util::MountPoint>("Util::MountPoint");
    return 0;
}();

} // namespace

namespace Util {

struct MountPoint::Data
{
    QUuid mediaSpaceId;
    qint32 mediaSpaceDatabaseId = -1;
    QString mediaSpaceName;
    qint32 spaceType = 0;
    qint32 vendor = 0;
    qint32 structureType = 0;
    Kelm::CredentialsSet credentials;
    bool readOnly = false;
    bool supportsEwc = false;
    bool maintenanceMode = false;
};

MountPoint::MountPoint() : d(new Data)
{
    Q_UNUSED(registered);
}

MountPoint::MountPoint(const MountPoint &other) : d(new Data(*other.d)) {}

MountPoint &MountPoint::operator=(const MountPoint &other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}

MountPoint::~MountPoint() = default;

bool MountPoint::fromJSON(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    const auto text = [&map](const char *key) { return map.value(QLatin1String(key)).toString(); };
    const auto flag = [&map](const char *key) { return map.value(QLatin1String(key)).toBool(); };
    d->mediaSpaceId = QUuid(text("media_space_id"));
    d->mediaSpaceName = text("media_space_name");
    d->spaceType = map.contains(QStringLiteral("space_type")) ? Kelm::storageKindFromString(text("space_type")) : 0;
    d->structureType = map.contains(QStringLiteral("space_structure_type"))
        ? Kelm::MediaSpaceData::typeFromName(text("space_structure_type"))
        : 0;
    d->supportsEwc = flag("supports_ewc");
    d->readOnly = flag("read_only");
    d->maintenanceMode = flag("maintenance_mode");
    if (map.contains(QStringLiteral("media_space_database_id"))) {
        qint64 id = -1;
        if (!Util::variantToInteger(map.value(QStringLiteral("media_space_database_id")), id)
            || id < std::numeric_limits<qint32>::min() || id > std::numeric_limits<qint32>::max())
            id = -1;
        d->mediaSpaceDatabaseId = qint32(id);
    }
    if (map.contains(QStringLiteral("vendor"))) {
        const QVariant vendor = map.value(QStringLiteral("vendor"));
        d->vendor = vendor.isNull() ? 0 : Kelm::storageVendorFromString(vendor.toString());
    }
    if (map.contains(QStringLiteral("credentials")))
        d->credentials.fromJSON(map.value(QStringLiteral("credentials")), d->spaceType, d->vendor);
    return true;
}

QVariant MountPoint::toJSON(int flags) const
{
    QVariantMap map;
    map.insert(QStringLiteral("media_space_id"),
               d->mediaSpaceId.isNull() ? QVariant() : QVariant(Util::uuidString(d->mediaSpaceId)));
    if (d->mediaSpaceDatabaseId > 0)
        map.insert(QStringLiteral("media_space_database_id"), d->mediaSpaceDatabaseId);
    map.insert(QStringLiteral("media_space_name"), d->mediaSpaceName);
    map.insert(QStringLiteral("space_type"), Kelm::storageKindToString(d->spaceType));
    map.insert(QStringLiteral("space_structure_type"), Kelm::MediaSpaceData::structureTypeName(d->structureType));
    if (d->vendor != 0)
        map.insert(QStringLiteral("vendor"), Kelm::storageVendorToString(d->vendor));
    map.insert(QStringLiteral("supports_ewc"), d->supportsEwc);
    map.insert(QStringLiteral("read_only"), d->readOnly);
    map.insert(QStringLiteral("maintenance_mode"), d->maintenanceMode);
    map.insert(QStringLiteral("credentials"), d->credentials.toJSON(d->spaceType, d->vendor, flags));
    return map;
}

QUuid MountPoint::mediaSpaceId() const { return d->mediaSpaceId; }
void MountPoint::setMediaSpaceId(const QUuid &id) { d->mediaSpaceId = id; }
qint32 MountPoint::mediaSpaceDatabaseId() const { return d->mediaSpaceDatabaseId; }
void MountPoint::setMediaSpaceDatabaseId(qint32 id) { d->mediaSpaceDatabaseId = id; }
QString MountPoint::mediaSpaceName() const { return d->mediaSpaceName; }
void MountPoint::setMediaSpaceName(const QString &name) { d->mediaSpaceName = name; }
qint32 MountPoint::spaceType() const { return d->spaceType; }
void MountPoint::setSpaceType(qint32 kind) { d->spaceType = kind; }
qint32 MountPoint::vendor() const { return d->vendor; }
void MountPoint::setVendor(qint32 vendor) { d->vendor = vendor; }
qint32 MountPoint::structureType() const { return d->structureType; }
void MountPoint::setStructureType(qint32 type) { d->structureType = type; }
const Kelm::CredentialsSet &MountPoint::credentials() const { return d->credentials; }
Kelm::CredentialsSet &MountPoint::credentials() { return d->credentials; }
bool MountPoint::readOnly() const { return d->readOnly; }
void MountPoint::setReadOnly(bool readOnly) { d->readOnly = readOnly; }
bool MountPoint::supportsEwc() const { return d->supportsEwc; }
void MountPoint::setSupportsEwc(bool supports) { d->supportsEwc = supports; }
bool MountPoint::maintenanceMode() const { return d->maintenanceMode; }
void MountPoint::setMaintenanceMode(bool on) { d->maintenanceMode = on; }

} // namespace Util

QDataStream &operator<<(QDataStream &stream, const Util::MountPoint &mount)
{
    return stream << Util::MountPoint::streamVersion << mount.toJSON(0);
}

QDataStream &operator>>(QDataStream &stream, Util::MountPoint &mount)
{
    qint32 version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok)
        return stream;
    if (version != Util::MountPoint::streamVersion) {
        qDebug() << "MountPoint >> unexpected format";
        return stream;
    }
    QVariant value;
    Util::readVariant(stream, value);
    if (stream.status() == QDataStream::Ok)
        mount.fromJSON(value);
    return stream;
}
