// Two project trees kept in step through a real RabbitMQ node: what another
// client announces (folders and entries renamed, moved, removed) reaches both
// trees alike, and a rename made here is announced to the other clients only
// once the metadata service took it.

#include "projectfixtures.h"
#include "projectservice.h"
#include "projects/projectmodel.h"
#include "services/messages/systemmessage.h"
#include "services/messages/systemmessagehandler.h"
#include "services/messages/systemmessagehandlerinterface.h"
#include "support/rabbitmqnode.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using ProjectFixtures::MetadataService;
using ProjectFixtures::project;
using TestSupport::RabbitMqNode;

namespace {

//! The tree as "folder/..." paths of every loaded row under the project, depth first.
QStringList treePaths(const QAbstractItemModel &model, const QModelIndex &parent, const QString &prefix = {})
{
    // The parent's own name is left out. Called with the project's index, the paths begin at its
    // children, as in "Shots/Deep/log 502".
    QStringList list;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex i = model.index(row, 0, parent);
        const QString path = prefix.isEmpty() ? i.data().toString() : prefix + '/' + i.data().toString();
        list << path << treePaths(model, i, path);
    }
    return list;
}

//! Another client on the exchange: what it hears, and what it announces.
class OtherClient : public SystemMessageHandlerInterface
{
public:
    // Only records what arrives. A value that is not a map becomes an empty map, so the marker
    // sent with the number 2 can be recognised by its key alone. The using line below keeps the
    // base class's other overloads visible, which this override would hide.
    bool handleMessage(const QString &key, const QVariant &value) override
    {
        heard.append({ key, value.toMap() });
        return true;
    }
    using SystemMessageHandlerInterface::handleMessage;

    // In order of arrival. The rename test relies on that order, and init() empties the list for
    // each data row.
    QList<QPair<QString, QVariantMap>> heard;
};

} // namespace

// The two message handlers stay connected for the whole run, while both trees are built anew for
// every data row.
class TestProjectModelSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void announcementsReachBothTrees_data();
    void announcementsReachBothTrees();
    void renameIsAnnouncedOnlyWhenStored_data();
    void renameIsAnnouncedOnlyWhenStored();

private:
    //! A tree of project 1 with its top level and "Shots" loaded.
    std::unique_ptr<ProjectModel> loadedTree();

    MetadataService m_service;
    std::unique_ptr<SystemMessageHandler> m_other;
    OtherClient m_otherClient;
    std::unique_ptr<ProjectModel> m_first, m_second;
    // Declared after the models, so that they are destroyed before them.
    std::unique_ptr<QAbstractItemModelTester> m_firstTester, m_secondTester;
};

void TestProjectModelSync::initTestCase()
{
    QString why;
    // Without a usable node nothing below can work, so the run ends here with the reason as its
    // text.
    QVERIFY2(RabbitMqNode::load(QStringLiteral(KELM_RABBITMQ_STATE), &why), qPrintable(why));
    QVERIFY(m_service.start());
    ProjectFixtures::pointKelmAPIAt(m_service.port());
    const Util::Credentials broker(RabbitMqNode::user(), RabbitMqNode::password());
    // The process-wide handler, through which the models hear and send. The second handler made
    // below plays the other client, so both ends live in one process but talk through the broker.
    SystemMessageHandler *ours = SystemMessageHandler::systemMessages();
    ours->setTiming({ 20, 2000, 100 });
    ours->setCredentials(broker);
    ours->setProviders({ RabbitMqNode::host() }, RabbitMqNode::port());
    m_other = std::make_unique<SystemMessageHandler>(QStringLiteral("kelm_system_messages"));
    m_other->setTiming({ 20, 2000, 100 });
    m_other->setCredentials(broker);
    // The listener is registered before the providers are set. No later call is needed for the
    // handlers to subscribe, so everything they depend on has to be in place by then.
    m_other->registerHandler(&m_otherClient);
    m_other->setProviders({ RabbitMqNode::host() }, RabbitMqNode::port());
    // Both have to be subscribed before any test sends: an exchange does not keep messages for a
    // queue that is bound later.
    QTRY_VERIFY_WITH_TIMEOUT(m_other->isSubscribed() && ours->isSubscribed(), 20000);
}

void TestProjectModelSync::cleanupTestCase()
{
    // The handler was given a pointer to m_otherClient, which is declared after it and would be
    // destroyed first, so the tie is cut here. The pointer is null if initTestCase() failed before
    // making the handler.
    if (m_other)
        m_other->unregisterHandler(&m_otherClient);
    m_other.reset();
}

std::unique_ptr<ProjectModel> TestProjectModelSync::loadedTree()
{
    auto model = std::make_unique<ProjectModel>(QList<Kelm::ProjectData>{ project(1, "Alpha") });
    const QModelIndex alpha = model->index(0, 0);
    // A failure is only warned about, because QVERIFY returns without a value and cannot be used
    // in a function that returns one. The level has to be in before "Shots" can be looked up
    // beneath it.
    if (!ProjectFixtures::fetch(*model, alpha))
        qWarning("the level did not arrive");
    if (!ProjectFixtures::fetch(*model, ProjectFixtures::child(*model, alpha, "Shots")))
        qWarning("the level did not arrive");
    return model;
}

void TestProjectModelSync::init()
{
    m_service.clear();
    // The rename test leaves 403 or 500 behind, so writes are set to succeed again for each row.
    m_service.setWriteStatus(200);
    m_first = loadedTree();
    m_second = loadedTree();
    m_firstTester = std::make_unique<QAbstractItemModelTester>(m_first.get(),
                                                               QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_secondTester = std::make_unique<QAbstractItemModelTester>(
        m_second.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The testers read every level.
    QTRY_VERIFY(!m_first->isReadingLevels() && !m_second->isReadingLevels());
    // Emptied last, so that what the test finds here was heard after the trees were ready.
    m_otherClient.heard.clear();
}

void TestProjectModelSync::cleanup()
{
    // The testers go first, as they are connected to the models.
    m_firstTester.reset();
    m_secondTester.reset();
    m_first.reset();
    m_second.reset();
}

void TestProjectModelSync::announcementsReachBothTrees_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantMap>("value");
    QTest::addColumn<QStringList>("tree");
    // The model tester has loaded every level.
    const QStringList shots{ "Shots", "Shots/Deep", "Shots/Deep/log 502", "Shots/log 501" };
    const QStringList other{ "Other", "Other/log 503" };
    // The paths of the children change with the folder: "Other/log 503" becomes "Kept/log 503".
    QTest::newRow("folder renamed") << "project:folder:renamed"
                                    << QVariantMap{ { "project_id", 1 }, { "project_folder_id", 11 }, { "name", "Kept" } }
                                    << shots + QStringList{ "Kept", "Kept/log 503", "log 500" };
    QTest::newRow("entry renamed") << "project:entry:renamed"
                                   << QVariantMap{ { "project_id", 1 }, { "project_entry_id", 100 }, { "name", "Goal" } }
                                   << shots + other + QStringList{ "Goal" };
    // The moved entry is expected ahead of "Shots/log 501", not appended at the end of the folder.
    QTest::newRow("entry moved") << "project:entry:moved"
                                 << QVariantMap{ { "project_id", 1 }, { "project_entry_id", 100 },
                                                 { "parent_folder_id", 10 } }
                                 << QStringList{ "Shots", "Shots/Deep", "Shots/Deep/log 502", "Shots/log 500",
                                                 "Shots/log 501" }
                                        + other;
    // "Deep" takes its entry along and goes behind the other folders, ahead of "log 500".
    QTest::newRow("folder moved up") << "project:folder:moved"
                                     << QVariantMap{ { "project_id", 1 }, { "project_folder_id", 12 },
                                                     { "parent_folder_id", -1 } }
                                     << QStringList{ "Shots", "Shots/log 501" } + other
                                            + QStringList{ "Deep", "Deep/log 502", "log 500" };
    // Folder 12 lies inside folder 10, so both trees have to refuse the move and stay as they are.
    QTest::newRow("folder under its own child") << "project:folder:moved"
                                                << QVariantMap{ { "project_id", 1 }, { "project_folder_id", 10 },
                                                                { "parent_folder_id", 12 } }
                                                << shots + other + QStringList{ "log 500" };
    QTest::newRow("entry removed") << "project:entry:removed"
                                   << QVariantMap{ { "project_id", 1 }, { "project_entry_id", 101 } }
                                   << QStringList{ "Shots", "Shots/Deep", "Shots/Deep/log 502" } + other
                                          + QStringList{ "log 500" };
    QTest::newRow("folder removed") << "project:folder:removed"
                                    << QVariantMap{ { "project_id", 1 }, { "project_folder_id", 11 } }
                                    << shots + QStringList{ "log 500" };
}

void TestProjectModelSync::announcementsReachBothTrees()
{
    QFETCH(QString, key);
    QFETCH(QVariantMap, value);
    QFETCH(QStringList, tree);
    // Both trees must agree before the message is sent, so that a later difference can only come
    // from how it was handled.
    const QStringList before = treePaths(*m_first, m_first->index(0, 0));
    QCOMPARE(treePaths(*m_second, m_second->index(0, 0)), before);
    // A client announces a rename it has stored: the trees show what the
    // service then holds.
    if (key == QLatin1String("project:entry:renamed"))
        m_service.renameLog(500, value.value(QStringLiteral("name")).toString());
    // Sent by the other client's handler, so it reaches the models by way of the broker and the
    // process-wide handler.
    m_other->sendMessage(SystemMessage(key, value));
    // Delivery takes its time, so each tree is polled for up to 5 seconds. One tree may follow
    // later than the other.
    QTRY_COMPARE_WITH_TIMEOUT(treePaths(*m_first, m_first->index(0, 0)), tree, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(treePaths(*m_second, m_second->index(0, 0)), tree, 5000);
}

void TestProjectModelSync::renameIsAnnouncedOnlyWhenStored_data()
{
    // The HTTP status with which the service answers writes.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("announced");
    QTest::newRow("stored") << 200 << true;
    QTest::newRow("refused") << 403 << false;
    QTest::newRow("failed") << 500 << false;
}

void TestProjectModelSync::renameIsAnnouncedOnlyWhenStored()
{
    QFETCH(int, status);
    QFETCH(bool, announced);
    // Set only now: init() has loaded the trees and left the status at 200.
    m_service.setWriteStatus(status);
    const QModelIndex entry = ProjectFixtures::child(*m_first, m_first->index(0, 0), "log 500");
    QVERIFY(entry.isValid());
    // The service is asked off the window's thread; its answer is in before the
    // marker below goes out.
    QVERIFY(m_first->setData(entry, QStringLiteral("Renamed here")));
    // setData() has to return true for all three statuses, so its result says nothing about
    // storage. Whether the name was taken is known only once the answer is in.
    QVERIFY(ProjectFixtures::answered());
    // Our own marker comes back to the other client after anything sent before it.
    SystemMessageHandler::systemMessages()->sendMessage(SystemMessage(QStringLiteral("test:marker"), 2));
    // Called again at each poll and searches the whole list from the start. qAsConst keeps the
    // loop from detaching the list.
    auto heardMarker = [this] {
        for (const auto &message : qAsConst(m_otherClient.heard)) {
            if (message.first == QLatin1String("test:marker"))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(heardMarker(), 10000);
    // By now the marker has been heard, so a rename sent before it would be in the list too. That
    // makes its absence after 403 or 500 something that can be checked without a fixed delay.
    QList<QVariantMap> renames;
    for (const auto &message : qAsConst(m_otherClient.heard)) {
        if (message.first == QLatin1String("project:entry:renamed"))
            renames << message.second;
    }
    // Exactly one: a rename that is announced twice fails as well. A wrong count returns here, so
    // first() below never meets an empty list.
    QCOMPARE(renames.size(), announced ? 1 : 0);
    if (announced) {
        QCOMPARE(renames.first().value("project_entry_id").toInt(), 100);
        QCOMPARE(renames.first().value("project_id").toInt(), 1);
        QCOMPARE(renames.first().value("name").toString(), QStringLiteral("Renamed here"));
    }
}

QTEST_MAIN(TestProjectModelSync)
#include "tst_projectmodelsync.moc"
