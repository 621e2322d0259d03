// The media-space panel on a real display, kept as a picture: the rows with
// their states, and the panel's state when the admin service is down.

#include "archive/mediaspacebrowser.h"
#include "support/windowwait.h"
#include "archive/mediaspacesmodel.h"
#include "archive/mediaspacestore.h"
#include "archive/storageserver.h"
#include "clients/json/adminjsonclient.h"
#include "clients/json/standinclients.h"
#include "support/xvfbdisplay.h"

#include <QDir>
#include <QLabel>
#include <QTreeView>
#include <QtTest>

using TestSupport::HttpStandIn;

class TestMediaSpaceScreenshots : public QObject
{
    Q_OBJECT

private:
    HttpStandIn m_http;
    TestSupport::RecordedPauses m_pauses;

    // Shows the panel over a server that answers or is down, waits until it has settled and saves
    // its picture under the given file name. The picture is not compared with another; the test
    // fails if the panel does not reach its state or the file cannot be written.
    void shoot(bool down, const QString &file)
    {
        // Added anew for each picture, so the second test relies on its route taking the place of
        // the first. The flag is copied, because the handler stays registered after this call
        // returns.
        m_http.addRoute("GET", "/mediaspaces", [down](const TestSupport::HttpStandInRequest &) {
            if (down)
                return HttpStandIn::json(QStringLiteral("admin service down"), 503);
            QVariantList spaces;
            const char *names[] = {"News", "Sport", "Archive 2019", "Promos"};
            // "Sport" is 970 of 1,000 bytes full, 97%, so that one row has a fullness to show; the
            // others are at 40%. The last space is S3, which gives the tree a second group.
            for (int i = 0; i < 4; ++i)
                spaces << QVariantMap{{"mediaspace_id", i + 1},
                                      {"uuid", QStringLiteral("0f0e0d0c-0b0a-4900-8000-00000000000%1").arg(i + 1)},
                                      {"name", names[i]},
                                      {"mount_type", i == 3 ? "s3" : "smb"},
                                      {"browse", true},
                                      {"mount_size_bytes", 1000},
                                      {"mount_used_bytes", i == 1 ? 970 : 400},
                                      {"credentials", QVariantMap{{"smb_share", QString::fromLatin1(names[i]).toLower()}}}};
            return HttpStandIn::qvariant(spaces);
        });
        const quint16 port = m_http.port();
        Storage::Server server([port] {
            return std::make_unique<TestSupport::AtStandIn<Admin::JSONClient>>(port, 0, QStringLiteral("ann"),
                                                                               QStringLiteral("pw"));
        });
        Storage::MediaSpaceStore store;
        // Only the share "news" is mounted, so the picture has both a mounted space and ones that
        // are not.
        auto *model = new MediaSpacesModel(nullptr, &server, &store, [] {
            return QMap<QString, QDir>{{QStringLiteral("news"), QDir(QStringLiteral("/mnt/news"))}};
        });
        // Set before the panel is shown, so the first rows already carry the state.
        model->scanning = QStringList{QStringLiteral("News")};
        MediaSpaceBrowser panel(nullptr, model);
        panel.resize(420, 260);
        panel.show();
        QVERIFY(TestSupport::exposed(&panel));
        // The two cases settle differently: a failed fetch shows as text in the panel, a good one
        // enables the model.
        if (down)
            QTRY_VERIFY_WITH_TIMEOUT(!panel.stateText().isEmpty() && panel.stateText().contains("could not"), 10000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(model->isEnabled(), 10000);
        // Done only after the wait, as it opens just the rows that exist by then.
        panel.findChild<QTreeView *>(QStringLiteral("treeView"))->expandAll();
        // Lets the pending layout and paint events run before the panel is grabbed.
        QCoreApplication::processEvents();
        const QString dir = QStringLiteral(KELM_BINARY_DIR "/screenshots");
        // Creates missing parent directories too, and an existing one is no error.
        QDir().mkpath(dir);
        QVERIFY(panel.grab().toImage().save(dir + QLatin1Char('/') + file));
    }

private slots:
    void initTestCase() { QVERIFY(m_http.start()); }
    void spaces() { shoot(false, QStringLiteral("media-spaces.png")); }
    void serverDown() { shoot(true, QStringLiteral("media-spaces-down.png")); }
};

// Its own main instead of QTEST_MAIN, so that the helper can run the tests on a display.
int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestMediaSpaceScreenshots>(argc, argv);
}
#include "tst_mediaspacescreenshots.moc"
