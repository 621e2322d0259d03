// The project browser on a real display, kept as a picture for people to look
// at: the chosen project's folders first, opened, with their entries.

#include "projectfixtures.h"
#include "projectservice.h"
#include "projects/projectbrowser.h"
#include "projects/projectview.h"
#include "support/xvfbdisplay.h"

#include "data/userdata.h"
#include "session/adminserver.h"

#include <QDir>
#include <QtTest>

class TestProjectScreenshots : public QObject
{
    Q_OBJECT

private slots:
    // The rights checks made the process's admin connection: it ends while Qt still runs.
    void cleanupTestCase() { Admin::Server::instance()->shutdown(); }

    void browserWithATree()
    {
        ProjectFixtures::MetadataService service;
        QVERIFY(service.start());
        ProjectFixtures::pointKelmAPIAt(service.port());
        Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
        ProjectBrowser browser;
        browser.resize(360, 420);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        auto *view = browser.findChild<ProjectView *>();
        QVERIFY(view);
        view->expandAll();
        QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) >= 3);
        view->expandAll();
        QCoreApplication::processEvents();
        const QString dir = QStringLiteral(KELM_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        QVERIFY(browser.grab().toImage().save(dir + QStringLiteral("/project-browser.png")));
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestProjectScreenshots>(argc, argv);
}
#include "tst_projectscreenshots.moc"
