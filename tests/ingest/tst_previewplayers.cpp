// The live players the preview gets from this folder: the player made for each
// kind, the binding calls reaching it, and a capture no server streams.

#include "data/capturedescription.h"
#include "ingest/kelmpreview.h"
#include "ingest/previewplayers.h"
#include "ingest/tulvopreview.h"
#include "player/mediaplayerwidget.h"

#include <QTest>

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
        QTest::ignoreMessage(QtWarningMsg, "PreviewPlayers: no player for an ingest control");
        QVERIFY(!players.create(LivePreviewPlayers::IngestControl, &widget, &owner));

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

    void aCaptureNoServerStreamsIsNotShown()
    {
        Ingest::PreviewPlayers players;
        CaptureDescription capture;
        capture.serverId = QUuid::createUuid();
        capture.jobId = QUuid::createUuid();
        QTest::ignoreMessage(QtDebugMsg, " - tulvo server");
        const LivePreviewPlayers::CaptureRoute route = players.routeFor(capture);
        QVERIFY(!route.server);
        QVERIFY(!route.isTulvo);
        QCOMPARE(route.warning, QStringLiteral("no matching Tulvo server.  can't preview"));
    }
};

QTEST_MAIN(TestPreviewPlayers)
#include "tst_previewplayers.moc"
