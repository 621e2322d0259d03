#include "projectfixtures.h"
#include "projects/projectdetailsdialog.h"
#include "projects/projectdetailsdialog_p.h"
#include "support/httpstandin.h"

#include "data/userdata.h"
#include "session/adminserver.h"
#include "widgets/usersmodel.h"
#include "widgets/warningicon.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using ProjectFixtures::project;
using TestSupport::HttpStandIn;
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

private:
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

    HttpStandIn m_server;
};

void TestProjectDetailsDialog::initTestCase()
{
    m_server.addRoute("GET", "/projects", { HttpStandIn::json(QStringList{ "Alpha", "News" }) });
    m_server.addRoute("GET", "/users",
                      { HttpStandIn::json(QVariantList{ user("ann", 1), user("bob", 2), user("quillmere", 3) }) });
    m_server.addRoute("POST", "/projects", { HttpStandIn::json(9, 201) });
    m_server.addRoute("GET", "/projects/*", { HttpStandIn::json(QVariant(), 404) });
    m_server.addRoute("PUT", "/projects/*", { HttpStandIn::json(QVariantMap()) });
    QVERIFY(m_server.start());
    ProjectFixtures::pointKelmAPIAt(m_server.port());
    Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
}

void TestProjectDetailsDialog::init()
{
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
    QCOMPARE(d->owner->count(), 3);                           // the built-in user is left out
    // "Selected Users" without members starts ready to pick.
    QVERIFY(d->viewSelected->isChecked());
    QVERIFY(d->viewers->isCheckable());
    QCOMPARE(d->viewButton->text(), QStringLiteral("Done"));
    d->viewAnyone->click();
    QVERIFY(!d->viewButton->isEnabled());
    QVERIFY(d->viewers->checkedUsers().isEmpty());

    QTest::keyClicks(d->name, "Harbour");
    d->onCheckProjectName();
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QList<HttpStandInRequest> sent = writes();
    QCOMPARE(sent.size(), 1);
    const QVariantMap body = QJsonDocument::fromJson(sent.first().body).toVariant().toMap();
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
    QVERIFY(dialog.wasUpdated());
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

QTEST_MAIN(TestProjectDetailsDialog)
#include "tst_projectdetailsdialog.moc"
