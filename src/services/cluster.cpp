/*
 * Finds out which cluster this machine belongs to and the secret it shares, from the environment
 * first and then from the configuration files. The read functions do the lookup afresh;
 * localCluster and clusterSecret wrap them and keep the first complete answer for all threads.
 * Credentials are built from the kept pair.
 */
#include "services/cluster.h"

#include "util/publicdocuments.h"
#include "util/utilities.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <shared_mutex>
#include <QSettings>

namespace {

// Answers worth keeping, written once by whichever thread finds them first.
struct Kept
{
    // Guards both answers: shared for looking, exclusive for storing.
    std::shared_mutex lock;
    Cluster cluster;
    QPair<QUuid, QString> secret;
};

Kept &kept()
{
    // Created on first use, which C++ makes thread-safe, so callers do not depend on the order of
    // static initialisation.
    static Kept k;
    return k;
}

} // namespace

QString Cluster::configurationFile()
{
    return Util::configFilePath(QStringLiteral("quillmere"), QStringLiteral("cluster.conf"));
}

QString Cluster::secretFile()
{
    return Util::configFilePath(QStringLiteral("quillmere"), QStringLiteral("cluster.secret"));
}

Cluster Cluster::localCluster()
{
    Kept &k = kept();
    {
        std::shared_lock<std::shared_mutex> lock(k.lock);
        if (k.cluster.isValid())
            return k.cluster;
    }
    // The lookup runs without the lock, so slow file access does not block other threads. Several
    // threads may look at once; the second check under the exclusive lock lets the first stored
    // answer win, and all of them return that one.
    const Cluster found = readLocalCluster();
    if (found.isValid()) {
        std::unique_lock<std::shared_mutex> lock(k.lock);
        if (!k.cluster.isValid())
            k.cluster = found;
        return k.cluster;
    }
    return found;
}

Cluster Cluster::readLocalCluster()
{
    Cluster cluster(QUuid(qEnvironmentVariable("QUILLMERE_CLUSTER_UUID")), qEnvironmentVariable("QUILLMERE_CLUSTER_NAME"));
    // The environment alone suffices only with both values. Otherwise the file must exist, and it
    // fills in just what is missing: a uuid from the environment is kept and joined by the name
    // from the file.
    if (cluster.isValid() && !cluster.name.isEmpty())
        return cluster;
    const QString path = configurationFile();
    if (!QFileInfo::exists(path)) {
        qWarning() << "Cluster::localCluster - local machine is not part of a cluster";
        return Cluster();
    }
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        qWarning().noquote() << "Cluster::localCluster - failed to read " + path;
        return Cluster();
    }
    file.beginGroup(QStringLiteral("cluster"));
    if (cluster.uuid.isNull())
        cluster.uuid = QUuid(file.value(QStringLiteral("uuid"), QString()).toString());
    if (cluster.name.isEmpty())
        cluster.name = file.value(QStringLiteral("name"), QString()).toString();
    if (!cluster.isValid()) {
        qWarning() << "Cluster::localCluster - configuration is not valid" << cluster;
        return Cluster();
    }
    return cluster;
}

QPair<QUuid, QString> Cluster::clusterSecret()
{
    Kept &k = kept();
    {
        std::shared_lock<std::shared_mutex> lock(k.lock);
        if (!k.secret.first.isNull() && !k.secret.second.isEmpty())
            return k.secret;
    }
    const QPair<QUuid, QString> found = readClusterSecret();
    if (!found.first.isNull() && !found.second.isEmpty()) {
        std::unique_lock<std::shared_mutex> lock(k.lock);
        // Both halves must be present for the pair to count as kept, so an incomplete result is
        // looked up again at the next call.
        if (k.secret.first.isNull() || k.secret.second.isEmpty())
            k.secret = found;
        return k.secret;
    }
    return found;
}

QPair<QUuid, QString> Cluster::readClusterSecret()
{
    // Uses the reading variant, not localCluster, so that this function keeps nothing either.
    const Cluster local = readLocalCluster();
    if (!local.isValid()) {
        qWarning() << "Cluster::clusterSecret - configuration is not valid";
        return {};
    }
    const QString fromEnvironment = qEnvironmentVariable("QUILLMERE_CLUSTER_SECRET");
    if (!fromEnvironment.isEmpty())
        return { local.uuid, fromEnvironment };
    const QString path = secretFile();
    QFile file(path);
    if (!file.exists()) {
        qWarning() << "Cluster::clusterSecret - secrets file does not exist at" << path;
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Cluster::clusterSecret - failed to open secret file - is setuid enabled? (Run role assistant "
                      "or setup script)";
        return {};
    }
    const QByteArray content = file.readAll();
    if (content.isEmpty()) {
        qWarning() << "Cluster::clusterSecret - failed to read secret file - is setuid enabled?";
        return {};
    }
    // The secret is the text up to a zero byte, if the file holds one.
    const QString secret = QString::fromUtf8(content.constData(), int(qstrnlen(content.constData(), uint(content.size()))));
    if (secret.isEmpty())
        qWarning() << "Cluster::clusterSecret - read secret was invalid";
    return { local.uuid, secret };
}

Util::Credentials Cluster::credentials()
{
    const QPair<QUuid, QString> secret = clusterSecret();
    // A null uuid becomes an empty user name instead of a uuid text made of zeros.
    return Util::Credentials(secret.first.isNull() ? QString() : Util::uuidString(secret.first), secret.second);
}

QDebug operator<<(QDebug debug, const Cluster &cluster)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << "Cluster: " << Util::uuidString(cluster.uuid) << cluster.name;
    return debug;
}
