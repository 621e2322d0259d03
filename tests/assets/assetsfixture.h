#pragma once

// The asset system (register, update thread, generator) with the shared metadata
// client pointed at an HTTP stand-in on 127.0.0.1. The update thread's passes are
// an hour apart, so a test runs a pass itself (updateNow) where it needs one.

#include "assets/assetregister.h"
#include "assets/assetsystemholder.h"
#include "clients/json/kelmapi.h"
#include "data/clipdata.h"
#include "media/framerate.h"
#include "support/httpstandin.h"
#include "util/jsonclient.h"
#include "util/settings.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTest>
#include <QUuid>

#include <atomic>

#include <memory>

namespace {

struct AssetsFixture
{
    //! Over TLS the stand-in also answers the clients that find the service on the
    //! site's list (made from the user's credentials), which speak nothing else.
    explicit AssetsFixture(TestSupport::HttpStandIn::Mode mode = TestSupport::HttpStandIn::Plain)
        : server(mode), tls(mode == TestSupport::HttpStandIn::Tls)
    {
    }

    bool start()
    {
        if (!server.start())
            return false;
        Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
        if (tls)
            Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), TestSupport::HttpStandIn::certificateFile(),
                                           Settings::SessionStore);
        KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), server.port(), tls ? 1 : 0);
        KelmAPI::instance()->setRetry(false);
        KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
        holder = std::make_unique<Kelm::AssetSystemHolder>(3600 * 1000);
        return true;
    }

    TestSupport::HttpStandIn server;
    const bool tls;
    std::unique_ptr<Kelm::AssetSystemHolder> holder;
};

// Waits until the register's thread has run every job posted before this call,
// and the pass it queues for a sequence that enters.
inline bool registerThreadCaughtUp()
{
    auto ran = std::make_shared<std::atomic<bool>>(false);
    if (!Kelm::AssetRegister::instance()->post([ran] { *ran = true; }))
        return false;
    return QTest::qWaitFor([ran] { return ran->load(); }, 60000);
}

inline QUuid uuidFor(int id)
{
    return QUuid(QStringLiteral("{00000000-0000-0000-0000-%1}").arg(id, 12, 10, QLatin1Char('0')));
}

//! A clip record as the service keeps it: clip, metadata, capture and asset ids
//! derived from \a id, one name.
inline Kelm::ClipData clipRecord(int id, const QString &name = QString())
{
    Kelm::ClipData clip;
    clip.setClipID(id);
    clip.metadata().setMetadataID(id + 1000);
    clip.metadata().setMetadataUuid(uuidFor(id + 1000));
    clip.metadata().setClipName(name.isEmpty() ? QStringLiteral("clip %1").arg(id) : name);
    clip.capture().setCaptureID(id + 2000);
    clip.capture().setRecordingID(uuidFor(id + 2000));
    clip.asset().setAssetID(id + 3000);
    clip.clearModified();
    return clip;
}

const Media::FrameRate pal(25, 1, false);

//! A record with one video essence on \a file, running from 10:00:00:00 for ten
//! seconds at 25 frames per second.
inline Kelm::ClipData clipWithVideo(int id, const QString &name, const QString &file)
{
    Kelm::ClipData record = clipRecord(id, name);
    record.metadata().setClipName(name);
    Kelm::VideoEssenceData video;
    video.setFrameRate(pal);
    video.setTimecodeStart(Media::Timecode(10, 0, 0, 0, pal));
    video.setTimecodeEnd(Media::Timecode(10, 0, 9, 24, pal));
    Kelm::FileLocationData location(Kelm::FileData{});
    location.setFileInfo(QFileInfo(file));
    location.fileData().setType(Util::FileType::fromFileName(file));
    video.setFile(location);
    record.setVideo({ video });
    record.clearModified();
    return record;
}

inline QVariant requestJson(const TestSupport::HttpStandInRequest &request)
{
    return QJsonDocument::fromJson(request.body).toVariant();
}

//! The requests of a method whose path begins with \a prefix.
inline QList<TestSupport::HttpStandInRequest> requestsUnder(const TestSupport::HttpStandIn &server,
                                                          const QByteArray &method, const QByteArray &prefix)
{
    QList<TestSupport::HttpStandInRequest> found;
    for (const TestSupport::HttpStandInRequest &request : server.requests()) {
        if (request.method == method && request.target.startsWith(prefix))
            found.append(request);
    }
    return found;
}

//! The fields a write-back request changes: its keys less the record's ids (and
//! the source a capture record always names).
inline QStringList sentFields(const TestSupport::HttpStandInRequest &request)
{
    QStringList keys;
    for (const QString &key : requestJson(request).toMap().keys()) {
        if (!key.endsWith(QLatin1String("_id")) && !key.endsWith(QLatin1String("_uuid"))
            && key != QLatin1String("source"))
            keys.append(key);
    }
    return keys;
}

} // namespace
