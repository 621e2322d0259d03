#include "projectfixtures.h"
#include "../database/databasetest.h"
#include "projects/addprojectdialog.h"
#include "projects/addprojectdialog_p.h"
#include "projects/projectbrowser.h"
#include "projects/projectbrowser_p.h"
#include "projects/projectdetailsdialog.h"
#include "projects/projectview.h"
#include "support/eventloopgap.h"
#include "support/httpstandin.h"
#include "util/serialwork.h"

#include "data/userdata.h"
#include "session/adminserver.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <atomic>

Q_DECLARE_METATYPE(Zuv::ZuvRestoreEntryList)

using ProjectFixtures::project;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInRequest;

namespace {

QVariantMap projectJson(int id, const QString &name, const QString &owner)
{
    Kelm::ProjectData p = project(id, name);
    p.setOwnerName(owner);
    return p.toJSON(0).toMap();
}

QStringList items(const QComboBox &combo)
{
    QStringList list;
    for (int i = 0; i < combo.count(); ++i)
        list << combo.itemText(i);
    return list;
}

//! Closes the parentless message boxes that come up, and keeps their texts.
class BoxCloser : public QObject
{
public:
    BoxCloser()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
                    texts << box->text();
                    box->reject();
                }
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

} // namespace

class TestProjectBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // The rights checks made the process's admin connection: it ends while Qt still runs.
    void cleanupTestCase() { Admin::Server::instance()->shutdown(); }
    void init();
    void listsProjectsInOrder();
    void restrictedNamesNeedLeave();
    void removalWithItemsIsRefused_data();
    void removalWithItemsIsRefused();
    void aHeldListingNeverFreezesTheWindow_data();
    void aHeldListingNeverFreezesTheWindow();
    void aHeldRemovalNeverFreezesTheWindow_data();
    void aHeldRemovalNeverFreezesTheWindow();
    void passesTheViewsResultsOn();
    void addProjectDialogChecksTheName_data();
    void addProjectDialogChecksTheName();
    void oneProjectsRecordIsNeverWaitedFor();

private:
    ProjectBrowser::ProjectBrowserPrivate *privateOf(ProjectBrowser &browser)
    {
        return browser.findChild<ProjectBrowser::ProjectBrowserPrivate *>();
    }

    //! Whether the answers asked for have all been applied.
    static bool settled(ProjectBrowser::ProjectBrowserPrivate *d)
    {
        return QTest::qWaitFor([d] { return !d->work->isBusy(); }, 30000);
    }
    //! The requests of \a method to a path beginning with \a path wait for the
    //! gate (three times as long as the window may stand still), from now on.
    void hold(const QByteArray &method, const QByteArray &path)
    {
        QMutexLocker lock(&m_holdLock);
        m_gate = std::make_shared<QSemaphore>();
        m_heldMethod = method;
        m_heldPath = path;
        m_heldCalls = 0;
    }
    void release()
    {
        QMutexLocker lock(&m_holdLock);
        if (m_gate)
            m_gate->release();
        m_gate.reset();
    }

    HttpStandIn m_server;
    //! One project's record comes later than the window may wait.
    std::atomic<bool> m_holdRecords{ false };
    QMutex m_holdLock;
    std::shared_ptr<QSemaphore> m_gate;
    QByteArray m_heldMethod;
    QByteArray m_heldPath;
    std::atomic<int> m_heldCalls{ 0 };
};

void TestProjectBrowser::initTestCase()
{
    m_server.setHandler([this](const HttpStandInRequest &r) {
        const QByteArray path = r.target.split('?').first();
        std::shared_ptr<QSemaphore> gate;
        {
            QMutexLocker lock(&m_holdLock);
            if (m_gate && r.method == m_heldMethod && path.startsWith(m_heldPath))
                gate = m_gate;
        }
        if (gate) {
            ++m_heldCalls;
            if (gate->tryAcquire(1, int(3 * TestSupport::guiStallLimitMs)))
                gate->release();
        }
        if (m_holdRecords && r.method == "GET" && path.startsWith("/projects/") && !r.target.contains("contents=")) {
            TestSupport::HttpStandInReply held = HttpStandIn::json(QVariantMap(), 404);
            held.delayMs = int(TestSupport::guiStallLimitMs) + 1000;
            return held;
        }
        if (r.method == "GET" && path == "/projects")
            return HttpStandIn::json(QVariantList{ projectJson(2, "beta", "bob"), projectJson(1, "Alpha", "ann") });
        if (r.method == "GET" && r.target.contains("contents=true"))
            return HttpStandIn::json(QVariantList());
        if (r.method == "GET" && path == "/projects/1")
            return HttpStandIn::json(projectJson(1, "Alpha", "ann"));
        if (r.method == "GET" && path == "/projects/2")
            return HttpStandIn::json(projectJson(2, "beta", "bob"));
        return HttpStandIn::json(QVariantMap(), r.method == "GET" ? 404 : 200);
    });
    qRegisterMetaType<Zuv::ZuvRestoreEntryList>();
    QVERIFY(m_server.start());
    ProjectFixtures::pointKelmAPIAt(m_server.port());
    Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
    // The projects' item counts come from the database.
    KELM_DB_INIT_TESTCASE();
}

void TestProjectBrowser::init()
{
    m_server.clearRequests();
    release();
    KELM_DB_INIT();
}

void TestProjectBrowser::listsProjectsInOrder()
{
    ProjectBrowser browser;
    QSignalSpy chosen(&browser, &ProjectBrowser::projectChosen);
    browser.show();
    auto *d = privateOf(browser);
    QVERIFY(settled(d));
    QCOMPARE(items(*d->combo), QStringList({ "Alpha", "beta", "All" }));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toString(), QStringLiteral("Alpha"));
    // The owner may act on the project, and nobody here may add one.
    QVERIFY(d->projectButton->isEnabled());
    QVERIFY(!d->addButton->isEnabled());
    browser.setProject("beta");
    QVERIFY(!d->projectButton->isEnabled()); // bob's project
    d->combo->setCurrentIndex(2);
    QVERIFY(settled(d));
    QCOMPARE(ProjectFixtures::names(*d->view->model(), QModelIndex()), QStringList({ "Alpha", "beta" }));
}

void TestProjectBrowser::restrictedNamesNeedLeave()
{
    ProjectBrowser browser;
    auto *d = privateOf(browser);
    QSignalSpy chosen(&browser, &ProjectBrowser::projectChosen);
    browser.setProject("Alpha", true);
    QVERIFY(settled(d));
    QCOMPARE(chosen.count(), 1);
    browser.setProject("Alpha");
    QVERIFY(settled(d));
    QCOMPARE(chosen.count(), 1); // already current
    browser.setProject("Alpha", true);
    QVERIFY(settled(d));
    QCOMPARE(chosen.count(), 2);
    browser.setProject("All");
    QVERIFY(settled(d));
    QCOMPARE(chosen.count(), 2);
    browser.setProject("All", false, true);
    QVERIFY(settled(d));
    QCOMPARE(chosen.count(), 3);
    QCOMPARE(chosen.last().first().toString(), QStringLiteral("All"));
}

void TestProjectBrowser::removalWithItemsIsRefused_data()
{
    QTest::addColumn<bool>("answers");
    QTest::newRow("no answer from the database") << false;
    QTest::newRow("items in the project") << true;
}

// A project holding items, and one whose items cannot be counted (no answer
// from the asset database), is refused to a user who is not an administrator,
// and nothing is deleted.
void TestProjectBrowser::removalWithItemsIsRefused()
{
    QFETCH(bool, answers);
    ProjectBrowser browser;
    auto *d = privateOf(browser);
    browser.setProject("Alpha", true);
    QVERIFY(settled(d));
    if (answers)
        QVERIFY(TestSupport::MariaDbServer::exec(
            QStringLiteral("INSERT INTO kelm_bins.link_project_items ( project_id ) VALUES (1), (1)")));
    else
        Database::Connection::get()->setPort(HttpStandIn::closedPort());
    const auto restore =
        qScopeGuard([] { Database::Connection::get()->setPort(TestSupport::MariaDbServer::port()); });
    BoxCloser closer;
    d->onRemoveProject();
    QVERIFY(settled(d));
    QCOMPARE(closer.texts, QStringList({ "Can't remove Project - there are still items in it." }));
    for (const HttpStandInRequest &r : m_server.requests())
        QVERIFY2(r.method != "DELETE", r.target.constData());
    QVERIFY(d->projectButton->isEnabled()); // ann's own, and the removal is over
}

void TestProjectBrowser::aHeldListingNeverFreezesTheWindow_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::newRow("shown") << QString();
    QTest::newRow("project set") << QStringLiteral("beta");
}

// The user's projects come from a service that holds its answer: the window
// goes on meanwhile, and the projects are listed and chosen once it answers.
void TestProjectBrowser::aHeldListingNeverFreezesTheWindow()
{
    QFETCH(QString, chosen);
    hold("GET", "/projects");
    ProjectBrowser browser;
    auto *d = privateOf(browser);
    QSignalSpy chosenSpy(&browser, &ProjectBrowser::projectChosen);
    TestSupport::EventLoopGap gap;
    if (chosen.isEmpty())
        browser.show();
    else
        browser.setProject(chosen, true);
    QTRY_VERIFY_WITH_TIMEOUT(m_heldCalls > 0, 10000);
    QCOMPARE(items(*d->combo), QStringList({ "Reading the projects..." }));
    QVERIFY(!d->combo->isEnabled());
    QVERIFY(!d->projectButton->isEnabled());
    QVERIFY(chosenSpy.isEmpty());
    const qint64 held = gap.longest();
    release();
    QTRY_COMPARE_WITH_TIMEOUT(chosenSpy.count(), 1, 30000);
    QCOMPARE(chosenSpy.first().first().toString(), chosen.isEmpty() ? QStringLiteral("Alpha") : chosen);
    QCOMPARE(items(*d->combo), QStringList({ "Alpha", "beta", "All" }));
    QVERIFY(d->combo->isEnabled());
    QVERIFY2(held < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(held)));
}

void TestProjectBrowser::aHeldRemovalNeverFreezesTheWindow_data()
{
    QTest::addColumn<bool>("database");
    QTest::newRow("item count") << true;
    QTest::newRow("deletion") << false;
}

// The project's items are counted by a database whose server is stopped, or
// the project is deleted by a service that holds its answer: the window goes
// on meanwhile, offers no second removal, and the removal ends once they answer.
void TestProjectBrowser::aHeldRemovalNeverFreezesTheWindow()
{
    QFETCH(bool, database);
    ProjectBrowser browser;
    auto *d = privateOf(browser);
    QSignalSpy chosen(&browser, &ProjectBrowser::projectChosen);
    browser.setProject("Alpha", true);
    QVERIFY(settled(d));
    QVERIFY(d->projectButton->isEnabled());
    // A refusal the removal would come to is closed and kept, not waited on.
    BoxCloser closer;
    if (database)
        QVERIFY(TestSupport::MariaDbServer::freeze());
    else
        hold("DELETE", "/projects/");
    const auto thaw = qScopeGuard([database] {
        if (database)
            TestSupport::MariaDbServer::thaw();
    });
    TestSupport::EventLoopGap gap;
    d->onRemoveProject();
    if (!database)
        QTRY_VERIFY_WITH_TIMEOUT(m_heldCalls > 0, 10000);
    QVERIFY(!d->projectButton->isEnabled());
    const qint64 held = gap.longest();
    if (database)
        QVERIFY(TestSupport::MariaDbServer::thaw());
    else
        release();
    QVERIFY(settled(d));
    QCOMPARE(closer.texts, QStringList());
    QCOMPARE(m_server.requests("DELETE", "/projects/1").size(), 1);
    QCOMPARE(chosen.last().first().toString(), QStringLiteral("beta"));
    QVERIFY2(held < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(held)));
}

// Whoever holds the browser learns what the view's items asked for: the entry to
// open, and the restore job to make from a project or folder.
void TestProjectBrowser::passesTheViewsResultsOn()
{
    ProjectBrowser browser;
    auto *d = privateOf(browser);
    QSignalSpy entries(&browser, &ProjectBrowser::entryChosen);
    QSignalSpy restores(&browser, &ProjectBrowser::createRestoreJob);
    QVERIFY(restores.isValid());
    emit d->view->entryChosen(AssetEntry());
    Zuv::ZuvRestoreEntryList wanted;
    wanted.append(Zuv::ZuvRestoreEntry());
    emit d->view->createRestoreJob(QStringLiteral("Alpha"), wanted);
    QCOMPARE(entries.count(), 1);
    QCOMPARE(restores.count(), 1);
    QCOMPARE(restores.first().at(0).toString(), QStringLiteral("Alpha"));
    QCOMPARE(restores.first().at(1).value<Zuv::ZuvRestoreEntryList>().size(), 1);
}

void TestProjectBrowser::addProjectDialogChecksTheName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("tip");
    QTest::newRow("spaces") << "   " << false << "The Project name cannot be empty";
    QTest::newRow("All") << "All" << false << "";
    QTest::newRow("all") << "all" << true << "";
    QTest::newRow("taken, other letters") << "ALPHA" << false << "The Project name is already in use";
    QTest::newRow("new") << " Harbour " << true << "";
}

void TestProjectBrowser::addProjectDialogChecksTheName()
{
    QFETCH(QString, typed);
    QFETCH(bool, offered);
    QFETCH(QString, tip);
    AddProjectDialog dialog({ "Alpha", "beta" });
    auto *d = dialog.findChild<AddProjectDialog::AddProjectDialogPrivate *>();
    QVERIFY(!d->ok->isEnabled());
    QTest::keyClicks(d->name, typed);
    QCOMPARE(d->ok->isEnabled(), offered);
    QCOMPARE(d->ok->toolTip(), tip);
    if (offered)
        QCOMPARE(dialog.projectName(), typed.trimmed());
}

// The rights and the details come from the user's project listing: a service
// slow to give one project's record holds neither the browser nor its details.
void TestProjectBrowser::oneProjectsRecordIsNeverWaitedFor()
{
    m_holdRecords = true;
    ProjectBrowser browser;
    auto *d = privateOf(browser);
    TestSupport::EventLoopGap gap;
    browser.show();
    QVERIFY(settled(d));
    QCOMPARE(d->combo->currentText(), QStringLiteral("Alpha"));
    QVERIFY(d->projectButton->isEnabled()); // ann's own
    browser.setProject("beta");
    QVERIFY(settled(d));
    QVERIFY(!d->projectButton->isEnabled()); // bob's
    browser.setProject("Alpha");
    QVERIFY(settled(d));
    QVERIFY(d->projectButton->isEnabled());
    QString shown;
    QTimer::singleShot(0, this, [&shown] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *details = qobject_cast<ProjectDetailsDialog *>(widget); details && details->isVisible()) {
                shown = details->project().name();
                details->reject();
            }
        }
    });
    d->onShowProjectDetails();
    QCOMPARE(shown, QStringLiteral("Alpha"));
    const qint64 longest = gap.longest();
    m_holdRecords = false;
    QVERIFY2(longest < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(longest)));
    for (const HttpStandInRequest &r : m_server.requests())
        QVERIFY2(!r.target.startsWith("/projects/") || r.target.contains("contents="), r.target.constData());
}

QTEST_MAIN(TestProjectBrowser)
#include "tst_projectbrowser.moc"
