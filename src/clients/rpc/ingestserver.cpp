#include "clients/rpc/ingestserver.h"

#include "clients/rpc/rpcmetatypes.h"

namespace iingest {

using namespace Ingest;

namespace {
//! The stream-form version of a mount point.
constexpr qint32 kMountPointFormat = 14;
} // namespace

IngestServer::IngestServer(QObject *parent) : ClientObject(parent)
{
    QRPC::registerMetaTypes();
}

QString IngestServer::interfaceName() const
{
    return QStringLiteral("IngestServer");
}

void IngestServer::pingServer() { call<void>(&throwException, 0); }
Version IngestServer::version() { return call<Version>(&throwException, 1); }
QString IngestServer::build() { return call<QString>(&throwException, 2); }
Version IngestServer::release() { return call<Version>(&throwException, 3); }
QUuid IngestServer::id() { return call<QUuid>(&throwException, 4); }
QUuid IngestServer::routerID() { return call<QUuid>(&throwException, 5); }
void IngestServer::setRouterID(const QUuid &id) { call<void>(&throwException, 6, id); }
int IngestServer::channels() { return call<qint32>(&throwException, 7); }

void IngestServer::login(const QString &username, const QString &password)
{
    call<void>(&throwException, 8, username, password);
}

void IngestServer::logout() { call<void>(&throwException, 9); }
void IngestServer::postLogout() { post(9); }
QList<Source> IngestServer::getIngestSources() { return call<QList<Source>>(&throwException, 10); }
QList<OutputFormat> IngestServer::getOutputFormats() { return call<QList<OutputFormat>>(&throwException, 11); }

QList<OutputFormat> IngestServer::getSuitableOutputFormats(const QUuid &uid, const QString &regionalFrameRate)
{
    return call<QList<OutputFormat>>(&throwException, 12, uid, regionalFrameRate);
}

QList<OutputFormat> IngestServer::getSuitableOutputFormats(const Media::FrameFormat &frameFormat)
{
    return call<QList<OutputFormat>>(&throwException, 13, frameFormat);
}

QStringList IngestServer::getIngestPlugins() { return call<QStringList>(&throwException, 14); }
QStringList IngestServer::getOutputPlugins() { return call<QStringList>(&throwException, 15); }

QUuid IngestServer::createOutputModule(const QString &pluginName, const QString &auth, const QVariant &config)
{
    return call<QUuid>(&throwException, 16, pluginName, auth, config);
}

void IngestServer::destroyOutputModule(const QUuid &id) { call<void>(&throwException, 17, id); }

void IngestServer::connectInputToOutput(const QUuid &input, const QUuid &output)
{
    call<void>(&throwException, 18, input, output);
}

void IngestServer::disconnectOutput(const QUuid &output) { call<void>(&throwException, 19, output); }

QUuid IngestServer::getIngestModule(const QString &pluginName, const QVariant &config)
{
    return call<QUuid>(&throwException, 20, pluginName, config);
}

QList<Directory> IngestServer::getDirectoryListing(const QString &path, const QString &mediaspace)
{
    return call<QList<Directory>>(&throwException, 21, path, mediaspace);
}

bool IngestServer::makeDirectory(const QString &path, const QString &mediaspace)
{
    return call<bool>(&throwException, 22, path, mediaspace);
}

void IngestServer::mount(const QVariantMap &mountpoint)
{
    call<void>(&throwException, 23, kMountPointFormat, QVariant(mountpoint));
}

void IngestServer::unmount(const QString &id) { call<void>(&throwException, 24, id); }
void IngestServer::postUnmount(const QString &id) { post(24, id); }
bool IngestServer::isMounted(const QString &id) { return call<bool>(&throwException, 25, id); }
QStringList IngestServer::mounted() { return call<QStringList>(&throwException, 26); }
DiskInfo IngestServer::getMountDiskInfo(const QString &id) { return call<DiskInfo>(&throwException, 27, id); }

bool IngestServer::acquireSource(int channel_db_id, const QUuid &source_id, int as)
{
    return call<bool>(&throwException, 28, qint32(channel_db_id), source_id, qint32(as));
}

void IngestServer::releaseSource(int channel_db_id, const QUuid &source_id, int as)
{
    call<void>(&throwException, 29, qint32(channel_db_id), source_id, qint32(as));
}

AcquiredSourceList IngestServer::getSourceUse() { return call<AcquiredSourceList>(&throwException, 30); }

JobDescriptionList IngestServer::getCaptureJobs(const QString &user, int channel_db_id, JobTypes jobTypes,
                                                JobStates jobStates)
{
    return call<JobDescriptionList>(&throwException, 31, user, qint32(channel_db_id), jobTypes, jobStates);
}

QVariant IngestServer::checkIngestServerDetails() { return call<QVariant>(&throwException, 32); }
int IngestServer::streamingPort() { return call<qint32>(&throwException, 33); }

void IngestServer::versionLater(QObject *context, std::function<void(const Version &)> done,
                                QRPC::FailureCallback failed)
{
    callLater<Version>(&throwException, 1, context, std::move(done), std::move(failed));
}

void IngestServer::buildLater(QObject *context, std::function<void(const QString &)> done,
                              QRPC::FailureCallback failed)
{
    callLater<QString>(&throwException, 2, context, std::move(done), std::move(failed));
}

void IngestServer::releaseLater(QObject *context, std::function<void(const Version &)> done,
                                QRPC::FailureCallback failed)
{
    callLater<Version>(&throwException, 3, context, std::move(done), std::move(failed));
}

void IngestServer::idLater(QObject *context, std::function<void(const QUuid &)> done, QRPC::FailureCallback failed)
{
    callLater<QUuid>(&throwException, 4, context, std::move(done), std::move(failed));
}

void IngestServer::loginLater(const QString &username, const QString &password, QObject *context,
                              std::function<void()> done, QRPC::FailureCallback failed)
{
    callLater<void>(&throwException, 8, context, std::move(done), std::move(failed), username, password);
}

void IngestServer::getIngestSourcesLater(QObject *context, std::function<void(const QList<Source> &)> done,
                                         QRPC::FailureCallback failed)
{
    callLater<QList<Source>>(&throwException, 10, context, std::move(done), std::move(failed));
}

void IngestServer::getSourceUseLater(QObject *context, std::function<void(const AcquiredSourceList &)> done,
                                     QRPC::FailureCallback failed)
{
    callLater<AcquiredSourceList>(&throwException, 30, context, std::move(done), std::move(failed));
}

void IngestServer::getCaptureJobsLater(const QString &user, int channel_db_id, JobTypes jobTypes,
                                       JobStates jobStates, QObject *context,
                                       std::function<void(const JobDescriptionList &)> done,
                                       QRPC::FailureCallback failed)
{
    callLater<JobDescriptionList>(&throwException, 31, context, std::move(done), std::move(failed), user,
                                  qint32(channel_db_id), jobTypes, jobStates);
}

void IngestServer::getOutputFormatsLater(QObject *context, std::function<void(const QList<OutputFormat> &)> done,
                                         QRPC::FailureCallback failed)
{
    callLater<QList<OutputFormat>>(&throwException, 11, context, std::move(done), std::move(failed));
}

void IngestServer::acquireSourceLater(int channel_db_id, const QUuid &source_id, int as, QObject *context,
                                      std::function<void(const bool &)> done, QRPC::FailureCallback failed)
{
    callLater<bool>(&throwException, 28, context, std::move(done), std::move(failed), qint32(channel_db_id),
                    source_id, qint32(as));
}

void IngestServer::releaseSourceLater(int channel_db_id, const QUuid &source_id, int as, QObject *context,
                                      std::function<void()> done, QRPC::FailureCallback failed)
{
    callLater<void>(&throwException, 29, context, std::move(done), std::move(failed), qint32(channel_db_id),
                    source_id, qint32(as));
}

void IngestServer::mountedLater(QObject *context, std::function<void(const QStringList &)> done,
                                QRPC::FailureCallback failed)
{
    callLater<QStringList>(&throwException, 26, context, std::move(done), std::move(failed));
}

void IngestServer::getMountDiskInfoLater(const QString &id, QObject *context,
                                         std::function<void(const DiskInfo &)> done, QRPC::FailureCallback failed)
{
    callLater<DiskInfo>(&throwException, 27, context, std::move(done), std::move(failed), id);
}

void IngestServer::streamingPortLater(QObject *context, std::function<void(const qint32 &)> done,
                                      QRPC::FailureCallback failed)
{
    callLater<qint32>(&throwException, 33, context, std::move(done), std::move(failed));
}

void IngestServer::routerIDLater(QObject *context, std::function<void(const QUuid &)> done,
                                 QRPC::FailureCallback failed)
{
    callLater<QUuid>(&throwException, 5, context, std::move(done), std::move(failed));
}

void IngestServer::createOutputModuleLater(const QString &pluginName, const QString &auth, const QVariant &config,
                                           QObject *context, std::function<void(const QUuid &)> done,
                                           QRPC::FailureCallback failed)
{
    callLater<QUuid>(&throwException, 16, context, std::move(done), std::move(failed), pluginName, auth, config);
}

void IngestServer::connectInputToOutputLater(const QUuid &input, const QUuid &output, QObject *context,
                                             std::function<void()> done, QRPC::FailureCallback failed)
{
    callLater<void>(&throwException, 18, context, std::move(done), std::move(failed), input, output);
}

void IngestServer::disconnectOutputLater(const QUuid &output, QObject *context, std::function<void()> done,
                                         QRPC::FailureCallback failed)
{
    callLater<void>(&throwException, 19, context, std::move(done), std::move(failed), output);
}

void IngestServer::destroyOutputModuleLater(const QUuid &id, QObject *context, std::function<void()> done,
                                            QRPC::FailureCallback failed)
{
    callLater<void>(&throwException, 17, context, std::move(done), std::move(failed), id);
}

void IngestServer::postDisconnectOutput(const QUuid &output) { post(19, output); }
void IngestServer::postDestroyOutputModule(const QUuid &id) { post(17, id); }

void IngestServer::handleSignalPacket(const QByteArray &payload)
{
    QDataStream in(payload);
    qint32 number = -1;
    in >> number;
    if (signalReadFailed(in, number))
        return;
    QUuid id;
    switch (number) {
    case 0:
        emit pingClient();
        break;
    case 1: {
        QStringList ids;
        if (readSignal(in, number, ids))
            emit mountedChanged(ids);
        break;
    }
    case 2: {
        AcquiredSourceList sources;
        if (readSignal(in, number, sources))
            emit sourcesInUseChanged(sources);
        break;
    }
    case 3:
        if (readSignal(in, number, id))
            emit sourceChanged(id);
        break;
    case 4:
        if (readSignal(in, number, id))
            emit sourceAdded(id);
        break;
    case 5:
        if (readSignal(in, number, id))
            emit sourceRemoved(id);
        break;
    case 6:
        if (readSignal(in, number, id))
            emit jobCreated(id);
        break;
    case 7:
        if (readSignal(in, number, id))
            emit jobDestroyed(id);
        break;
    case 8: {
        JobDescriptionList jobs;
        if (readSignal(in, number, jobs))
            emit recordingJobsChanged(jobs);
        break;
    }
    default:
        break;
    }
}

} // namespace iingest
