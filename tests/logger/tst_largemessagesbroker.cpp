// The servers' messages as they come from the broker to the receivers the
// window registers: a message whose list names a great many clips, values or
// elements holds the window no time worth telling, writes one warning for the
// message, and asks for each clip it names at most once.
#include "assets/assetregister.h"
#include "assets/clip.h"
#include "assets/filemessagehandler.h"
#include "ingest/servers.h"
#include "logger/loggermessagehandler.h"
#include "nle/progressupdater.h"
#include "projects/projectmodel.h"
#include "services/messages/systemmessagehandler.h"
#include "services/messages/systemmessagehandlerinterface.h"
#include "support/eventloopgap.h"
#include "support/messagekeys.h"
#include "support/messagelog.h"
#include "support/rabbitmqnode.h"
#include "support/rabbitmqservices.h"

#include <algorithm>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QtTest>

#include <cstdio>

using TestSupport::PythonPeer;
using TestSupport::RabbitMqNode;

namespace {

const QString exchangeName = QStringLiteral("kelm_system_messages");
const QString afterKey = QStringLiteral("test:after");
// The one clip the register holds; the "same" lists name it every time.
constexpr int liveClipId = 7;
const QString captureServer = QStringLiteral("{5b0a7b8e-2f55-4d0c-9d7e-1c1f0c6a1e01}");

// Publishes, as a server of the site does, one message of KEY whose value is
// made by KIND with COUNT elements (argv: exchange, key, kind, count), then a
// small message of afterKey; prints the first message's size.
QString publisherScript()
{
    return RabbitMqNode::pikaPrelude() + QStringLiteral(
        "exchange, key, kind, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])\n"
        "ids = list(range(1, count + 1)) if kind not in ('text', 'colons') else []\n"
        "same = [%2] * count if kind in ('same', 'waypoint') else []\n"
        "values = {\n"
        "    'ids': lambda: ids,\n"
        "    'same': lambda: same,\n"
        "    'waypoint': lambda: {'clips': same, 'timecode': '10:00:00:00@25'},\n"
        "    'field': lambda: {'metadata_id': 1, 'field_name': 'comment', 'field_value': ids},\n"
        "    'elements': lambda: [{'source': i, 'field': 'Scene', 'value': 1} for i in ids],\n"
        "    'mixed': lambda: [{'source': 'cam' if i % 2 else i, 'field': 'Scene', 'value': 1} for i in ids],\n"
        "    'project': lambda: {'project_id': 0, 'names': ids},\n"
        "    'capture': lambda: {'server_id': '%3', 'clip_ids': ids},\n"
        "    'text': lambda: '50:' + 'x' * count,\n"
        "    'colons': lambda: '50:' + ':' * count,\n"
        "}\n"
        "props = pika.BasicProperties(content_type='application/json')\n"
        "body = json.dumps({'key': key, 'value': values[kind](), 'origin': 'pika'}).encode('utf-8')\n"
        "conn = pika.BlockingConnection(params)\n"
        "ch = conn.channel()\n"
        "ch.basic_publish(exchange, '', body, props)\n"
        "ch.basic_publish(exchange, '', json.dumps({'key': '%1', 'value': 1, 'origin': 'pika'}).encode(), props)\n"
        "conn.close()\n"
        "print(len(body))\n")
        .arg(afterKey)
        .arg(liveClipId)
        .arg(captureServer);
}

} // namespace

class TstLargeMessagesBroker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void largeMessageHoldsNoWindow_data();
    void largeMessageHoldsNoWindow();
    void captureListThatEndsHoldsNoWindow();

private:
    bool publish(const QString &key, const QString &kind, int count, QByteArray *size = nullptr);
    //! Publishes and waits for the message after it; the window's longest stall meanwhile.
    qint64 publishAndMeasure(const QString &key, const QString &kind, int count);

    Kelm::AssetRegister *m_register = nullptr;
    Kelm::ClipPtr m_liveClip;
    int m_repaints = 0;
    FileMessageHandler *m_files = nullptr;
    LoggerMessageHandler m_logger;
    ProjectModel *m_projects = nullptr;
    Ingest::Servers *m_ingest = nullptr;
    QWidget *m_importDialog = nullptr;
    QLabel *m_importLabel = nullptr;
    TestSupport::MessageKeys m_receiver;
};

void TstLargeMessagesBroker::initTestCase()
{
    QString why;
    QVERIFY2(RabbitMqNode::load(QStringLiteral(KELM_RABBITMQ_STATE), &why), qPrintable(why));
    // The node's account is the site's services' one, as a site names it.
    TestSupport::trustNodeServices();
    SystemMessageHandler *handler = SystemMessageHandler::systemMessages();
    handler->setTiming({20, 2000, 100});
    handler->setProviders({RabbitMqNode::host()}, RabbitMqNode::port());
    handler->setCredentials(Util::Credentials(RabbitMqNode::user(), RabbitMqNode::password()));
    QTRY_VERIFY_WITH_TIMEOUT(handler->isSubscribed(), 20000);
    // The receivers the window registers, in its order; the ingest list knows no
    // server and hands the capturing clips to the register.
    m_register = new Kelm::AssetRegister;
    Kelm::AssetRegister::setInstance(m_register);
    m_liveClip = Kelm::ClipPtr(new Kelm::Clip(liveClipId, true));
    QCOMPARE(m_register->clip(liveClipId), m_liveClip);
    connect(m_liveClip.data(), &Kelm::Asset::valueChanged, this, [this] { ++m_repaints; });
    m_files = new FileMessageHandler;
    handler->registerHandler(&m_logger);
    m_projects = new ProjectModel({});
    Ingest::Servers::Sources sources;
    sources.ingestServers = [] { return QList<ServiceDetails>(); };
    sources.tulvoServers = [] { return QList<ServiceDetails>(); };
    sources.networkMode = [] { return 0; };
    m_ingest = new Ingest::Servers(sources);
    // An AAF import of this client under way, its progress shown.
    m_importDialog = new QWidget;
    auto *bar = new QProgressBar(m_importDialog);
    m_importLabel = new QLabel(m_importDialog);
    auto *layout = new QVBoxLayout(m_importDialog);
    layout->addWidget(bar);
    layout->addWidget(m_importLabel);
    auto *progress = new ProgressUpdater(bar, m_importLabel, QStringLiteral("/srv/edit.aaf"));
    progress->registerWith(handler);
    progress->setActive(true);
    m_importDialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_importDialog));
    handler->registerHandler(&m_receiver);
}

void TstLargeMessagesBroker::cleanupTestCase()
{
    SystemMessageHandler *handler = SystemMessageHandler::systemMessages();
    handler->unregisterHandler(&m_receiver);
    handler->unregisterHandler(&m_logger);
    delete m_importDialog;
    delete m_ingest;
    delete m_projects;
    delete m_files;
    m_liveClip.reset();
    Kelm::AssetRegister::setInstance(nullptr);
    delete m_register;
}

void TstLargeMessagesBroker::init()
{
    m_receiver.keys.clear();
    m_repaints = 0;
    m_importLabel->clear();
}

bool TstLargeMessagesBroker::publish(const QString &key, const QString &kind, int count, QByteArray *size)
{
    // Run beside the event loop: the client reads while the peer publishes.
    PythonPeer peer(publisherScript(), {exchangeName, key, kind, QString::number(count)});
    const bool ok = peer.waitForFinished(120000);
    if (!ok)
        qWarning().noquote() << "publisher failed:" << peer.errors();
    if (size)
        *size = peer.output().trimmed();
    return ok;
}

qint64 TstLargeMessagesBroker::publishAndMeasure(const QString &key, const QString &kind, int count)
{
    m_receiver.keys.clear();
    TestSupport::EventLoopGap gap;
    QByteArray size;
    if (!publish(key, kind, count, &size))
        return -1;
    if (!QTest::qWaitFor([this] { return m_receiver.keys.contains(afterKey); }, 120000)
        || m_receiver.keys.value(0) != key)
        return -1;
    // What the message left to be drawn is drawn before the stall is read.
    const int ticks = gap.ticks();
    if (!QTest::qWaitFor([&gap, ticks] { return gap.ticks() > ticks + 5; }, 120000))
        return -1;
    // Beside the log that the test reads: a figure the run's output keeps.
    std::fprintf(stderr, "%s\n",
                 qPrintable(QStringLiteral("%1 of %2 bytes (%3 elements): the window's longest stall %4 ms")
                                .arg(key, QString::fromLatin1(size))
                                .arg(count)
                                .arg(gap.longest())));
    return gap.longest();
}

void TstLargeMessagesBroker::largeMessageHoldsNoWindow_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    // Warnings the message may write, and repaints of the one clip held.
    QTest::addColumn<int>("warnings");
    QTest::addColumn<int>("repaints");
    const int million = 1000000;
    QTest::newRow("refresh a million clips") << "refresh:clip:list" << "ids" << million << 0 << 1;
    QTest::newRow("refresh one clip a million times") << "refresh:clip:list" << "same" << million << 0 << 1;
    QTest::newRow("parents of a capture") << "ingest:capture:parent_clips" << "ids" << million << 0 << 0;
    QTest::newRow("clips restored") << "clips:restored:list" << "ids" << million << 0 << 0;
    QTest::newRow("waypoint of one clip a million times") << "recording:waypoint" << "waypoint" << million << 0 << 1;
    QTest::newRow("metadata value of a million") << "clip:metadata:updated" << "field" << million << 0 << 0;
    QTest::newRow("file flags of another form") << "files:archived" << "ids" << million << 1 << 0;
    QTest::newRow("captures changed") << "captures:changed" << "ids" << million << 0 << 0;
    QTest::newRow("field values without source") << "set:field:value" << "elements" << 200000 << 1 << 0;
    QTest::newRow("field values, some without source") << "set:field:value" << "mixed" << 200000 << 1 << 0;
    QTest::newRow("project entry of no project") << "project:entry:added" << "project" << million << 1 << 0;
    QTest::newRow("import progress of 8 MB") << "aaf:import" << "text" << 8 * million << 0 << 0;
    QTest::newRow("import progress of 15 MB colons") << "aaf:import" << "colons" << 15 * million << 0 << 0;
}

// A million clip ids (9 MB) held the window seconds: each id wrote its own log
// lines, or the whole list went into one, and each of the list's elements
// without a source wrote a warning of its own.
void TstLargeMessagesBroker::largeMessageHoldsNoWindow()
{
    QFETCH(QString, key);
    QFETCH(QString, kind);
    QFETCH(int, count);
    QFETCH(int, warnings);
    QFETCH(int, repaints);
    TestSupport::MessageLog log;
    const qint64 stall = publishAndMeasure(key, kind, count);
    QVERIFY(stall >= 0);
    QVERIFY2(stall < 1000, qPrintable(QString::number(stall)));
    QStringList logged = log.warnings();
    // The offscreen platform's note when the dialog's label changes size.
    logged.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
    // The session's one note that the test's account is the services' own too.
    logged.erase(std::remove_if(logged.begin(), logged.end(),
                                [](const QString &line) {
                                    return line.contains(QLatin1String("is also a service account"));
                                }),
                 logged.end());
    QVERIFY2(logged.size() <= warnings, qPrintable(logged.join('\n').left(2000)));
    QCOMPARE(m_repaints, repaints);
    // The import dialog shows a progress text a reader can take in.
    QVERIFY2(m_importLabel->text().size() < 2000, qPrintable(QString::number(m_importLabel->text().size())));
    // No line holds the message whole.
    for (const QString &text : log.texts())
        QVERIFY2(text.size() < 4096, qPrintable(text.left(200)));
}

// A capture server's list of 100,000 clips followed by its empty list: each clip
// that ended was searched for among those already found (minutes), and wrote
// its own log line.
void TstLargeMessagesBroker::captureListThatEndsHoldsNoWindow()
{
    const int count = 100000;
    const qint64 first = publishAndMeasure(QStringLiteral("ingest:capture:clips"), QStringLiteral("capture"), count);
    QVERIFY(first >= 0);
    QVERIFY2(first < 1000, qPrintable(QString::number(first)));
    QTRY_COMPARE_WITH_TIMEOUT(m_ingest->capturingClipIds().size(), count, 60000);
    TestSupport::MessageLog log;
    TestSupport::EventLoopGap gap;
    QVERIFY(publishAndMeasure(QStringLiteral("ingest:capture:clips"), QStringLiteral("capture"), 0) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_ingest->capturingClipIds().isEmpty(), 120000);
    std::fprintf(stderr, "the capture list ended: the window's longest stall %lld ms\n", gap.longest());
    QVERIFY2(gap.longest() < 1000, qPrintable(QString::number(gap.longest())));
    QVERIFY2(log.texts().size() < 100, qPrintable(QString::number(log.texts().size())));
    QCOMPARE(log.warnings(), QStringList());
}

QTEST_MAIN(TstLargeMessagesBroker)
#include "tst_largemessagesbroker.moc"
