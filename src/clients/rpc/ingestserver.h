/*
 * Offers an ingest server's operations in up to three forms. The slots return the answer itself,
 * so their caller has it on return; the functions ending in Later return at once and hand the
 * answer to done or a failure to failed; the post functions give back neither. News from the
 * server arrives as raw bytes in handleSignalPacket, and the signals are there to pass it on in
 * typed form. Sources, modules and jobs are named by QUuid, mounts by text.
 */
#pragma once

#include "clients/rpc/clientobject.h"
#include "clients/rpc/directory.h"
#include "clients/rpc/ingestexceptions.h"
#include "data/acquiredsource.h"
#include "data/ingestsource.h"
#include "data/jobdescription.h"
#include "data/outputformat.h"
#include "media/frameformat.h"
#include "util/diskinfo.h"
#include "util/version.h"

#include <QUuid>
#include <QVariantMap>

namespace iingest {

//! The client of an ingest server's main "IngestServer" object: version and
//! identity, login, sources and their use, output modules behind the live
//! players, capture jobs, mounts and directory listings.
class IngestServer : public QRPC::ClientObject
{
    Q_OBJECT

public:
    // By the usual QObject rule a parent, if given, deletes this client along with itself.
    explicit IngestServer(QObject *parent = nullptr);

    QString interfaceName() const override;
    //! The unmounts and the logout as the program quits: sent, not waited for.
    void postUnmount(const QString &id);
    // There is no callback here, so the caller cannot learn whether the server carried the logout
    // out.
    void postLogout();

    // The operations of a connection's start with the answer taken when it comes
    // (see callLater), for callers on the window's thread.
    void versionLater(QObject *context, std::function<void(const Version &)> done, QRPC::FailureCallback failed);
    // Like versionLater this hands over a Version, so the compiler will not notice if the two are
    // confused; the build is plain text.
    void releaseLater(QObject *context, std::function<void(const Version &)> done, QRPC::FailureCallback failed);
    void buildLater(QObject *context, std::function<void(const QString &)> done, QRPC::FailureCallback failed);
    void idLater(QObject *context, std::function<void(const QUuid &)> done, QRPC::FailureCallback failed);
    // The callback has no argument: that done is called at all is the sign of success, and a login
    // that fails is told through failed.
    void loginLater(const QString &username, const QString &password, QObject *context, std::function<void()> done,
                    QRPC::FailureCallback failed);
    void getIngestSourcesLater(QObject *context, std::function<void(const QList<Ingest::Source> &)> done,
                               QRPC::FailureCallback failed);
    // Hands over the same list type as the signal sourcesInUseChanged, so one handler can take
    // both the state at the start and the later changes.
    void getSourceUseLater(QObject *context, std::function<void(const Ingest::AcquiredSourceList &)> done,
                           QRPC::FailureCallback failed);
    void getCaptureJobsLater(const QString &user, int channel_db_id, Ingest::JobTypes jobTypes, JobStates jobStates,
                             QObject *context, std::function<void(const Ingest::JobDescriptionList &)> done,
                             QRPC::FailureCallback failed);
    // The operations of a signed-in connection, likewise.
    void getOutputFormatsLater(QObject *context, std::function<void(const QList<Ingest::OutputFormat> &)> done,
                               QRPC::FailureCallback failed);
    // A call can go through and still bring false, so done has to look at its argument; failed is
    // for a call that brought no answer.
    void acquireSourceLater(int channel_db_id, const QUuid &source_id, int as, QObject *context,
                            std::function<void(const bool &)> done, QRPC::FailureCallback failed);
    // Takes the same three values as acquireSourceLater but has no yes or no to report, so done
    // comes without an argument.
    void releaseSourceLater(int channel_db_id, const QUuid &source_id, int as, QObject *context,
                            std::function<void()> done, QRPC::FailureCallback failed);
    void mountedLater(QObject *context, std::function<void(const QStringList &)> done, QRPC::FailureCallback failed);
    // The id is text, as for unmount and isMounted, not a QUuid as for sources and modules.
    void getMountDiskInfoLater(const QString &id, QObject *context, std::function<void(const DiskInfo &)> done,
                               QRPC::FailureCallback failed);
    // The callback takes the fixed-width qint32, while the slot streamingPort returns a plain int.
    void streamingPortLater(QObject *context, std::function<void(const qint32 &)> done, QRPC::FailureCallback failed);
    void routerIDLater(QObject *context, std::function<void(const QUuid &)> done, QRPC::FailureCallback failed);
    // The output modules behind the live players, likewise.
    void createOutputModuleLater(const QString &pluginName, const QString &auth, const QVariant &config,
                                 QObject *context, std::function<void(const QUuid &)> done,
                                 QRPC::FailureCallback failed);
    // Both ids are of type QUuid, so swapping them compiles without complaint: the input comes
    // first, the output second.
    void connectInputToOutputLater(const QUuid &input, const QUuid &output, QObject *context,
                                   std::function<void()> done, QRPC::FailureCallback failed);
    // Names the output alone, so the caller need not remember which input it was connected to.
    void disconnectOutputLater(const QUuid &output, QObject *context, std::function<void()> done,
                               QRPC::FailureCallback failed);
    void destroyOutputModuleLater(const QUuid &id, QObject *context, std::function<void()> done,
                                  QRPC::FailureCallback failed);
    //! A player's module as the player goes: sent, not waited for.
    void postDisconnectOutput(const QUuid &output);
    // Takes the module's QUuid, the type that createOutputModuleLater hands to its callback.
    void postDestroyOutputModule(const QUuid &id);

signals:
    void pingClient();
    void mountedChanged(const QStringList &mounted_ids);
    void sourcesInUseChanged(const Ingest::AcquiredSourceList &sources);
    // Carries the id alone; a receiver that needs the source's data has to ask for it, for example
    // with getIngestSourcesLater.
    void sourceChanged(const QUuid &source_id);
    void sourceAdded(const QUuid &source_id);
    void sourceRemoved(const QUuid &source_id);
    void jobCreated(const QUuid &job_id);
    void jobDestroyed(const QUuid &job_id);
    // Unlike jobCreated and jobDestroyed, this brings whole job descriptions, so a receiver need
    // not ask for them.
    void recordingJobsChanged(const Ingest::JobDescriptionList &jobs);

public slots:
    void pingServer() override;
    Version version();
    QString build();
    Version release();
    QUuid id();
    QUuid routerID();
    // Exists as a slot only, while reading the router id also has a Later form.
    void setRouterID(const QUuid &id);
    int channels();
    void login(const QString &username, const QString &password);
    void logout();
    QList<Ingest::Source> getIngestSources();
    QList<Ingest::OutputFormat> getOutputFormats();
    QList<Ingest::OutputFormat> getSuitableOutputFormats(const QUuid &uid, const QString &regionalFrameRate);
    // Shares its name with the overload above, so a connect by member pointer has to choose one
    // with qOverload.
    QList<Ingest::OutputFormat> getSuitableOutputFormats(const Media::FrameFormat &frameFormat);
    QStringList getIngestPlugins();
    QStringList getOutputPlugins();
    QUuid createOutputModule(const QString &pluginName, const QString &auth, const QVariant &config);
    void destroyOutputModule(const QUuid &id);
    void connectInputToOutput(const QUuid &input, const QUuid &output);
    void disconnectOutput(const QUuid &output);
    QUuid getIngestModule(const QString &pluginName, const QVariant &config);
    // The element type is spelled with its namespace because moc records signatures as text, and a
    // lookup by name compares that text.
    QList<iingest::Directory> getDirectoryListing(const QString &path, const QString &mediaspace);
    bool makeDirectory(const QString &path, const QString &mediaspace);
    //! Mounts a media space: \a mountpoint is the mount point's variant map
    //! (its JSON form without flags), sent in the mount point's stream form.
    void mount(const QVariantMap &mountpoint);
    void unmount(const QString &id);
    bool isMounted(const QString &id);
    QStringList mounted();
    DiskInfo getMountDiskInfo(const QString &id);
    // The answer is a bool that must be checked: returning normally does not yet mean that the
    // source was acquired.
    bool acquireSource(int channel_db_id, const QUuid &source_id, int as);
    void releaseSource(int channel_db_id, const QUuid &source_id, int as);
    Ingest::AcquiredSourceList getSourceUse();
    Ingest::JobDescriptionList getCaptureJobs(const QString &user, int channel_db_id, Ingest::JobTypes jobTypes,
                                              JobStates jobStates);
    // A QVariant fixes no type, so the caller has to check what it holds before converting it.
    QVariant checkIngestServerDetails();
    int streamingPort();

protected:
    // An override gets undecoded bytes and must check its own reads, as OutputPlugin does before
    // it trusts the signal number.
    void handleSignalPacket(const QByteArray &payload) override;
};

} // namespace iingest
