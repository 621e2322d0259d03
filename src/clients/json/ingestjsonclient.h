#pragma once

#include "clients/json/kelmjsonclient.h"
#include "clients/json/previewdescription.h"
#include "data/capturedescription.h"
#include "data/ingestjobdata.h"
#include "media/timecode.h"

#include <QPixmap>

namespace Ingest {

//! The client of one ingest server's REST interface: capture jobs (created,
//! started, chunked, read and updated through the retrying verbs) and the capture
//! calls of the capture view and preview (one attempt each, paths sent as they are).
class JSONClient : public Kelm::JSONClient
{
public:
    //! Port 12184 for variant 2, 12114 otherwise, over HTTPS.
    JSONClient(const QHostAddress &address, const QString &userName, const QString &password, int variant = 0);
    //! No credentials; variant 0: 12114 over HTTPS, 1: 12111 over HTTP, 2: 12184
    //! over HTTPS, any other: the kind's default port.
    JSONClient(const QHostAddress &address, const QUuid &hostId, int variant = 0);
    ~JSONClient() override;

    QUuid hostId() const { return m_hostId; }
    int variant() const { return m_variant; }

    //! The new job's id; null on failure. One idempotency key for all attempts.
    QUuid createJob(const JobData &job);
    bool startJob(const QUuid &jobId);
    //! Chunks at \a at (sent only with a valid rate).
    bool chunkJob(const QUuid &jobId, const Media::Timecode &at);
    JobData getJob(const QUuid &jobId);
    bool updateJob(const JobData &job);

    QList<CaptureDescription> getCaptureDescriptions();
    QPixmap getThumbnail(const CaptureDescription &capture);
    PreviewDescription getPreviewPorts(const CaptureDescription &capture);

private:
    //! One request of a capture call on the client's connection, without prefix or
    //! retries; \a post chooses POST with \a body. The failure text is recorded.
    bool captureCall(bool post, const QString &path, const QByteArray &body, QByteArray &reply,
                     Util::JSONClientLastError &scope, const QString &failure);

    int m_variant;
    QUuid m_hostId;
};

} // namespace Ingest
