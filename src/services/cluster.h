#pragma once

#include "util/credentials.h"

#include <QMetaType>
#include <QPair>
#include <QString>
#include <QUuid>

class QDebug;

//! A cluster (server group) of the family's servers: a uuid and a name, compared by
//! uuid. A machine that belongs to one names it in "cluster.conf" (group "cluster",
//! keys "uuid" and "name") in the configuration folder, or in the environment
//! (QUILLMERE_CLUSTER_UUID, QUILLMERE_CLUSTER_NAME, QUILLMERE_CLUSTER_SECRET).
class Cluster
{
public:
    Cluster() = default;
    Cluster(const QUuid &uuid, const QString &name) : uuid(uuid), name(name) {}

    bool isValid() const { return !uuid.isNull(); }
    bool operator==(const Cluster &other) const { return uuid == other.uuid; }
    bool operator!=(const Cluster &other) const { return uuid != other.uuid; }

    //! The local cluster; a valid answer is kept for the rest of the process, an
    //! invalid one is never kept, so later calls look again.
    static Cluster localCluster();
    //! The local cluster's uuid and shared secret; a null uuid and an empty text when
    //! either is not to be had. A complete pair is kept like localCluster's answer.
    static QPair<QUuid, QString> clusterSecret();
    //! The uuid text as user name and the secret as password.
    static Util::Credentials credentials();

    //! Read the sources now, keeping nothing.
    static Cluster readLocalCluster();
    static QPair<QUuid, QString> readClusterSecret();

    static QString configurationFile();
    static QString secretFile();

    QUuid uuid;
    QString name;
};

//! "Cluster: ", the uuid without braces and the name.
QDebug operator<<(QDebug debug, const Cluster &cluster);

Q_DECLARE_METATYPE(Cluster)
