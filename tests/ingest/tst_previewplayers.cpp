// The live players the preview gets from this folder: the player made for each
// kind, the binding calls reaching it, a capture no server streams, and the
// preview ports of a Tulvo capture asked of a slow or silent server.

#include "support/eventloopgap.h"
#include "support/httpstandin.h"

#include "clients/json/ingestjsonclient.h"
#include "data/capturedescription.h"
#include "ingest/captureconfiguration.h"
#include "ingest/control.h"
#include "ingest/kelmpreview.h"
#include "ingest/previewplayers.h"
#include "ingest/tulvopreview.h"
#include "player/mediaplayerwidget.h"
#include "util/backgroundwork.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;

namespace {

//! A Tulvo server's REST stand-in and its client, which knows the server's id.
struct Tulvo
{
    Tulvo()
    {
        standin.start();
        client = QSharedPointer<Ingest::JSONClient>::create(QHostAddress(QHostAddress::LocalHost), id, 1);
        client->pointAt(QHostAddress(QHostAddress::LocalHost), standin.port(), 0);
    }
    //! Answers the preview ports \a delayMs late, or never.
    void answer(int delayMs, bool never = false)
    {
        HttpStandInReply reply = HttpStandIn::json(
            QVariantMap{{"server", "127.0.0.1"}, {"video_port", 9201}, {"audio_port", 9202}});
        reply.delayMs = delayMs;
        reply.answer = !never;
        standin.addRoute("POST", "/getPreviewPorts", {reply});
    }
    CaptureDescription capture() const
    {
        CaptureDescription c;
        c.serverId = id;
        c.jobId = QUuid::createUuid();
        return c;
    }

    HttpStandIn standin;
    QUuid id = QUuid::createUuid();
    QSharedPointer<Ingest::JSONClient> client;
};

} // namespace

class TestPreviewPlayers : public QObject
{
    Q_OBJECT

private slots:
    void installedAtStartUp()
    {
        QVERIFY(!dynamic_cast<Ingest::PreviewPlayers *>(LivePreviewPlayers::instance()));
        Ingest::PreviewPlayers::install();
        QVERIFY(dynamic_cast<Ingest::PreviewPlayers *>(LivePreviewPlayers::instance()));
        LivePreviewPlayers::setInstance(nullptr);
    }

    void aPlayerForEachKind()
    {
        Ingest::PreviewPlayers players;
        MediaPlayerWidget widget;
        QObject owner;
        ControlInterface *kelm = players.create(LivePreviewPlayers::KelmSource, &widget, &owner);
        QVERIFY(qobject_cast<Ingest::KelmPreview *>(kelm));
        QCOMPARE(kelm->parent(), &owner);
        ControlInterface *tulvo = players.create(LivePreviewPlayers::TulvoSource, &widget, &owner);
        auto *tulvoPreview = qobject_cast<Ingest::TulvoPreview *>(tulvo);
        QVERIFY(tulvoPreview);
        ControlInterface *control = players.create(LivePreviewPlayers::IngestControl, &widget, &owner);
        QVERIFY(qobject_cast<Ingest::Control *>(control));
        QCOMPARE(control->parent(), &owner);

        // A description meant for one kind never reaches a player of the other.
        PreviewDescription ports;
        ports.hostAddress = QHostAddress::LocalHost;
        ports.videoPort = 1;
        ports.audioPort = 2;
        players.setPreviewDescription(kelm, ports);
        players.setInputModule(tulvo, nullptr, QUuid::createUuid());
        QVERIFY(tulvoPreview->previewDescription().hostAddress.isNull());
        players.setPreviewDescription(tulvo, PreviewDescription());
        QVERIFY(!tulvoPreview->previewDescription().isUsable());
    }

    // The preview binds its channel control through the players, and unbinds
    // it (a null configuration) when it shows anything else.
    void theChannelControlIsBoundAndUnbound()
    {
        Ingest::PreviewPlayers players;
        MediaPlayerWidget widget;
        QObject owner;
        auto *control = new Ingest::Control(&widget, &owner);
        Ingest::CaptureConfiguration channel(nullptr, 1, 0);
        players.setConfiguration(control, &channel);
        QCOMPARE(control->configuration(), &channel);
        players.setConfiguration(control, nullptr);
        QVERIFY(!control->configuration());

        // A configuration never reaches a player that is no channel control.
        ControlInterface *kelm = players.create(LivePreviewPlayers::KelmSource, &widget, &owner);
        players.setConfiguration(kelm, &channel);
        QVERIFY(!qobject_cast<Ingest::Control *>(kelm));
    }

    void aCaptureNoServerStreamsIsNotShown()
    {
        Ingest::PreviewPlayers players;
        CaptureDescription capture;
        capture.serverId = QUuid::createUuid();
        capture.jobId = QUuid::createUuid();
        QTest::ignoreMessage(QtDebugMsg, " - tulvo server");
        LivePreviewPlayers::CaptureRoute route;
        bool found = false;
        QObject context;
        players.routeFor(capture, &context, [&](const LivePreviewPlayers::CaptureRoute &r) {
            route = r;
            found = true;
        });
        QVERIFY(QTest::qWaitFor([&] { return found; }, 10000));
        QVERIFY(!route.server);
        QVERIFY(!route.isTulvo);
        QCOMPARE(route.warning, QStringLiteral("no matching Tulvo server.  can't preview"));
    }

    // Choosing a capture never holds the window for a Tulvo server that answers
    // slowly or not at all; a capture chosen since wins over an earlier one whose
    // answer is still out, and the program's end does not wait for that answer.
    void tulvoPortsNeverHoldTheWindow()
    {
        Tulvo slow;
        Tulvo silent;
        slow.answer(int(TestSupport::guiStallLimitMs) + 1000);
        silent.answer(0, true);
        Ingest::PreviewPlayers players([&] { return QList<QSharedPointer<Ingest::JSONClient>>{silent.client, slow.client}; });
        TestSupport::EventLoopGap gap;

        auto first = std::make_unique<QObject>();
        QStringList shown;
        players.routeFor(silent.capture(), first.get(), [&](const LivePreviewPlayers::CaptureRoute &) {
            shown.append(QStringLiteral("silent"));
        });
        QVERIFY(QTest::qWaitFor([&] { return !silent.standin.requests().isEmpty(); }, 10000));
        // Another capture is chosen: the first one's answer is no longer wanted.
        first.reset();
        QObject second;
        LivePreviewPlayers::CaptureRoute route;
        players.routeFor(slow.capture(), &second, [&](const LivePreviewPlayers::CaptureRoute &found) {
            shown.append(QStringLiteral("slow"));
            route = found;
        });
        QVERIFY(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 20000));
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
        QCOMPARE(shown, QStringList{QStringLiteral("slow")});
        QVERIFY(route.isTulvo);
        QVERIFY(route.warning.isEmpty());
        QCOMPARE(route.tulvo.videoPort, quint16(9201));
        QCOMPARE(route.tulvo.audioPort, quint16(9202));

        // The silent server's lookup is still out; the end of the program stops it.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(Util::BackgroundWork::endAllRuns(10000));
        QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(shown, QStringList{QStringLiteral("slow")});
    }
};

QTEST_MAIN(TestPreviewPlayers)
#include "tst_previewplayers.moc"
