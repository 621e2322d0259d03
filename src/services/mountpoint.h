#pragma once

#include "data/credentialsset.h"

#include <QMetaType>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <memory>

class QDataStream;

namespace Util {

//! One mounted media space as service details and the ingest servers carry it. Each
//! copy owns its data alone: copying copies every field.
class MountPoint
{
public:
    MountPoint();
    MountPoint(const MountPoint &other);
    MountPoint &operator=(const MountPoint &other);
    ~MountPoint();

    //! Reads a map; the identifier, name, kind, structure and the three flags are
    //! always assigned, the database id and the vendor only when present, then the
    //! credentials for the kind and vendor. Always true.
    bool fromJSON(const QVariant &value);
    //! Flag 64 writes secrets masked.
    QVariant toJSON(int flags = 0) const;

    QUuid mediaSpaceId() const;
    void setMediaSpaceId(const QUuid &id);
    qint32 mediaSpaceDatabaseId() const;
    void setMediaSpaceDatabaseId(qint32 id);
    QString mediaSpaceName() const;
    void setMediaSpaceName(const QString &name);
    qint32 spaceType() const;
    void setSpaceType(qint32 kind);
    qint32 vendor() const;
    void setVendor(qint32 vendor);
    qint32 structureType() const;
    void setStructureType(qint32 type);
    const Kelm::CredentialsSet &credentials() const;
    Kelm::CredentialsSet &credentials();
    bool readOnly() const;
    void setReadOnly(bool readOnly);
    bool supportsEwc() const;
    void setSupportsEwc(bool supports);
    bool maintenanceMode() const;
    void setMaintenanceMode(bool on);

    //! The format version of the stream form.
    static constexpr qint32 streamVersion = 14;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace Util

//! qint32 14, then the map of toJSON(0) as a QVariant.
QDataStream &operator<<(QDataStream &stream, const Util::MountPoint &mount);
//! Another format version is skipped, leaving the mount point as it was.
QDataStream &operator>>(QDataStream &stream, Util::MountPoint &mount);

Q_DECLARE_METATYPE(Util::MountPoint)
