#include "../database/databasetest.h"
#include "data/userdata.h"
#include "projectfixtures.h"
#include "projects/projectmodel.h"
#include "services/messages/systemmessage.h"
#include "services/messages/systemmessagehandler.h"
#include "support/eventloopgap.h"
#include "support/httpstandin.h"
#include "support/mariadbserver.h"
#include "support/messagelog.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using ProjectFixtures::project;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;

namespace {

// Project 1 lists three sequences: 900 unlocked, 901 locked by "bo", 902 locked by
// the signed-in "ann". Lock calls get the status the test sets.
struct LockService
{
    HttpStandIn server;
    int status = 200;

    HttpStandInReply answer(const HttpStandInRequest &r)
    {
        auto entry = [](int id, int sequence, const QString &owner, int ownerId) {
            QVariantMap e{ { "project_entry_id", id }, { "project_id", 1 }, { "parent_folder_id", -1 },
                           { "sequence_id", sequence } };
            if (ownerId > 0) {
                e.insert("owner_name", owner);
                e.insert("owner_id", ownerId);
            }
            return e;
        };
        if (r.method == "GET" && r.target == "/projects/1?contents=true&folder_id=-1")
            return HttpStandIn::json(QVariantList{ entry(300, 900, {}, -1), entry(301, 901, "bo", 2),
                                                   entry(302, 902, "ann", 1) });
        if (r.method == "GET")
            return HttpStandIn::json(QVariantList());
        return HttpStandIn::json(QVariant(), status);
    }
};

} // namespace

class TestProjectLocks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lockStatesShow();
    void toggles_data();
    void toggles();
    void lockMessages();
    void lockStatesWhileTheDatabaseStands();

private:
    //! A model with project 1 loaded; the rows are 300, 301, 302 in that order.
    std::unique_ptr<ProjectModel> makeModel();

    LockService m_service;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestProjectLocks::initTestCase()
{
    m_service.server.setHandler([this](const HttpStandInRequest &r) { return m_service.answer(r); });
    QVERIFY(m_service.server.start());
    ProjectFixtures::pointKelmAPIAt(m_service.server.port());
    KELM_DB_INIT_TESTCASE();
    QVERIFY(DatabaseTest::resetServer());
    QVERIFY(TestSupport::MariaDbServer::exec(
        QStringList{ QStringLiteral("INSERT INTO admin.users (user_id, username) VALUES (1, 'ann'), (2, 'bo')") }));
    Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
}

std::unique_ptr<ProjectModel> TestProjectLocks::makeModel()
{
    auto model = std::make_unique<ProjectModel>(QList<Kelm::ProjectData>{ project(1, "Alpha") });
    if (!ProjectFixtures::fetch(*model, model->index(0, 0)))
        qWarning("the level did not arrive");
    m_tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    if (!ProjectFixtures::settle(*model))
        qWarning("the levels did not arrive");
    return model;
}

void TestProjectLocks::lockStatesShow()
{
    auto model = makeModel();
    const QModelIndex alpha = model->index(0, 0);
    QCOMPARE(model->rowCount(alpha), 3);
    // Unlocked: nobody may change it. Locked by another: read-only, with the holder's
    // name. Locked by the signed-in user: editable, no name.
    const QList<bool> readOnly{ true, true, false };
    const QStringList holder{ QString(), QStringLiteral("bo"), QString() };
    for (int row = 0; row < 3; ++row) {
        const QModelIndex name = model->index(row, 0, alpha);
        QCOMPARE(model->isReadOnly(name), readOnly.at(row));
        QCOMPARE(bool(model->flags(name) & Qt::ItemIsEditable), !readOnly.at(row));
        QCOMPARE(model->index(row, 4, alpha).data().toString(), holder.at(row));
        QCOMPARE(model->index(row, 3, alpha).data(Qt::SizeHintRole).toSize(), QSize(20, 20));
    }
}

void TestProjectLocks::toggles_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("readOnlyAfter");
    QTest::newRow("acquire, 200") << 0 << 200 << true << QByteArray("PUT /sequences/900?acquire=true") << false;
    QTest::newRow("acquire, 409") << 0 << 409 << false << QByteArray("PUT /sequences/900?acquire=true") << true;
    QTest::newRow("acquire, 500") << 0 << 500 << false << QByteArray("PUT /sequences/900?acquire=true") << true;
    QTest::newRow("release own, 200") << 2 << 200 << true << QByteArray("PUT /sequences/902?release=true") << true;
    QTest::newRow("release own, 403") << 2 << 403 << false << QByteArray("PUT /sequences/902?release=true") << false;
    // Another user's lock is released only by an administrator: nothing is sent.
    QTest::newRow("release another's") << 1 << 200 << false << QByteArray() << true;
}

void TestProjectLocks::toggles()
{
    QFETCH(int, row);
    QFETCH(int, status);
    QFETCH(bool, done);
    QFETCH(QByteArray, request);
    QFETCH(bool, readOnlyAfter);
    auto model = makeModel();
    const QModelIndex alpha = model->index(0, 0);
    m_service.status = status;
    m_service.server.clearRequests();
    TestSupport::MessageLog log;
    // A toggle the user may make is asked of the server off the window's thread.
    QCOMPARE(model->setData(model->index(row, 3, alpha), true), !request.isEmpty());
    QVERIFY(ProjectFixtures::answered());
    QCOMPARE(log.warnings().filter("refused to").size(), !request.isEmpty() && !done ? 1 : 0);
    QList<QByteArray> sent;
    for (const HttpStandInRequest &r : m_service.server.requests())
        sent << r.method + ' ' + r.target;
    QCOMPARE(sent, request.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{ request });
    if (request.contains("acquire"))
        QCOMPARE(m_service.server.requests().first().body, QByteArray("\"ann\""));
    QCOMPARE(model->isReadOnly(model->index(row, 0, alpha)), readOnlyAfter);
}

// Other clients' locks and releases reach the rows through the exchange's messages.
void TestProjectLocks::lockMessages()
{
    auto model = makeModel();
    const QModelIndex alpha = model->index(0, 0);
    SystemMessageHandler *handler = SystemMessageHandler::systemMessages();
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    handler->handleMessage(SystemMessage(QStringLiteral("sequence:lock"),
                                         QVariantMap{ { "project_id", 1 }, { "sequence_id", 900 },
                                                      { "owner_name", "bo" } }));
    QTRY_COMPARE_WITH_TIMEOUT(model->index(0, 4, alpha).data().toString(), QStringLiteral("bo"), 10000);
    QVERIFY(model->isReadOnly(model->index(0, 0, alpha)));
    QCOMPARE(changed.size(), 1);
    // A release clears the holder even when it names one.
    handler->handleMessage(SystemMessage(QStringLiteral("sequence:release"),
                                         QVariantMap{ { "project_id", 1 }, { "sequence_id", 900 },
                                                      { "owner_name", "bo" } }));
    QCOMPARE(model->index(0, 4, alpha).data().toString(), QString());
    QCOMPARE(changed.size(), 2);
    // "ann" takes 901's lock over; a second identical release changes nothing.
    handler->handleMessage(SystemMessage(QStringLiteral("project:entry:lock"),
                                         QVariantMap{ { "project_id", 1 }, { "project_entry_id", 301 },
                                                      { "owner_name", "ann" } }));
    QTRY_VERIFY_WITH_TIMEOUT(!model->isReadOnly(model->index(1, 0, alpha)), 10000);
    const QVariantMap release{ { "project_id", 1 }, { "project_entry_id", 302 } };
    handler->handleMessage(SystemMessage(QStringLiteral("project:entry:release"), release));
    QVERIFY(model->isReadOnly(model->index(2, 0, alpha)));
    const int before = changed.size();
    handler->handleMessage(SystemMessage(QStringLiteral("project:entry:release"), release));
    QCOMPARE(changed.size(), before);
}

// Painting the rows tells the signed-in user's locks from others' without a read
// of the database on the window's thread. The server's process is stopped and a
// user whose id was never read signs in: their lock is told by its name, and by
// the id once the server answers again.
void TestProjectLocks::lockStatesWhileTheDatabaseStands()
{
    auto model = makeModel();
    const QModelIndex alpha = model->index(0, 0);
    QCOMPARE(model->rowCount(alpha), 3);
    const auto signBack = qScopeGuard([] { Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw")); });
    QVERIFY(TestSupport::MariaDbServer::freeze());
    auto thaw = qScopeGuard([] { TestSupport::MariaDbServer::thaw(); });
    Kelm::UserData::setCurrentLogin(QStringLiteral("bo"), QStringLiteral("pw"));
    // Rows 300 (unlocked), 301 (held by "bo", now signed in), 302 (held by "ann").
    const QList<bool> readOnly{ true, false, true };
    const QStringList holder{ QString(), QString(), QStringLiteral("ann") };
    auto rowsRight = [&](const char *when) {
        for (int row = 0; row < 3; ++row) {
            const QString what = QStringLiteral("%1, row %2").arg(QLatin1String(when)).arg(row);
            QVERIFY2(model->isReadOnly(model->index(row, 0, alpha)) == readOnly.at(row), qPrintable(what));
            QVERIFY2(model->index(row, 4, alpha).data().toString() == holder.at(row), qPrintable(what));
            QVERIFY2(!model->index(row, 3, alpha).data(Qt::DecorationRole).isNull(), qPrintable(what));
        }
    };
    QElapsedTimer clock;
    clock.start();
    rowsRight("server stopped");
    if (QTest::currentTestFailed())
        return;
    const qint64 stood = clock.elapsed();
    QVERIFY2(stood < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the rows took %1 ms").arg(stood)));
    thaw.dismiss();
    QVERIFY(TestSupport::MariaDbServer::thaw());
    // The id's look-up ends once the server answers; the rows are told by it then.
    QVERIFY(ProjectFixtures::answered());
    rowsRight("id known");
}

QTEST_MAIN(TestProjectLocks)
#include "tst_projectlocks.moc"
