// Quitting with the database server stopped (its connections open) and a clip
// edit on its way to a metadata service that does not answer either, as a site
// whose services stand on that database: the whole quit, from the close to the
// end of the process, stays within 5 s.

#include "databasedown.h"
#include "editedclip.h"

#include "assets/assetregister.h"

#include <QtTest>

#include <memory>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;

class TestDatabaseSilentClipQuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(DatabaseDown::serverReady(&why), qPrintable(why));
    }
    void cleanupTestCase() { QVERIFY(TestSupport::MariaDbServer::thaw()); }

    void quitEndsWithinFiveSeconds()
    {
        StartupTest::Script script = DatabaseDown::signIn();
        const QByteArray path = StartupTest::metadataPath(1007);
        std::unique_ptr<HttpStandIn> metadata;
        QString failure;
        script.services = [&](StandIn::AdminState &, StartupTest::SitePorts &ports) {
            metadata = std::make_unique<HttpStandIn>(HttpStandIn::Tls);
            // Reads the edit and never answers, as a service whose database stopped.
            HttpStandInReply held;
            held.answer = false;
            metadata->addRoute("PUT", path, { held });
            if (!metadata->start())
                failure = QStringLiteral("the metadata service cannot listen");
            ports.services.insert(QStringLiteral("metadata"), metadata->port());
        };
        bool frozen = false;
        bool sent = false;
        Kelm::ClipPtr clip;
        script.whenShown = [&](HttpStandIn &) {
            frozen = TestSupport::MariaDbServer::freeze();
            if (!Kelm::AssetRegister::instance())
                return;
            clip = StartupTest::editedClip(7, QStringLiteral("typed before the quit"));
            sent = QTest::qWaitFor([&] { return metadata->routeHits("PUT", path) >= 1; }, 60000);
        };
        script.afterRun = [](const StartupTest::Outcome &) { TestSupport::MariaDbServer::thaw(); };
        const StartupTest::Outcome outcome = StartupTest::runStartup(DatabaseDown::demo(), script);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(outcome.windowShown);
        QVERIFY(frozen);
        QVERIFY(sent);
        QCOMPARE(outcome.status, 0);
        qInfo() << "the close held the window" << outcome.closeCallMs << "ms; the quit took" << outcome.quitEndMs
                << "ms from the close to the end";
        QVERIFY2(outcome.closeCallMs >= 0 && outcome.closeCallMs < 5000,
                 qPrintable(QString::number(outcome.closeCallMs)));
        QVERIFY2(outcome.quitEndMs >= 0 && outcome.quitEndMs < 5000, qPrintable(QString::number(outcome.quitEndMs)));
        // Not lost: still marked, for the journal of the next start.
        QVERIFY(clip->hasUnsentEdits());
        clip.reset();
        metadata.reset();
    }
};

QTEST_APPLESS_MAIN(TestDatabaseSilentClipQuit)
#include "tst_databasesilentclipquit.moc"
