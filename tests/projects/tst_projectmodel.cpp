#include "clients/json/kelmapi.h"
#include "projectfixtures.h"
#include "projects/projectmodel.h"
#include "services/messages/systemmessagehandler.h"
#include "support/countedpauses.h"
#include "support/httpstandin.h"
#include "support/eventloopgap.h"
#include "support/messagelog.h"
#include "util/retrydelay.h"
#include "util/settings.h"
#include "util/usernotices.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>

using TestSupport::CountedPauses;

using ProjectFixtures::child;
using ProjectFixtures::names;
using ProjectFixtures::project;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;

namespace {

// A small metadata service: project 1 holds the folders "Shots" (10) and "Empty"
// (11) and a log entry; "Shots" holds the folder "Deep" (12) and a log entry;
// "Deep" holds one more log entry. Writes are answered with a status the test
// chooses (0: the connection is dropped without an answer).
class MetadataService
{
public:
    MetadataService()
    {
        m_server.setHandler([this](const HttpStandInRequest &r) { return answer(r); });
    }
    ~MetadataService() { m_server.stop(); }
    bool start() { return m_server.start(); }
    quint16 port() const { return m_server.port(); }
    void setWriteStatus(int status)
    {
        QMutexLocker lock(&m_mutex);
        m_writeStatus = status;
    }
    //! Answers a GET of \a target (path and query) with \a reply instead.
    void replace(const QByteArray &target, const HttpStandInReply &reply)
    {
        QMutexLocker lock(&m_mutex);
        m_replaced.insert(target, reply);
    }
    //! Holds the answer to a GET of \a target until release(), five seconds at
    //! most, as a slow service would.
    void hold(const QByteArray &target)
    {
        QMutexLocker lock(&m_mutex);
        m_held = target;
    }
    void release() { m_release.release(); }
    void reset()
    {
        QMutexLocker lock(&m_mutex);
        m_replaced.clear();
        m_held.clear();
        m_release.tryAcquire(m_release.available());
    }
    int hits(const QByteArray &target) const { return targets("GET").count(target); }
    QList<QByteArray> targets(const QByteArray &method = QByteArray()) const
    {
        QList<QByteArray> list;
        for (const HttpStandInRequest &r : m_server.requests()) {
            if (method.isEmpty() || r.method == method)
                list.append(method.isEmpty() ? r.method + ' ' + r.target : r.target);
        }
        return list;
    }
    //! The paths written with \a method; a dropped connection may be tried again.
    QSet<QByteArray> targetSet(const QByteArray &method) const
    {
        const QList<QByteArray> list = targets(method);
        return QSet<QByteArray>(list.begin(), list.end());
    }
    QVariantMap lastBody(const QByteArray &method) const
    {
        const auto requests = m_server.requests();
        for (int i = requests.size() - 1; i >= 0; --i) {
            if (requests.at(i).method == method)
                return QJsonDocument::fromJson(requests.at(i).body).toVariant().toMap();
        }
        return {};
    }
    void clear() { m_server.clearRequests(); }

private:
    static QVariantMap folder(int id, int parent, const QString &name)
    {
        return ProjectFixtures::folderJson(id, parent, name);
    }
    static QVariantMap logEntry(int entryId, int parent, int logId)
    {
        return ProjectFixtures::logEntryJson(entryId, parent, logId);
    }

    HttpStandInReply answer(const HttpStandInRequest &r)
    {
        const QByteArray path = r.target.split('?').first();
        if (r.method == "GET") {
            bool held = false;
            {
                QMutexLocker lock(&m_mutex);
                if (m_replaced.contains(r.target))
                    return m_replaced.value(r.target);
                held = r.target == m_held;
            }
            if (held)
                m_release.tryAcquire(1, 5000);
            if (r.target == "/projects/1?contents=true&folder_id=-1")
                return HttpStandIn::json(QVariantList{ folder(10, -1, "Shots"), folder(11, -1, "Empty"),
                                                       logEntry(100, -1, 500) });
            if (r.target == "/projects/1?contents=true&folder_id=10") {
                // A folder entry with its children embedded: they wait for their own fetch.
                QVariantMap deep = folder(12, 10, "Deep");
                deep.insert("children", QVariantList{ logEntry(102, 12, 502) });
                return HttpStandIn::json(QVariantList{ logEntry(101, 10, 501), deep });
            }
            if (r.target == "/projects/1?contents=true&folder_id=12")
                return HttpStandIn::json(QVariantList{ logEntry(102, 12, 502) });
            if (r.target.startsWith("/projects/"))
                return HttpStandIn::json(QVariantList());
            if (path.startsWith("/log_entries/")) {
                const int id = path.mid(13).toInt();
                return HttpStandIn::json(QVariantMap{ { "log_entry_id", id },
                                                      { "name", QStringLiteral("log %1").arg(id) },
                                                      { "rating", id - 500 } });
            }
            return HttpStandIn::json(QVariant(), 404);
        }
        QMutexLocker lock(&m_mutex);
        HttpStandInReply reply;
        if (m_writeStatus == 0) {
            reply.drop = true;
            return reply;
        }
        if (r.method == "POST" && m_writeStatus == 200)
            return HttpStandIn::json(77, 201);
        return HttpStandIn::json(QVariantMap(), m_writeStatus);
    }

    HttpStandIn m_server;
    mutable QMutex m_mutex;
    int m_writeStatus = 200;
    QMap<QByteArray, HttpStandInReply> m_replaced;
    QByteArray m_held;
    QSemaphore m_release;
};




} // namespace

class TestProjectModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void loadsLevelByLevel();
    void renames_data();
    void renames();
    void removals_data();
    void removals();
    void unloadedFolderIsLoadedBeforeRemoval();
    void movesKeepTheTreeATree();
    void newFolders_data();
    void newFolders();
    void newFolderInUnloadedFolder();
    void refusedNewSequenceMakesNoRow_data();
    void refusedNewSequenceMakesNoRow();
    void failedListingIsNotAnEmptyFolder_data();
    void failedListingIsNotAnEmptyFolder();
    void slowServiceDoesNotHoldTheWindow_data();
    void slowServiceDoesNotHoldTheWindow();
    void modelGoesAtOnceWhileALevelIsRead();

private:
    //! A model of the projects "Alpha" (1) and "Beta" (2), checked by the tester
    //! when \a tested (the tester loads the whole tree at once).
    std::unique_ptr<ProjectModel> makeModel(bool tested = true);
    void attachTester(ProjectModel *model);

    MetadataService m_service;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestProjectModel::initTestCase()
{
    QVERIFY(m_service.start());
    ProjectFixtures::pointKelmAPIAt(m_service.port());
}

void TestProjectModel::init()
{
    m_tester.reset();
    m_service.reset();
    KelmAPI::instance()->setRetry(false);
    m_service.setWriteStatus(200);
    m_service.clear();
}

std::unique_ptr<ProjectModel> TestProjectModel::makeModel(bool tested)
{
    auto model = std::make_unique<ProjectModel>(QList<Kelm::ProjectData>{ project(1, "Alpha"), project(2, "Beta") });
    if (tested)
        attachTester(model.get());
    return model;
}

void TestProjectModel::attachTester(ProjectModel *model)
{
    m_tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestProjectModel::loadsLevelByLevel()
{
    auto model = makeModel(false);
    QCOMPARE(names(*model, {}), QStringList({ "Alpha", "Beta" }));
    QCOMPARE(model->columnCount(), 5);
    const QModelIndex alpha = model->index(0, 0);
    QVERIFY(model->hasChildren(alpha));
    QVERIFY(model->canFetchMore(alpha));
    QVERIFY(!model->canFetchMore({}));
    QCOMPARE(m_service.targets().size(), 0); // nothing is loaded before it is shown

    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QVERIFY(ProjectFixtures::fetch(*model, alpha));
    // Folders ahead of entries; the rows are announced so that views and proxies see them.
    QCOMPARE(names(*model, alpha), QStringList({ "Shots", "Empty", "log 500" }));
    QVERIFY(!inserted.isEmpty());
    QCOMPARE(m_service.targets(), QList<QByteArray>({ "GET /projects/1?contents=true&folder_id=-1",
                                                      "GET /log_entries/500?custom=false" }));
    QVERIFY(!model->canFetchMore(alpha));
    const QModelIndex shots = child(*model, alpha, "Shots");
    QVERIFY(model->data(shots, ProjectModel::IsFolderRole).toBool());
    QVERIFY(!model->data(alpha, ProjectModel::IsFolderRole).toBool());
    QCOMPARE(model->itemKind(shots), 4);
    QCOMPARE(model->itemKind(alpha), 2);
    // Projects and folders show their pictures.
    QVERIFY(!alpha.data(Qt::DecorationRole).value<QPixmap>().isNull());
    QVERIFY(!shots.data(Qt::DecorationRole).value<QPixmap>().isNull());
    QCOMPARE(model->index(2, 1, alpha).data().toInt(), 0); // the log entry's rating

    m_service.clear();
    model->fetchIfNeeded(shots);
    QTRY_VERIFY(!model->isLoading(shots));
    // "Deep" arrived with its contents embedded, but they show only once it is fetched.
    QCOMPARE(names(*model, shots), QStringList({ "Deep", "log 501" }));
    const QModelIndex deep = child(*model, shots, "Deep");
    QCOMPARE(model->rowCount(deep), 0);
    QVERIFY(model->hasChildren(deep));
    model->fetchIfNeeded(deep);
    QTRY_VERIFY(!model->isLoading(deep));
    QCOMPARE(names(*model, deep), QStringList({ "log 502" }));
    QCOMPARE(m_service.targets(), QList<QByteArray>({ "GET /projects/1?contents=true&folder_id=10",
                                                      "GET /log_entries/501?custom=false",
                                                      "GET /projects/1?contents=true&folder_id=12",
                                                      "GET /log_entries/502?custom=false" }));
    // A fetched, empty project shows no children.
    const QModelIndex beta = model->index(1, 0);
    QVERIFY(ProjectFixtures::fetch(*model, beta));
    QVERIFY(!model->hasChildren(beta));
    QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
    attachTester(model.get());
}

void TestProjectModel::renames_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QByteArray>("path");
    for (const QString &item : QStringList{ "Shots", "log 500" }) {
        const QByteArray path = item == "Shots" ? "/project_folders/10" : "/log_entries/500";
        QTest::addRow("%s 200", qPrintable(item)) << item << 200 << true << path;
        QTest::addRow("%s 403", qPrintable(item)) << item << 403 << false << path;
        QTest::addRow("%s 409", qPrintable(item)) << item << 409 << false << path;
        QTest::addRow("%s 500", qPrintable(item)) << item << 500 << false << path;
        QTest::addRow("%s no answer", qPrintable(item)) << item << 0 << false << path;
    }
}

// A rename shows at once and the server is asked off the window's thread; one it
// refused is not kept: the old name comes back and the views are told of it.
void TestProjectModel::renames()
{
    QFETCH(QString, item);
    QFETCH(int, status);
    QFETCH(bool, done);
    QFETCH(QByteArray, path);
    auto model = makeModel();
    const QModelIndex alpha = model->index(0, 0);
    QVERIFY(ProjectFixtures::fetch(*model, alpha));
    const QModelIndex index = child(*model, alpha, item);
    QVERIFY(index.isValid());
    QVERIFY(model->flags(index) & Qt::ItemIsEditable);
    m_service.setWriteStatus(status);
    m_service.clear();
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy refusals(Util::UserNotices::instance(), &Util::UserNotices::refused);
    QSignalSpy notices(Util::UserNotices::instance(), &Util::UserNotices::told);
    TestSupport::MessageLog log;
    SystemMessageHandler *messages = SystemMessageHandler::systemMessages();
    const int queued = messages->queuedCount();
    QVERIFY(model->setData(index, QStringLiteral("Renamed")));
    QVERIFY(ProjectFixtures::answered());
    // Other clients hear of an entry's rename only once the server has it; folder
    // renames travel in the server's own message.
    QCOMPARE(messages->queuedCount() - queued, done && item != "Shots" ? 1 : 0);
    QCOMPARE(index.data().toString(), done ? QStringLiteral("Renamed") : item);
    QCOMPARE(changed.size(), done ? 1 : 2);
    QCOMPARE(log.warnings().filter("did not store the new name").size(), done ? 0 : 1);
    // The user is told why the old name is back: the server's refusal (final),
    // or that it did not answer.
    const bool refused = status >= 400 && status < 500;
    QTRY_COMPARE(refusals.size() + notices.size(), done ? 0 : 1);
    QCOMPARE(refusals.size(), refused ? 1 : 0);
    if (refused)
        QVERIFY2(refusals.first().at(1).toString().contains(QString::number(status)),
                 qPrintable(refusals.first().at(1).toString()));
    QCOMPARE(m_service.targetSet("PUT"), QSet<QByteArray>({ path }));
    QCOMPARE(m_service.lastBody("PUT").value("name").toString(), QStringLiteral("Renamed"));
}

void TestProjectModel::removals_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QList<QByteArray>>("deletes");
    const QList<QByteArray> folder{ "/project_folders/11" };
    const QList<QByteArray> entry{ "/project_entries/100" };
    QTest::newRow("empty folder 200") << "Empty" << 200 << true << folder;
    QTest::newRow("empty folder 403") << "Empty" << 403 << false << folder;
    QTest::newRow("empty folder 500") << "Empty" << 500 << false << folder;
    QTest::newRow("empty folder no answer") << "Empty" << 0 << false << folder;
    QTest::newRow("entry 200") << "log 500" << 200 << true << entry;
    QTest::newRow("entry 409") << "log 500" << 409 << false << entry;
    QTest::newRow("entry 500") << "log 500" << 500 << false << entry;
    QTest::newRow("folder with children") << "Shots" << 200 << false << QList<QByteArray>();
}

// The row goes only with the server's deletion.
void TestProjectModel::removals()
{
    QFETCH(QString, item);
    QFETCH(int, status);
    QFETCH(bool, removed);
    QFETCH(QList<QByteArray>, deletes);
    auto model = makeModel();
    const QModelIndex alpha = model->index(0, 0);
    QVERIFY(ProjectFixtures::fetch(*model, alpha));
    QVERIFY(ProjectFixtures::fetch(*model, child(*model, alpha, "Empty")));
    QVERIFY(ProjectFixtures::fetch(*model, child(*model, alpha, "Shots")));
    const QModelIndex index = child(*model, alpha, item);
    m_service.setWriteStatus(status);
    m_service.clear();
    KelmAPI::instance()->setRetry(true);
    const CountedPauses pauses;
    TestSupport::MessageLog log;
    QSignalSpy failed(model.get(), &ProjectModel::removalFailed);
    // The row leaves at once; the server's answer comes later, off this thread.
    const bool sent = !deletes.isEmpty();
    QCOMPARE(model->removeRow(index), sent);
    QCOMPARE(child(*model, alpha, item).isValid(), !sent);
    QVERIFY(ProjectFixtures::settle(*model));
    QCOMPARE(child(*model, alpha, item).isValid(), !removed);
    QCOMPARE(failed.count(), sent && !removed ? 1 : 0);
    QCOMPARE(log.warnings().filter("the server did not remove").size(), sent && !removed ? 1 : 0);
    QCOMPARE(pauses.onGui.load(), 0);
    QCOMPARE(m_service.targetSet("DELETE"), QSet<QByteArray>(deletes.begin(), deletes.end()));
    QVERIFY(!model->removeRows(0, 2, alpha)); // one row at a time
}

// A folder never opened may hold what the tree has not shown: it is not removed,
// and its contents are read so that they show.
void TestProjectModel::unloadedFolderIsLoadedBeforeRemoval()
{
    auto model = makeModel(false);
    const QModelIndex alpha = model->index(0, 0);
    QVERIFY(ProjectFixtures::fetch(*model, alpha));
    const QModelIndex shots = child(*model, alpha, "Shots");
    QVERIFY(ProjectFixtures::fetch(*model, shots));
    const QModelIndex deep = child(*model, shots, "Deep");
    QCOMPARE(model->rowCount(deep), 0);
    m_service.clear();
    QVERIFY(!model->removeRow(deep));
    QVERIFY(ProjectFixtures::settle(*model));
    QCOMPARE(m_service.targets(), QList<QByteArray>({ "GET /projects/1?contents=true&folder_id=12",
                                                      "GET /log_entries/502?custom=false" }));
    QCOMPARE(names(*model, child(*model, shots, "Deep")), QStringList({ "log 502" }));
    attachTester(model.get());
}

void TestProjectModel::movesKeepTheTreeATree()
{
    auto model = makeModel();
    const QModelIndex alpha = model->index(0, 0);
    QVERIFY(ProjectFixtures::fetch(*model, alpha));
    QModelIndex shots = child(*model, alpha, "Shots");
    QVERIFY(ProjectFixtures::fetch(*model, shots));
    const QModelIndex deep = child(*model, shots, "Deep");
    const quint32 shotsId = model->itemID(shots);
    // Under itself or its own descendant: refused, nothing changes.
    QVERIFY(!model->moveItem(shotsId, shotsId));
    QVERIFY(!model->moveItem(shotsId, model->itemID(deep)));
    QVERIFY(!model->moveItem(model->itemID(alpha), model->itemID(model->index(1, 0)))); // projects stay on top
    QCOMPARE(names(*model, alpha), QStringList({ "Shots", "Empty", "log 500" }));

    // An entry moved into a folder goes after its sub-folders, before its entries.
    const quint32 entryId = model->itemID(child(*model, alpha, "log 500"));
    QVERIFY(model->moveItem(entryId, shotsId));
    shots = child(*model, alpha, "Shots");
    QCOMPARE(names(*model, shots), QStringList({ "Deep", "log 500", "log 501" }));
    QCOMPARE(model->indexForItemID(entryId).parent(), shots);
    // Moving a folder into another folder; the same parent again is no move.
    QVERIFY(model->moveItem(model->itemID(child(*model, alpha, "Empty")), model->itemID(deep)));
    QVERIFY(!model->moveItem(entryId, shotsId));
    QCOMPARE(names(*model, alpha), QStringList({ "Shots" }));
}

void TestProjectModel::newFolders_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("made");
    QTest::newRow("200") << 200 << true;
    QTest::newRow("403") << 403 << false;
    QTest::newRow("500") << 500 << false;
}

void TestProjectModel::newFolders()
{
    QFETCH(int, status);
    QFETCH(bool, made);
    auto model = makeModel();
    const QModelIndex alpha = model->index(0, 0);
    QVERIFY(ProjectFixtures::fetch(*model, alpha));
    m_service.setWriteStatus(status);
    m_service.clear();
    TestSupport::MessageLog log;
    QVERIFY(model->newFolder(alpha));
    QVERIFY(ProjectFixtures::settle(*model));
    QCOMPARE(log.warnings().filter("Failed to create new folder").size(), made ? 0 : 1);
    QCOMPARE(m_service.targets("POST"), QList<QByteArray>({ "/project_folders" }));
    const QVariantMap sent = m_service.lastBody("POST");
    QCOMPARE(sent.value("name").toString(), QStringLiteral("Untitled"));
    QCOMPARE(sent.value("project_id").toInt(), 1);
    QCOMPARE(names(*model, alpha),
             made ? QStringList({ "Shots", "Empty", "Untitled", "log 500" }) : QStringList({ "Shots", "Empty", "log 500" }));
}

// On a folder not yet fetched, the folder is loaded in place of an insertion: the
// new one arrives with the folder's other contents.
void TestProjectModel::newFolderInUnloadedFolder()
{
    auto model = makeModel(false);
    const QModelIndex alpha = model->index(0, 0);
    QVERIFY(ProjectFixtures::fetch(*model, alpha));
    m_service.clear();
    QVERIFY(model->newFolder(child(*model, alpha, "Shots")));
    QVERIFY(ProjectFixtures::settle(*model));
    const QList<QByteArray> targets = m_service.targets();
    QCOMPARE(targets.first(), QByteArray("POST /project_folders"));
    QVERIFY(targets.contains("GET /projects/1?contents=true&folder_id=10"));
    QCOMPARE(m_service.lastBody("POST").value("parent_folder_id").toInt(), 10);
    QCOMPARE(names(*model, child(*model, alpha, "Shots")), QStringList({ "Deep", "log 501" }));
    attachTester(model.get());
}

void TestProjectModel::refusedNewSequenceMakesNoRow_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("403") << 403;
    QTest::newRow("500") << 500;
    QTest::newRow("no answer") << 0;
}

void TestProjectModel::refusedNewSequenceMakesNoRow()
{
    QFETCH(int, status);
    auto model = makeModel();
    const QModelIndex alpha = model->index(0, 0);
    QVERIFY(ProjectFixtures::fetch(*model, alpha));
    const QStringList before = names(*model, alpha);
    m_service.setWriteStatus(status);
    m_service.clear();
    TestSupport::MessageLog log;
    bool answered = false;
    QModelIndex made;
    QVERIFY(model->newSequence(child(*model, alpha, "Shots"), [&](const QModelIndex &row) {
        answered = true;
        made = row;
    }));
    QTRY_VERIFY(answered);
    QVERIFY(!made.isValid());
    QCOMPARE(names(*model, alpha), before);
    QCOMPARE(model->rowCount(child(*model, alpha, "Shots")), 2);
    QCOMPARE(m_service.targetSet("POST"), QSet<QByteArray>({ "/sequences" }));
    QCOMPARE(m_service.lastBody("POST").value("project_folder_id").toInt(), 10);
    QCOMPARE(log.warnings().filter("Failed to create new sequence").size(), 1);
}

namespace {

HttpStandInReply failing(int status, const QByteArray &body = QByteArray())
{
    HttpStandInReply reply;
    if (status == 0) {
        reply.drop = true;
        return reply;
    }
    reply.status = status;
    reply.body = body.isNull() ? QByteArray("{\"error\": \"database error\"}") : body;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return reply;
}


} // namespace

void TestProjectModel::failedListingIsNotAnEmptyFolder_data()
{
    QTest::addColumn<HttpStandInReply>("listing");
    QTest::newRow("500") << failing(500);
    QTest::newRow("503") << failing(503);
    QTest::newRow("404") << failing(404);
    QTest::newRow("no answer") << failing(0);
    QTest::newRow("unreadable reply") << failing(200, "{\"unexpected\": true}");
    QTest::newRow("truncated reply") << failing(200, "[{\"project_entry_id\": 10");
}

// A folder whose listing failed shows the failure, is asked for again on the next
// expand, and is never removed: it may hold what the tree has not seen. With the
// client's retries on, as the product has them.
void TestProjectModel::failedListingIsNotAnEmptyFolder()
{
    QFETCH(HttpStandInReply, listing);
    KelmAPI::instance()->setRetry(true);
    const CountedPauses pauses;
    auto model = makeModel(false);
    const QModelIndex alpha = model->index(0, 0);
    QVERIFY(ProjectFixtures::fetch(*model, alpha));
    const QByteArray target = "/projects/1?contents=true&folder_id=10";
    m_service.replace(target, listing);
    m_service.clear();
    TestSupport::MessageLog log;
    QModelIndex shots = child(*model, alpha, "Shots");
    QVERIFY(ProjectFixtures::fetch(*model, shots));
    QCOMPARE(pauses.onGui.load(), 0);
    QVERIFY(m_service.hits(target) >= 1);
    QCOMPARE(model->rowCount(shots), 0);
    QVERIFY(!model->loadError(shots).isEmpty());
    QVERIFY2(shots.data().toString().contains(QStringLiteral("could not be read")), qPrintable(shots.data().toString()));
    QVERIFY(shots.data(Qt::ToolTipRole).toString().contains(model->loadError(shots)));
    QCOMPARE(shots.data(Qt::EditRole).toString(), QStringLiteral("Shots"));
    QVERIFY(model->hasChildren(shots));
    QVERIFY(!log.warnings().filter(QStringLiteral("could not be read")).isEmpty());
    // A view asks for an expanded level again whenever its row changes: that
    // sends nothing, only an expand the user makes does (readAgain).
    QVERIFY(!model->canFetchMore(shots));
    const int hits = m_service.hits(target);
    model->fetchMore(shots);
    QVERIFY(!model->isLoading(shots));
    QCOMPARE(m_service.hits(target), hits);

    // Its removal is refused and sends nothing; the removal asks for its contents again.
    QVERIFY(!model->removeRow(shots));
    QVERIFY(m_service.targets("DELETE").isEmpty());
    QTRY_VERIFY(!model->isLoading(shots));

    // The service is back: the next expand shows what it holds.
    m_service.reset();
    model->readAgain(shots);
    QVERIFY(ProjectFixtures::settle(*model));
    shots = child(*model, alpha, "Shots");
    QCOMPARE(names(*model, shots), QStringList({ "Deep", "log 501" }));
    QVERIFY(model->loadError(shots).isEmpty());
    QVERIFY(!model->canFetchMore(shots));
    attachTester(model.get());
}

void TestProjectModel::slowServiceDoesNotHoldTheWindow_data()
{
    QTest::addColumn<QByteArray>("held");
    QTest::newRow("listing") << QByteArray("/projects/1?contents=true&folder_id=10");
    QTest::newRow("log entry") << QByteArray("/log_entries/501?custom=false");
}

// Expanding a folder while the service is slow: the window goes on answering
// (its event loop never stops for long) and shows that the level is being read.
void TestProjectModel::slowServiceDoesNotHoldTheWindow()
{
    QFETCH(QByteArray, held);
    KelmAPI::instance()->setRetry(true);
    auto model = makeModel(false);
    const QModelIndex alpha = model->index(0, 0);
    QVERIFY(ProjectFixtures::fetch(*model, alpha));
    const QModelIndex shots = child(*model, alpha, "Shots");
    m_service.hold(held);
    const TestSupport::EventLoopGap gap;
    model->fetchMore(shots);
    QVERIFY(model->isLoading(shots));
    QVERIFY(shots.data().toString().contains(QStringLiteral("reading")));
    QTRY_COMPARE(m_service.hits(held), 1);
    const int ticks = gap.ticks();
    QTRY_VERIFY(gap.ticks() > ticks + 20);
    m_service.release();
    QTRY_VERIFY(!model->isLoading(shots));
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
    QCOMPARE(names(*model, shots), QStringList({ "Deep", "log 501" }));
}

// A model that goes while its level is read (the window closes, the project view
// is rebuilt) does not wait for the service: the read is given up.
void TestProjectModel::modelGoesAtOnceWhileALevelIsRead()
{
    KelmAPI::instance()->setRetry(true);
    const QByteArray target = "/projects/1?contents=true&folder_id=-1";
    m_service.replace(target, failing(500));
    auto model = makeModel(false);
    model->fetchMore(model->index(0, 0));
    // The first attempt failed; the worker is in its retry pause (5 s, then more).
    QTRY_VERIFY(m_service.hits(target) >= 1);
    const TestSupport::EventLoopGap gap;
    QElapsedTimer timer;
    timer.start();
    model.reset();
    QVERIFY2(timer.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(timer.elapsed())));
    // The given-up read asks nothing more of the service.
    const int hits = m_service.hits(target);
    const int ticks = gap.ticks();
    QTRY_VERIFY(gap.ticks() > ticks + 50);
    QCOMPARE(m_service.hits(target), hits);
}

QTEST_MAIN(TestProjectModel)
#include "tst_projectmodel.moc"
