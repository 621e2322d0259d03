#include "startupdriver.h"

#include "assets/assetdatagenerator.h"
#include "assets/assetregister.h"
#include "assets/clip.h"
#include "services/messages/systemmessagehandler.h"

#include <QtTest>

// The window's panels find the live assets, and the servers' clip messages reach
// them, from the window's first show to the end of the run.
class TestStartupLiveAssets : public QObject
{
    Q_OBJECT

private slots:
    void liveAssetsAndFileMessagesLiveForTheRun();
};

void TestStartupLiveAssets::liveAssetsAndFileMessagesLiveForTheRun()
{
    StandIn::AdminState state;
    state.user = QStringLiteral("demo");
    state.password = QStringLiteral("right-password");
    StartupTest::Script script{ QStringLiteral("demo"), { QStringLiteral("right-password") } };
    bool haveRegister = false;
    bool haveGenerator = false;
    QString pushedName;
    script.whenShown = [&](TestSupport::HttpStandIn &) {
        haveRegister = Kelm::AssetRegister::instance() != nullptr;
        haveGenerator = Kelm::AssetDataGenerator::instance() != nullptr;
        // Leaves only the callback: the run still ends normally, and the check of haveRegister
        // after it reports the failure.
        if (!haveRegister)
            return;
        Kelm::ClipData record;
        record.setClipID(7);
        // The message below names this metadata id, 1007, and not the clip id, 7.
        record.metadata().setMetadataID(1007);
        record.metadata().setClipName(QStringLiteral("as loaded"));
        record.clearModified();
        const Kelm::ClipPtr clip = Kelm::Clip::fromData(record);
        SystemMessageHandler::systemMessages()->handleMessage(SystemMessage(
            QStringLiteral("clip:metadata:updated"),
            QVariantMap{ { "metadata_id", 1007 }, { "field_name", "clipname" }, { "field_value", "pushed" } }));
        // Read straight after handleMessage(), with no event loop in between, so the change has to
        // reach the clip within that call. The clip pointer is held until here, which keeps the
        // clip alive while the message is handled.
        pushedName = clip->metaData().clipName();
    };
    const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);
    QVERIFY(outcome.windowShown);
    QCOMPARE(outcome.status, 0);
    QVERIFY(haveRegister);
    QVERIFY(haveGenerator);
    QCOMPARE(pushedName, QStringLiteral("pushed"));
    // Gone with the run.
    QVERIFY(!Kelm::AssetRegister::instance());
    QVERIFY(!Kelm::AssetDataGenerator::instance());
}

QTEST_APPLESS_MAIN(TestStartupLiveAssets)
#include "tst_startupliveassets.moc"
