/*
 * Maps C++ methods to numbered remote calls, and numbered signal packets to Qt signals. A request
 * goes through call(), which returns the answer, or callLater(), which passes it to a callback;
 * both are given throwException for errors the server reports. Signals travel the other way:
 * handleSignalPacket reads a number, then the fields of that signal, and emits it. Calls and
 * signals are numbered separately, so 3 is release() among the calls and restoreProgressChanged
 * among the signals. The class adds no data members of its own.
 */
#include "clients/rpc/zuvserver.h"

#include "clients/rpc/rpcmetatypes.h"
#include "data/datastreamlist.h"

namespace Zuv {

// The sum is 62 bytes, the least a job can take, since even an empty text costs its 4-byte length;
// ten jobs therefore need at least 620 bytes. It must follow the fields that RestoreJob streams:
// too large a figure would refuse good lists. As a non-template in the element's namespace, this
// operator is preferred to Qt's own template for QList.
QDataStream &operator>>(QDataStream &stream, QList<RestoreJob> &jobs)
{
    // Two numbers, seven texts, an empty item list, a date-time, a flag, a state and an empty list.
    return Kelm::DataStream::readList(stream, jobs, 8 + 7 * 4 + 4 + 13 + 1 + 4 + 4, "Zuv::RestoreJob list");
}

} // namespace Zuv

namespace izuv {

using namespace Zuv;

ZuvServer::ZuvServer(QObject *parent) : ClientObject(parent)
{
    // Done in the constructor, so the types are registered before the first call on this object.
    QRPC::registerMetaTypes();
}

QString ZuvServer::interfaceName() const
{
    return QStringLiteral("ZuvServer");
}

// The number after throwException selects the remote method, so it must match the server's
// numbering and must not be changed to suit the order here. The blocking and the Later form of one
// operation share a number: login and loginLater both use 4.
void ZuvServer::pingServer() { call<void>(&throwException, 0); }
Version ZuvServer::version() { return call<Version>(&throwException, 1); }
QString ZuvServer::build() { return call<QString>(&throwException, 2); }
Version ZuvServer::release() { return call<Version>(&throwException, 3); }
void ZuvServer::login(const QString &username) { call<void>(&throwException, 4, username); }

// The callbacks go before the method's own arguments in callLater, so username comes last although
// it is the first parameter here.
void ZuvServer::loginLater(const QString &username, QObject *context, std::function<void()> done,
                           QRPC::FailureCallback failed)
{
    callLater<void>(&throwException, 4, context, std::move(done), std::move(failed), username);
}

void ZuvServer::versionLater(QObject *context, std::function<void(const Version &)> done,
                             QRPC::FailureCallback failed)
{
    callLater<Version>(&throwException, 1, context, std::move(done), std::move(failed));
}

void ZuvServer::buildLater(QObject *context, std::function<void(const QString &)> done, QRPC::FailureCallback failed)
{
    callLater<QString>(&throwException, 2, context, std::move(done), std::move(failed));
}

void ZuvServer::releaseLater(QObject *context, std::function<void(const Version &)> done,
                             QRPC::FailureCallback failed)
{
    callLater<Version>(&throwException, 3, context, std::move(done), std::move(failed));
}

void ZuvServer::getBackupRaidsLater(QObject *context, std::function<void(const QList<BackupRaid> &)> done,
                                    QRPC::FailureCallback failed)
{
    callLater<QList<BackupRaid>>(&throwException, 17, context, std::move(done), std::move(failed));
}

void ZuvServer::getBackupTapeServersLater(QObject *context,
                                          std::function<void(const QList<BackupTapeServer> &)> done,
                                          QRPC::FailureCallback failed)
{
    callLater<QList<BackupTapeServer>>(&throwException, 18, context, std::move(done), std::move(failed));
}

void ZuvServer::deleteBackupsLater(const BackupDetailList &backups, QObject *context, std::function<void(bool)> done,
                                   QRPC::FailureCallback failed)
{
    callLater<bool>(&throwException, 15, context, std::move(done), std::move(failed), backups);
}
void ZuvServer::createRestoreJobLater(QObject *context, std::function<void(const qint32 &)> done,
                                      QRPC::FailureCallback failed)
{
    callLater<qint32>(&throwException, 5, context, std::move(done), std::move(failed));
}

void ZuvServer::updateRestoreJobLater(const RestoreJob &config, QObject *context,
                                      std::function<void(const bool &)> done, QRPC::FailureCallback failed)
{
    callLater<bool>(&throwException, 6, context, std::move(done), std::move(failed), config);
}

void ZuvServer::startRestoreJobLater(int job_id, QObject *context, std::function<void(const bool &)> done,
                                     QRPC::FailureCallback failed)
{
    // The cast fixes the argument type at 32 bits, the width that goes into the stream, whatever
    // int is on the platform.
    callLater<bool>(&throwException, 7, context, std::move(done), std::move(failed), qint32(job_id));
}

void ZuvServer::removeRestoreJobLater(int job_id, QObject *context, std::function<void(const bool &)> done,
                                      QRPC::FailureCallback failed)
{
    callLater<bool>(&throwException, 9, context, std::move(done), std::move(failed), qint32(job_id));
}

int ZuvServer::createRestoreJob() { return call<qint32>(&throwException, 5); }
bool ZuvServer::updateRestoreJob(const RestoreJob &config) { return call<bool>(&throwException, 6, config); }
bool ZuvServer::startRestoreJob(int job_id) { return call<bool>(&throwException, 7, qint32(job_id)); }
bool ZuvServer::stopRestoreJob(int job_id) { return call<bool>(&throwException, 8, qint32(job_id)); }
bool ZuvServer::removeRestoreJob(int job_id) { return call<bool>(&throwException, 9, qint32(job_id)); }
QList<RestoreJob> ZuvServer::getRestoreJobs() { return call<QList<RestoreJob>>(&throwException, 10); }
RestoreJob ZuvServer::getRestoreJob(int job_id) { return call<RestoreJob>(&throwException, 11, qint32(job_id)); }
QList<RestoreTarget> ZuvServer::getRestoreTargets() { return call<QList<RestoreTarget>>(&throwException, 12); }
void ZuvServer::setEnabled(bool on) { call<void>(&throwException, 13, on); }
bool ZuvServer::enabled() { return call<bool>(&throwException, 14); }

bool ZuvServer::deleteBackups(const BackupDetailList &backups)
{
    return call<bool>(&throwException, 15, backups);
}

BackupLocationOnZuvServer ZuvServer::getZuvBackupLocation(const Backup &backup)
{
    return call<BackupLocationOnZuvServer>(&throwException, 16, backup);
}

QList<BackupRaid> ZuvServer::getBackupRaids() { return call<QList<BackupRaid>>(&throwException, 17); }

QList<BackupTapeServer> ZuvServer::getBackupTapeServers()
{
    return call<QList<BackupTapeServer>>(&throwException, 18);
}

// The payload is a qint32 signal number followed by that signal's fields in the order of its
// parameters. For example 3, 7, 4, 1, 10 emits restoreProgressChanged for job 7 with 4 done, 1
// failed and 10 in total.
void ZuvServer::handleSignalPacket(const QByteArray &payload)
{
    QDataStream in(payload);
    qint32 number = -1;
    in >> number;
    // This check has to come before the switch: QDataStream sets the number to 0 when it cannot
    // read it, and 0 would be taken for pingClient.
    if (signalReadFailed(in, number))
        return;
    // Shared by signals 2 to 6, whose first field is the job id.
    qint32 job = 0;
    switch (number) {
    case 0:
        emit pingClient();
        break;
    case 1: {
        QString text;
        // As in the cases below, the signal is emitted only if readSignal succeeds, so receivers
        // don't get half-filled values.
        if (readSignal(in, number, text))
            emit notification(text);
        break;
    }
    case 2:
        if (readSignal(in, number, job))
            emit restoreStarted(job);
        break;
    case 3: {
        // The variables are passed to readSignal in wire order; swapping two of them would still
        // compile, as they have the same type.
        qint32 done = 0, failed = 0, total = 0;
        if (readSignal(in, number, job, done, failed, total))
            emit restoreProgressChanged(job, done, failed, total);
        break;
    }
    case 4: {
        bool errors = false;
        QStringList messages;
        if (readSignal(in, number, job, errors, messages))
            emit restoreCompleted(job, errors, messages);
        break;
    }
    case 5: {
        QUuid item;
        qint32 percent = 0;
        if (readSignal(in, number, job, item, percent))
            emit itemProgressChanged(job, item, percent);
        break;
    }
    case 6: {
        QUuid item;
        JobState state = JobInvalid;
        if (readSignal(in, number, job, item, state))
            emit itemStateChanged(job, item, state);
        break;
    }
    // Any other number is dropped without a signal, and the rest of its payload stays unread.
    default:
        break;
    }
}

} // namespace izuv
