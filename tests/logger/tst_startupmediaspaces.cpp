#include "startupdriver.h"

#include "archive/mediaspacebrowser.h"
#include "widgets/assetdeleter.h"

#include <QDockWidget>
#include <QTreeView>
#include <QtTest>

// The main window holds the media-space panel under the media browser, filled
// from the admin service, and the asset browser finds the delete dialogs.
class TestStartupMediaSpaces : public QObject
{
    Q_OBJECT

private slots:
    void panelInTheWindowAndDeleteDialogsRegistered();
};

void TestStartupMediaSpaces::panelInTheWindowAndDeleteDialogsRegistered()
{
    StandIn::AdminState state;
    state.user = QStringLiteral("demo");
    state.password = QStringLiteral("right-password");
    StartupTest::Script script{ QStringLiteral("demo"), { QStringLiteral("right-password") } };
    script.pictures = QStringLiteral("startup-mediaspaces");
    script.restRoutes = [](TestSupport::HttpStandIn &rest) {
        // As the admin service answers: a data stream when the client asks for one.
        rest.addRoute("GET", "/mediaspaces", [](const TestSupport::HttpStandInRequest &request) {
            // One space, named "Demo": the name expected as the only row under the group at the
            // end.
            const QVariantList spaces{ QVariantMap{ { "mediaspace_id", 1 },
                                                    { "uuid", "5e1d0000-0000-4000-8000-000000000001" },
                                                    { "name", "Demo" },
                                                    { "mount_type", "smb" },
                                                    { "browse", true },
                                                    { "credentials", QVariantMap{ { "smb_share", "demo" } } } } };
            return request.header("Accept").contains("application/x-qvariant")
                       ? TestSupport::HttpStandIn::qvariant(spaces)
                       : TestSupport::HttpStandIn::json(spaces);
        });
        // The panel gets an answer without any mount servers, so the rows compared below come from
        // the media spaces alone.
        rest.addRoute("GET", "/mountpoints/servers", { TestSupport::HttpStandIn::json(QVariantList()) });
    };
    bool deleterRegistered = false;
    QString dockTitle;
    QStringList rows;
    script.whenShown = [&](TestSupport::HttpStandIn &) {
        deleterRegistered = Deletion::AssetDeleter::instance() != nullptr;
        MediaSpaceBrowser *panel = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // Keeps the first panel found; later top-level windows are no longer searched.
            if (!panel)
                panel = widget->findChild<MediaSpaceBrowser *>();
        }
        if (!panel)
            return;
        // Climbs from the panel through its parents and stops at the first dock with a title, so a
        // panel nested several widgets deep still finds its dock.
        for (QWidget *up = panel->parentWidget(); up && dockTitle.isEmpty(); up = up->parentWidget()) {
            if (auto *dock = qobject_cast<QDockWidget *>(up))
                dockTitle = dock->windowTitle();
        }
        // The rows arrive through a request, so the tree may still be empty when the window
        // appears. The wait below runs the event loop for up to 10 seconds; a timeout returns from
        // this callback only and leaves the rows empty.
        QTreeView *tree = panel->findChild<QTreeView *>(QStringLiteral("treeView"));
        // The group row, then the space under it.
        QTRY_VERIFY_WITH_TIMEOUT(tree->model()->rowCount() > 0, 10000);
        tree->expandAll();
        const QModelIndex group = tree->model()->index(0, 0);
        // Reads the children of the first top-level row. The list is compared as a whole, so a
        // missing, additional or repeated space fails the test.
        for (int row = 0; row < tree->model()->rowCount(group); ++row)
            rows << tree->model()->index(row, 0, group).data().toString();
    };
    const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);
    QVERIFY(outcome.windowShown);
    QCOMPARE(outcome.status, 0);
    QVERIFY(deleterRegistered);
    QCOMPARE(dockTitle, QStringLiteral("Media Browser"));
    QCOMPARE(rows, QStringList{ QStringLiteral("Demo") });
}

QTEST_APPLESS_MAIN(TestStartupMediaSpaces)
#include "tst_startupmediaspaces.moc"
