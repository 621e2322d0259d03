#pragma once

// The ingest stand-ins (RPC and REST) with a connected server and its mount
// "bob@news", and the pieces of a capture configuration, for the tests of the
// recording side.

#include "support/ingestreststandin.h"
#include "support/ingeststandin.h"

#include "clients/json/ingestjsonclient.h"
#include "data/userdata.h"
#include "ingest/captureconfiguration.h"
#include "ingest/server.h"
#include "util/settings.h"
#include "widgets/customui/customconfiguration.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

namespace CaptureRig {

using Ingest::CaptureConfiguration;
using TestSupport::IngestRestStandIn;
using TestSupport::IngestStandIn;

const quint64 kGiB = 1024ull * 1024 * 1024;

inline void setSetting(const char *key, const QVariant &value)
{
    Settings::instance()->setValue(Settings::Key(QLatin1String(key)), value, Settings::SessionStore);
}

//! The settings and login every test of the recording side runs with.
inline void initSession()
{
    setSetting("qrpc-heartbeat", 0);
    setSetting("qrpc-timeout", 3000);
    setSetting("client/allow-basic-over-http", true);
    Kelm::UserData::setCurrentLogin(QStringLiteral("bob"), QStringLiteral("pw"));
}

inline Ingest::Source source(int n)
{
    Ingest::Source s(QUuid::createUuid(), QStringLiteral("sdi%1").arg(n), QStringLiteral("Camera %1").arg(n), n);
    s.setTimecodeSource(Ingest::Source().timecodeSource());
    return s;
}

inline QBitArray bits(int size, const QList<int> &on)
{
    QBitArray b(size);
    for (int i : on)
        b.setBit(i);
    return b;
}

inline CaptureConfiguration::Output output(qint32 container, const QString &mount, bool chunking = false)
{
    CaptureConfiguration::Output o;
    o.record.container = container;
    o.record.codec = QStringLiteral("dnxhd");
    o.record.clipName = QStringLiteral("shot");
    o.record.chunkLength = 250;
    o.record.hasAudioChannels = true;
    o.record.audioChannels = bits(4, { 0, 1, 2, 3 });
    o.mountName = mount;
    o.chunking = chunking;
    return o;
}

inline Ingest::OutputFormat format(const QString &codec)
{
    Ingest::OutputFormat f;
    f.text1 = QStringLiteral("MXF OP-Atom");
    f.text2 = codec + QStringLiteral(" 120");
    f.name = codec;
    return f;
}

//! The two stand-ins and a connected server with the mount "bob@news" (500 GiB free).
struct Rig
{
    Rig() : rest(&rpc)
    {
        rpc.setAccount(QStringLiteral("bob"), QStringLiteral("pw"));
        rpc.setMounted({ QStringLiteral("bob@news") });
        rpc.setDiskInfo(QStringLiteral("bob@news"), DiskInfo(1000 * kGiB, 500 * kGiB));
        rpc.setOutputFormats({ format(QStringLiteral("dnxhd")) });
        setSetting("ingest-qrpc-port", rpc.port());
        QVERIFY(rest.start());
        server.reset(new Ingest::Server(QHostAddress(QHostAddress::LocalHost), QUuid::createUuid()));
        server->setTrustedAddress(QHostAddress(QHostAddress::LocalHost));
        QSignalSpy up(server.get(), &Ingest::Server::connectionChanged);
        server->setMonitoringEnabled(true);
        // Connected is not yet signed in: the server announces itself once its
        // sign-in and first reading of the jobs are done, and a test that starts
        // earlier has them replace its jobs' records midway.
        QVERIFY(QTest::qWaitFor([&] { return !up.isEmpty() && up.last().first().toBool(); }, 10000));
        QVERIFY(server->isConnected());
        // The figures stay fresh for the test however slowly the machine runs it.
        server->setClock([this] { return now; });
        QVERIFY(QTest::qWaitFor([this] { return server->mounted(QStringLiteral("bob@news")); }, 10000));
        QSignalSpy formats(server.get(), &Ingest::Server::outputFormatsRead);
        server->outputFormats();
        QVERIFY(QTest::qWaitFor([&] { return !formats.isEmpty(); }, 10000));
        readFigures();
    }

    //! Has the server read its sources anew, as after a notice of a change.
    void readSources()
    {
        QSignalSpy read(server.get(), &Ingest::Server::sourcesRead);
        server->updateSourceCache();
        QVERIFY(QTest::qWaitFor([&] { return !read.isEmpty(); }, 10000));
    }

    //! Has the server read the disk figures of "bob@news" anew, as a recording's
    //! start looks at them (they are asked for in the background).
    void readFigures()
    {
        now += 60000;
        QSignalSpy figures(server.get(), &Ingest::Server::diskInfoChanged);
        server->getMountDiskInfo(QStringLiteral("bob@news"), 1);
        QVERIFY(QTest::qWaitFor([&] { return !figures.isEmpty(); }, 10000));
    }

    std::unique_ptr<CaptureConfiguration> configuration(int position = 3)
    {
        auto c = std::make_unique<CaptureConfiguration>(server.get(), 21, position);
        c->setClientFactory(clientFactory());
        c->setAdminConnected([] { return true; });
        c->setTemplateSource([] { return Kelm::CustomConfiguration(); });
        // The device-control service is the REST stand-in's host; a test points
        // its clients at the stand-in's port.
        c->setDeviceDetailsSource([](QObject *context, CaptureConfiguration::DeviceDetailsFound found) {
            QMetaObject::invokeMethod(
                context,
                [found] {
                    ServiceDetails details;
                    details.address = QHostAddress(QHostAddress::LocalHost);
                    found(details, QString());
                },
                Qt::QueuedConnection);
        });
        return c;
    }

    //! REST clients of the stand-in; \a retry as the product has it.
    Ingest::Job::ClientFactory clientFactory(bool retry = false) const
    {
        const quint16 port = rest.port();
        return [port, retry](const QHostAddress &address) {
            auto client = std::make_unique<Ingest::JSONClient>(address, QStringLiteral("bob"), QStringLiteral("pw"));
            client->pointAt(QHostAddress(QHostAddress::LocalHost), port, 0);
            if (!retry)
                client->setRetry(false);
            return client;
        };
    }

    IngestStandIn rpc;
    IngestRestStandIn rest;
    std::unique_ptr<Ingest::Server> server;
    qint64 now = 0;
};

//! Sets the channel's sources and waits until the server has given each of them.
inline QList<Ingest::Source> acquireAll(Ingest::CaptureConfiguration &c, const QList<Ingest::Source> &sources)
{
    c.setSources(sources);
    // A source the server refuses never comes: the caller compares what did.
    if (!QTest::qWaitFor([&] { return c.sources().size() == sources.size(); }, 10000))
        qWarning() << "not every source was acquired";
    return c.sources();
}


//! What a request of a job heard, once it came; nothing when no answer came within 10 s.
inline std::optional<bool> heard(const std::function<void(Ingest::Job::Done)> &ask)
{
    auto got = std::make_shared<std::optional<bool>>();
    ask([got](bool ok) { *got = ok; });
    QTest::qWaitFor([&got] { return got->has_value(); }, 10000);
    return *got;
}

//! Starts the channel's recording and waits for the outcome: started, or not with the reason.
inline std::optional<bool> startedRecording(Ingest::CaptureConfiguration &c)
{
    QSignalSpy finished(&c, &Ingest::CaptureConfiguration::recordingStartFinished);
    if (!c.startRecording())
        return false;
    if (!c.isStartingRecording())
        return true;
    if (!finished.wait(10000) && finished.isEmpty())
        return std::nullopt;
    return finished.first().first().toBool();
}

} // namespace CaptureRig
