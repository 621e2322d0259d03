#include "startupdriver.h"

#include "assetio/thumbnailurl.h"
#include "browser/proxyitem.h"

#include <QtTest>

// Exported pages and asset XML name thumbnails and proxies by the proxy
// service's address: the running program hands that address to the exporters.
class TestStartupExports : public QObject
{
    Q_OBJECT

private slots:
    void exportsNameTheProxyService();
};

void TestStartupExports::exportsNameTheProxyService()
{
    StandIn::AdminState state;
    state.user = QStringLiteral("demo");
    state.password = QStringLiteral("right-password");
    StartupTest::Script script{ QStringLiteral("demo"), { QStringLiteral("right-password") } };
    QString serviceUrl;
    QString exportedUrl;
    QString thumbnail;
    script.whenShown = [&](TestSupport::HttpStandIn &) {
        serviceUrl = ProxyItem::serverUrl();
        exportedUrl = AssetIO::proxyServerUrl();
        thumbnail = AssetIO::thumbnailUrl(QStringLiteral("entry.png"));
    };
    const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);
    QVERIFY(outcome.windowShown);
    QCOMPARE(outcome.status, 0);
    // Checked first because two empty addresses would be equal, and any thumbnail address starts
    // with an empty string: the next two checks would then pass without proving anything.
    QVERIFY(serviceUrl.startsWith(QLatin1String("http://")));
    QCOMPARE(exportedUrl, serviceUrl);
    QVERIFY2(thumbnail.startsWith(serviceUrl) && thumbnail.endsWith(QLatin1String("entry.png")), qPrintable(thumbnail));
}

QTEST_APPLESS_MAIN(TestStartupExports)
#include "tst_startupexports.moc"
