#include "projectfixtures.h"
#include "support/windowwait.h"
#include "projects/projectdetailsdialog.h"
#include "projects/projectdetailsdialog_p.h"
#include "support/eventloopgap.h"
#include "support/httpstandin.h"

#include "data/userdata.h"
#include "session/adminserver.h"
#include "widgets/usersmodel.h"
#include "widgets/warningicon.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QLabel>
#include <QListView>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using ProjectFixtures::project;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;

namespace {

QVariantMap user(const QString &name, int id)
{
    return { { "user_id", id }, { "username", name } };
}

} // namespace

class TestProjectDetailsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // The rights checks made the process's admin connection: it ends while Qt still runs.
    void cleanupTestCase() { Admin::Server::instance()->shutdown(); }
    void init();
    void okWaitsForAValidName_data();
    void okWaitsForAValidName();
    void anotherUsersProjectIsOnlyShown();
    void newProjectWithAccessChoices();
    void editorsCanAlsoView();
    void unchangedProjectIsNotWritten();
    void theUsersComeWhileTheDialogRuns_data();
    void theUsersComeWhileTheDialogRuns();
    void theSaveNeverHoldsTheDialog_data();
    void theSaveNeverHoldsTheDialog();
    void leavingWaitsForTheServersAnswer_data();
    void leavingWaitsForTheServersAnswer();
    void stopWaitingForASilentServer();

private:
    void serveDefaults();
    ProjectDetailsDialog::ProjectDetailsDialogPrivate *privateOf(ProjectDetailsDialog &dialog)
    {
        return dialog.findChild<ProjectDetailsDialog::ProjectDetailsDialogPrivate *>();
    }
    QList<HttpStandInRequest> writes() const
    {
        QList<HttpStandInRequest> list;
        for (const HttpStandInRequest &r : m_server.requests()) {
            if (r.method != "GET")
                list.append(r);
        }
        return list;
    }
    //! Types \a typed after the name and presses OK: the one body written (empty
    //! when there was not exactly one write).
    QVariantMap saved(ProjectDetailsDialog &dialog, const char *typed)
    {
        auto *d = privateOf(dialog);
        QTest::keyClicks(d->name, typed);
        d->onCheckProjectName();
        dialog.accept();
        // The save's answer comes by the event loop.
        if (!QTest::qWaitFor([d] { return !d->saving; }, 20000))
            return {};
        const QList<HttpStandInRequest> sent = writes();
        return sent.size() == 1 ? QJsonDocument::fromJson(sent.first().body).toVariant().toMap() : QVariantMap();
    }

    //! Opens the dialog on a stored project of ann's, adds "Harbour" to its
    //! name and presses OK; whether the dialog showed.
    bool sendRename(ProjectDetailsDialog &dialog)
    {
        Kelm::ProjectData mine = project(1, "Alpha");
        mine.setOwnerName("ann");
        mine.setIsPublic(true);
        mine.clearModified();
        dialog.setProject(mine);
        dialog.show();
        auto *d = privateOf(dialog);
        if (!TestSupport::exposed(&dialog) || !QTest::qWaitFor([d] { return d->namesLoaded; }, 10000))
            return false;
        QTest::keyClicks(d->name, "Harbour");
        d->onCheckProjectName();
        QTest::mouseClick(d->buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        return true;
    }
    //! Cancel (even disabled), Escape or the window's close button.
    static void leave(ProjectDetailsDialog &dialog, const QString &how)
    {
        if (how == QLatin1String("Cancel")) {
            auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QMetaObject::invokeMethod(box->button(QDialogButtonBox::Cancel), "click");
            QMetaObject::invokeMethod(box, "rejected");
        } else if (how == QLatin1String("Escape")) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            QCloseEvent close;
            QApplication::sendEvent(&dialog, &close);
        }
    }

    HttpStandIn m_server;
    //! A save reached the server; the server may answer it.
    QSemaphore m_arrived;
    QSemaphore m_release;
};

void TestProjectDetailsDialog::serveDefaults()
{
    m_server.addRoute("GET", "/projects", { HttpStandIn::json(QStringList{ "Alpha", "News" }) });
    m_server.addRoute("GET", "/users",
                      { HttpStandIn::json(QVariantList{ user("ann", 1), user("bob", 2), user("quillmere", 3) }) });
    m_server.addRoute("POST", "/projects", { HttpStandIn::json(9, 201) });
    m_server.addRoute("GET", "/projects/*", { HttpStandIn::json(QVariant(), 404) });
    m_server.addRoute("PUT", "/projects/*", { HttpStandIn::json(QVariantMap()) });
}

void TestProjectDetailsDialog::initTestCase()
{
    serveDefaults();
    QVERIFY(m_server.start());
    ProjectFixtures::pointKelmAPIAt(m_server.port());
    Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
}

void TestProjectDetailsDialog::init()
{
    serveDefaults();
    m_server.clearRequests();
}

void TestProjectDetailsDialog::okWaitsForAValidName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "   " << "Project name can not be empty";
    QTest::newRow("All") << "All" << "Invalid Project name";
    QTest::newRow("all in other letters") << "aLL" << "";
    QTest::newRow("taken in other letters") << "news " << "There is already a project called 'news'";
    QTest::newRow("free") << "Harbour" << "";
}

void TestProjectDetailsDialog::okWaitsForAValidName()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    ProjectDetailsDialog dialog;
    dialog.setProject(Kelm::ProjectData());
    auto *d = privateOf(dialog);
    QTRY_VERIFY(d->namesLoaded);
    QPushButton *ok = d->buttons->button(QDialogButtonBox::Ok);
    QVERIFY(!ok->isEnabled()); // a new project starts without a name
    QTest::keyClicks(d->name, typed);
    QVERIFY(!ok->isEnabled()); // not before the check has run
    d->onCheckProjectName();
    QCOMPARE(d->warning->message(), message);
    QCOMPARE(ok->isEnabled(), message.isEmpty());
    if (!message.isEmpty()) {
        dialog.accept();
        QVERIFY(writes().isEmpty());
    }
}

void TestProjectDetailsDialog::anotherUsersProjectIsOnlyShown()
{
    Kelm::ProjectData theirs = project(1, "Alpha");
    theirs.setOwnerName("bob");
    ProjectDetailsDialog dialog;
    dialog.setProject(theirs);
    auto *d = privateOf(dialog);
    QVERIFY(d->name->isReadOnly());
    QVERIFY(!d->owner->isEnabled());
    QVERIFY(!d->viewSelected->isEnabled());
    QVERIFY(!d->editButton->isEnabled());
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(writes().isEmpty());
}

void TestProjectDetailsDialog::newProjectWithAccessChoices()
{
    ProjectDetailsDialog dialog;
    Kelm::ProjectData fresh;
    fresh.setIsPublic(false);
    dialog.setProject(fresh);
    auto *d = privateOf(dialog);
    QCOMPARE(d->owner->currentText(), QStringLiteral("ann")); // the creator owns it
    QTRY_COMPARE(d->owner->count(), 3);                       // the built-in user is left out
    QCOMPARE(d->owner->currentText(), QStringLiteral("ann"));
    // "Selected Users" without members starts ready to pick.
    QVERIFY(d->viewSelected->isChecked());
    QVERIFY(d->viewers->isCheckable());
    QCOMPARE(d->viewButton->text(), QStringLiteral("Done"));
    d->viewAnyone->click();
    QVERIFY(!d->viewButton->isEnabled());
    QVERIFY(d->viewers->checkedUsers().isEmpty());

    const QVariantMap body = saved(dialog, "Harbour");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(body.value("name").toString(), QStringLiteral("Harbour"));
    QCOMPARE(body.value("is_public").toBool(), true);
    QVERIFY(body.value("members").toList().isEmpty());
    QCOMPARE(dialog.project().projectID(), 9);
}

void TestProjectDetailsDialog::editorsCanAlsoView()
{
    Kelm::ProjectData mine = project(1, "Alpha");
    mine.setOwnerName("ann");
    mine.setIsPublic(false);
    mine.setMembers({ "ann" });
    mine.setIsReadonly(true);
    mine.setEditors({ "bob" });
    mine.clearModified();
    ProjectDetailsDialog dialog;
    dialog.setProject(mine);
    auto *d = privateOf(dialog);
    QCOMPARE(d->viewButton->text(), QStringLiteral("Edit"));
    QCOMPARE(d->viewers->checkedUsers(), QStringList({ "ann" }));
    dialog.accept();
    QTRY_VERIFY(dialog.wasUpdated());
    const QList<HttpStandInRequest> sent = writes();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().target, QByteArray("/projects/1"));
    const QVariantMap body = QJsonDocument::fromJson(sent.first().body).toVariant().toMap();
    QCOMPARE(body.value("members").toStringList(), QStringList({ "ann", "bob" }));
}

void TestProjectDetailsDialog::unchangedProjectIsNotWritten()
{
    Kelm::ProjectData mine = project(1, "Alpha");
    mine.setOwnerName("ann");
    mine.setIsPublic(true);
    mine.clearModified();
    ProjectDetailsDialog dialog;
    dialog.setProject(mine);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.wasUpdated());
    QVERIFY(writes().isEmpty());
}

void TestProjectDetailsDialog::theUsersComeWhileTheDialogRuns_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("answered") << 200;
    QTest::newRow("refused") << 403;
}

// The service answers the list of users late: the dialog is drawn and answers
// meanwhile, says that the users are on their way, and fills its owner choice
// and lists when they come; a dialog closed before its answer takes none. A
// list that cannot be had is said so, and the project's owner and members stay
// as they are for a save.
void TestProjectDetailsDialog::theUsersComeWhileTheDialogRuns()
{
    QFETCH(int, status);
    HttpStandInReply late =
        status == 200 ? HttpStandIn::json(QVariantList{ user("ann", 1), user("bob", 2), user("quillmere", 3) })
                      : HttpStandIn::json(QVariantMap{ { "error", "forbidden" } }, status);
    late.delayMs = int(TestSupport::guiStallLimitMs) + 1000;
    m_server.addRoute("GET", "/users", { late });
    Kelm::ProjectData mine = project(1, "Alpha");
    mine.setOwnerName("ann");
    mine.setIsPublic(false);
    mine.setMembers({ "bob" });
    mine.clearModified();
    {
        // Its worker is told to stop; an answer that still comes finds no dialog.
        ProjectDetailsDialog closed;
        closed.setProject(mine);
    }
    ProjectDetailsDialog dialog;
    auto *d = privateOf(dialog);
    TestSupport::EventLoopGap gap;
    dialog.setProject(mine);
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));
    QTRY_VERIFY(m_server.routeHits("GET", "/users") >= 1);
    const int ticks = gap.ticks();
    QTRY_VERIFY(gap.ticks() > ticks + 20);
    QVERIFY(d->usersStates.first()->isVisible());
    QCOMPARE(d->usersStates.first()->text(), QStringLiteral("Loading users..."));
    QVERIFY(!d->viewUsers->isVisible());
    QCOMPARE(d->owner->currentText(), QStringLiteral("ann"));
    QVERIFY(!d->owner->isEnabled());
    QVERIFY(!d->viewButton->isEnabled());
    // A new name waits for the existing projects' names, which come with the users.
    QTest::keyClicks(d->name, "2");
    d->onCheckProjectName();
    QCOMPARE(d->warning->message(), QStringLiteral("Checking the name..."));
    QVERIFY(!d->buttons->button(QDialogButtonBox::Ok)->isEnabled());

    if (status == 200) {
        QTRY_VERIFY_WITH_TIMEOUT(d->viewUsers->isVisible(), 20000);
        QVERIFY(!d->usersStates.first()->isVisible());
        QCOMPARE(d->owner->count(), 3);
        QCOMPARE(d->owner->currentText(), QStringLiteral("ann"));
        QVERIFY(d->owner->isEnabled());
        QVERIFY(d->viewButton->isEnabled());
        QCOMPARE(d->viewUsers->model()->rowCount(), 1);
        QCOMPARE(d->viewUsers->model()->index(0, 0).data().toString(), QStringLiteral("bob"));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(d->usersStates.first()->text(), QStringLiteral("The list of users could not be loaded."),
                                  20000);
        QVERIFY(d->usersStates.first()->isVisible());
        QVERIFY(!d->owner->isEnabled());
        QVERIFY(!d->viewButton->isEnabled());
    }
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(gap.longest())));
    QVERIFY(d->warning->message().isEmpty());
    QVERIFY(d->buttons->button(QDialogButtonBox::Ok)->isEnabled());
    // Whatever came, a save keeps the owner and the members.
    const QVariantMap body = saved(dialog, "");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Only changed fields are sent: an owner or members sent would be a change.
    QCOMPARE(body.value("name").toString(), QStringLiteral("Alpha2"));
    QVERIFY2(!body.contains("owner_name") && !body.contains("members"), qPrintable(body.keys().join(',')));
    QCOMPARE(dialog.project().ownerName(), QStringLiteral("ann"));
    QCOMPARE(dialog.project().members(), QStringList({ "bob" }));
    m_server.addRoute("GET", "/users",
                      { HttpStandIn::json(QVariantList{ user("ann", 1), user("bob", 2), user("quillmere", 3) }) });
}

void TestProjectDetailsDialog::theSaveNeverHoldsTheDialog_data()
{
    QTest::addColumn<bool>("create");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("silent"); // the service never answers; the user cancels
    QTest::addColumn<QString>("failure");
    QTest::newRow("created late") << true << 201 << false << QString();
    QTest::newRow("saved late") << false << 200 << false << QString();
    QTest::newRow("save refused") << false << 403 << false
                                  << "The project was not saved: the metadata service refused the change "
                                     "(HTTP 403: not allowed).";
    QTest::newRow("create cut off") << true << 0 << false
                                    << "The project was not created: the metadata service could not be reached";
    QTest::newRow("silent, cancelled") << false << 200 << true << QString();
}

// The service answers the save late, refuses it or never answers: the dialog is
// drawn and answers meanwhile, with OK off and a line saying it saves. It ends
// when the save is taken; a failure is said in words and leaves the user's input
// for another try; Cancel during the save waits for the answer.
void TestProjectDetailsDialog::theSaveNeverHoldsTheDialog()
{
    QFETCH(bool, create);
    QFETCH(int, status);
    QFETCH(bool, silent);
    QFETCH(QString, failure);
    HttpStandInReply reply = create ? HttpStandIn::json(9, status) : HttpStandIn::json(QVariantMap(), status);
    if (status == 0)
        reply.drop = true;
    reply.delayMs = int(TestSupport::guiStallLimitMs) + 1000;
    reply.answer = !silent;
    m_server.addRoute(create ? "POST" : "PUT", create ? "/projects" : "/projects/*", { reply });
    Kelm::ProjectData mine = project(1, "Alpha");
    mine.setOwnerName("ann");
    mine.setIsPublic(true);
    mine.clearModified();
    ProjectDetailsDialog dialog;
    auto *d = privateOf(dialog);
    dialog.setProject(create ? Kelm::ProjectData() : mine);
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));
    QTRY_VERIFY(d->namesLoaded);
    QTest::keyClicks(d->name, "Harbour");
    d->onCheckProjectName();
    QPushButton *ok = d->buttons->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isEnabled());

    TestSupport::EventLoopGap gap;
    ok->click();
    QVERIFY(dialog.isVisible());
    QVERIFY(!ok->isEnabled());
    QVERIFY(d->name->isReadOnly()); // what is sent is what the dialog shows
    QVERIFY(d->saveState->isVisible());
    QCOMPARE(d->saveState->text(),
             create ? QStringLiteral("Creating the project...") : QStringLiteral("Saving the project..."));
    ok->click(); // a second press sends nothing more
    QTRY_VERIFY(m_server.routeHits(create ? "POST" : "PUT", create ? "/projects" : "/projects/*") >= 1);
    const int ticks = gap.ticks();
    QTRY_VERIFY(gap.ticks() > ticks + 20);
    QVERIFY(dialog.isVisible());

    if (silent) {
        // The server may still take the save: Cancel leaves only once the
        // dialog has stopped waiting, and says the change may be held.
        dialog.reject();
        QVERIFY(dialog.isVisible());
        QVERIFY(d->saving);
        auto *stop = dialog.findChild<QPushButton *>(QStringLiteral("stop_waiting"));
        QVERIFY(stop && stop->isVisible());
        stop->click();
        QTRY_VERIFY_WITH_TIMEOUT(!d->saving, 20000);
        QVERIFY2(d->saveState->text().contains(QStringLiteral("may or may not")), qPrintable(d->saveState->text()));
        dialog.reject();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.wasUpdated());
    } else if (failure.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.project().name(), QString::fromLatin1(create ? "Harbour" : "AlphaHarbour"));
        if (create)
            QCOMPARE(dialog.project().projectID(), 9);
        QCOMPARE(dialog.wasUpdated(), !create);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!d->saving, 20000);
        QVERIFY(dialog.isVisible());
        QVERIFY2(d->saveState->text().startsWith(failure), qPrintable(d->saveState->text()));
        QVERIFY(!d->name->isReadOnly());
        QCOMPARE(d->name->text(), QString::fromLatin1(create ? "Harbour" : "AlphaHarbour"));
        QVERIFY(ok->isEnabled()); // OK tries again
        QVERIFY(!dialog.wasUpdated());
    }
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(gap.longest())));
    // One save; a connection cut off may be tried again by the client's retry.
    QVERIFY(!writes().isEmpty());
    QVERIFY(status == 0 || writes().size() == 1);
}

void TestProjectDetailsDialog::leavingWaitsForTheServersAnswer_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("status");
    for (const char *how : { "Cancel", "Escape", "close" }) {
        QTest::newRow(qPrintable(QStringLiteral("%1, saved").arg(QLatin1String(how)))) << how << 200;
        QTest::newRow(qPrintable(QStringLiteral("%1, refused").arg(QLatin1String(how)))) << how << 403;
    }
}

// Leaving while the server holds the save would leave the list showing the old
// project while the server may hold the new one: the dialog stays until the
// answer, and what it gives back is what the server holds.
void TestProjectDetailsDialog::leavingWaitsForTheServersAnswer()
{
    QFETCH(QString, how);
    QFETCH(int, status);
    m_server.addRoute("PUT", "/projects/*", [this, status](const HttpStandInRequest &) {
        m_arrived.release();
        m_release.acquire();
        return HttpStandIn::json(QVariantMap(), status);
    });
    ProjectDetailsDialog dialog;
    auto *d = privateOf(dialog);
    QVERIFY(sendRename(dialog));
    QVERIFY(QTest::qWaitFor([this] { return m_arrived.tryAcquire(); }, 10000));

    leave(dialog, how);
    QCoreApplication::processEvents();
    const bool stayed = dialog.isVisible();
    const bool cancelOff = !d->buttons->button(QDialogButtonBox::Cancel)->isEnabled();
    m_release.release();
    QVERIFY2(stayed, "the dialog went while its save was on its way");
    QVERIFY(cancelOff);
    QVERIFY(d->saveState->isVisible());
    if (status == 200) {
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.wasUpdated());
        QCOMPARE(dialog.project().name(), QStringLiteral("AlphaHarbour"));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!d->saving, 20000);
        QVERIFY(dialog.isVisible());
        QVERIFY2(d->saveState->text().startsWith(QStringLiteral("The project was not saved")),
                 qPrintable(d->saveState->text()));
        QVERIFY(d->buttons->button(QDialogButtonBox::Cancel)->isEnabled());
        leave(dialog, how);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.wasUpdated());
    }
    QCOMPARE(m_server.requests("PUT", "/projects/1").size(), 1);
}

// A silent server holds the save for the client's time-out and retries: the
// user can stop waiting without leaving, and is told the server may have it.
void TestProjectDetailsDialog::stopWaitingForASilentServer()
{
    HttpStandInReply reply = HttpStandIn::json(QVariantMap());
    reply.answer = false;
    m_server.addRoute("PUT", "/projects/*", { reply });
    ProjectDetailsDialog dialog;
    auto *d = privateOf(dialog);
    QVERIFY(sendRename(dialog));
    QTRY_VERIFY(m_server.routeHits("PUT", "/projects/*") >= 1);
    auto *stop = dialog.findChild<QPushButton *>(QStringLiteral("stop_waiting"));
    QVERIFY2(stop, "no way to stop waiting for a silent server");
    QVERIFY(stop->isVisible() && stop->isEnabled());
    QElapsedTimer waited;
    waited.start();
    QTest::mouseClick(stop, Qt::LeftButton);
    // Far below the client's time-out the dialog is the user's again.
    QTRY_VERIFY_WITH_TIMEOUT(!d->saving, 20000);
    QVERIFY2(waited.elapsed() < 20000, qPrintable(QString::number(waited.elapsed())));
    QVERIFY(dialog.isVisible());
    QVERIFY2(d->saveState->text().contains(QStringLiteral("may or may not")), qPrintable(d->saveState->text()));
    QVERIFY(!stop->isVisible());
    QVERIFY(d->buttons->button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(d->buttons->button(QDialogButtonBox::Cancel)->isEnabled());
    QVERIFY(!d->name->isReadOnly());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.wasUpdated());
}

QTEST_MAIN(TestProjectDetailsDialog)
#include "tst_projectdetailsdialog.moc"
