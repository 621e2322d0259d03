// The delete dialog names the servers of backups from the archive server's
// backup RAIDs and tape servers and storage management's server list. It opens
// at once and fills them in when they come: "reading..." until then, a warning
// when they cannot be read, and never a silent or failing server taken for an
// empty list. The archive runs with the product's time-out (10 s), storage
// management with its retries (pauses recorded, not slept).

#include "deletefixture.h"
#include "support/windowwait.h"

#include "archive/archiveserver.h"
#include "archive/storagemanagementserver.h"
#include "clients/json/adminjsonclient.h"
#include "clients/json/standinclients.h"
#include "delete/assetdeletedialog.h"
#include "delete/assetdeletemodel.h"
#include "delete/deleteenvironment.h"
#include "delete/quickdeletedialog.h"
#include "support/eventloopgap.h"
#include "support/qrpcstandin.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include <atomic>

using namespace DeleteFixture;
using TestSupport::HttpStandIn;
using TestSupport::QrpcStandIn;

namespace {

enum class Manner { Late, Silent, Failing };

constexpr int lateMs = 3000;
const QString raidTag = QStringLiteral("raid-7");

//! Every display text of the model, depth first.
QStringList texts(const QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    QStringList all;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        all << index.data().toString() << texts(model, index);
    }
    return all;
}

} // namespace

Q_DECLARE_METATYPE(Manner)

class TestDeleteServerLists : public QObject
{
    Q_OBJECT

private slots:
    void dialogOpensAndFillsInTheServers_data();
    void dialogOpensAndFillsInTheServers();
    void deletingBackupsNeverHoldsTheWindow_data();
    void deletingBackupsNeverHoldsTheWindow();
};

namespace {

//! The recorded steps, with the archive's step on a real connection, in both
//! the waited-for and the later form.
class ArchiveServices : public Services
{
public:
    explicit ArchiveServices(Zuv::Server *archive) : m_archive(archive) {}

    bool deleteArchiveBackups(const Zuv::BackupDetailList &backups, QString *error) override
    {
        sentBackups = backups;
        calls << QStringLiteral("archive");
        const bool deleted = m_archive->deleteBackups(backups);
        if (!deleted && error)
            *error = m_archive->lastError();
        return deleted;
    }

    void deleteArchiveBackupsLater(const Zuv::BackupDetailList &backups, QObject *context,
                                   std::function<void(bool, const QString &)> done) override
    {
        sentBackups = backups;
        calls << QStringLiteral("archive");
        m_archive->deleteBackupsLater(backups, context, std::move(done));
    }

private:
    Zuv::Server *m_archive;
};

} // namespace

void TestDeleteServerLists::dialogOpensAndFillsInTheServers_data()
{
    QTest::addColumn<Manner>("manner");
    QTest::addColumn<QString>("shown");
    QTest::newRow("late") << Manner::Late << QStringLiteral("Zuv Disk: fs1: raid seven");
    QTest::newRow("archive silent") << Manner::Silent << QStringLiteral("Zuv Disk: server name not read: ");
    QTest::newRow("both failing") << Manner::Failing << QStringLiteral("Zuv Disk: server name not read: ");
}

void TestDeleteServerLists::dialogOpensAndFillsInTheServers()
{
    QFETCH(Manner, manner);
    QFETCH(QString, shown);
    TestSupport::RecordedPauses pauses;

    // The archive answers its connection's questions at once, the lists as the row says.
    QrpcStandIn archiveStandIn;
    archiveStandIn.setHandler([manner](const QrpcStandIn::Request &request) {
        QByteArray body;
        switch (request.operation()) {
        case 1:
            body = QrpcStandIn::body(Version(3, 0, 1));
            break;
        case 2:
            body = QrpcStandIn::body(QStringLiteral("test build"));
            break;
        case 3:
            body = QrpcStandIn::body(Version(3, 0, 1));
            break;
        case 17:
        case 18:
            if (manner == Manner::Silent)
                return QrpcStandIn::Answer{};
            if (manner == Manner::Failing)
                return QrpcStandIn::Answer{
                    QrpcStandIn::exceptionReply(request.id, QStringLiteral("ZuvException"), QStringLiteral("no disks")),
                    0, false };
            body = request.operation() == 17
                       ? QrpcStandIn::body(QList<Zuv::BackupRaid>{ { QHostAddress(QStringLiteral("10.0.0.1")),
                                                                     raidTag, QStringLiteral("raid seven") } })
                       : QrpcStandIn::body(QList<Zuv::BackupTapeServer>());
            return QrpcStandIn::Answer{ QrpcStandIn::reply(request.id, body), lateMs, false };
        default:
            break;
        }
        return QrpcStandIn::Answer{ QrpcStandIn::reply(request.id, body), 0, false };
    });
    Zuv::Server archive(QHostAddress(QHostAddress::LocalHost), archiveStandIn.port());
    QTRY_VERIFY_WITH_TIMEOUT(archive.isReady(), 20000);

    HttpStandIn http;
    QVERIFY(http.start());
    const QVariantList servers{ QVariantMap{ { "serverName", "fs1" },
                                             { "interfaces", QVariantList{ QVariantMap{ { "address", "10.0.0.1" } } } } } };
    TestSupport::HttpStandInReply answer = manner == Manner::Failing ? HttpStandIn::json(QStringLiteral("down"), 500)
                                                                     : HttpStandIn::qvariant(servers);
    answer.delayMs = manner == Manner::Late ? lateMs : 0;
    http.addRoute("GET", "/mountpoints/servers", { answer });
    const quint16 port = http.port();
    Zeq::Server storage([port] {
        auto client = std::make_unique<TestSupport::AtStandIn<Admin::JSONClient>>(port, 0, QStringLiteral("ann"),
                                                                                   QStringLiteral("pw"));
        client->m_timeoutMs = 0; // the product's own time-out
        return client;
    });

    Services services;
    DeleteEnvironment environment;
    environment.services = &services;
    environment.context = [] { return context({ QStringLiteral("news") }); };
    environment.lockLookup = lockTable({});
    environment.serverLists = [&archive, &storage](QObject *context,
                                                   std::function<void(const DeleteServerLists &)> done) {
        DeleteContext::readServerLists(context, std::move(done), &archive, &storage);
    };
    // Online (1), archived (2), with a proxy (8): one disk backup on the RAID.
    const QList<DeletableAsset> assets{ clip(1, { location(1, 11, QStringLiteral("news"), QStringLiteral("ann")) },
                                             { backup(1, Kelm::BackupLocationData::Disk, 501, raidTag + "/x") }, 11) };

    TestSupport::EventLoopGap gap;
    AssetDeleteDialog dialog(nullptr, &environment);
    dialog.setAssets(assets, AssetDeleteModel::LocationView, 15);
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("serverLists_label"));
    auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("ok_button"));
    QVERIFY(label && tree && ok && readTree(&dialog));

    // Open, saying what it waits for; nothing can be ticked or deleted meanwhile.
    QVERIFY(label->isVisible());
    QVERIFY2(label->text().startsWith(QStringLiteral("Reading the names of the backup servers")),
             qPrintable(label->text()));
    QVERIFY(!tree->isEnabled());
    QVERIFY(!ok->isEnabled());
    QVERIFY(texts(tree->model()).contains(QStringLiteral("Zuv Disk: reading...: ")));
    QTRY_VERIFY_WITH_TIMEOUT(archiveStandIn.requests().size() >= 6, 20000);

    QTRY_VERIFY_WITH_TIMEOUT(tree->isEnabled(), 60000);
    QVERIFY(ok->isEnabled());
    QVERIFY2(texts(tree->model()).contains(shown), qPrintable(texts(tree->model()).join(QStringLiteral(" | "))));
    switch (manner) {
    case Manner::Late:
        QVERIFY(!label->isVisible());
        break;
    case Manner::Silent:
        QVERIFY(label->isVisible());
        QVERIFY2(label->text().startsWith(QStringLiteral("Warning: could not read the archive server's backup lists")),
                 qPrintable(label->text()));
        QVERIFY2(!label->text().contains(QStringLiteral("storage servers")), qPrintable(label->text()));
        break;
    case Manner::Failing:
        QVERIFY(label->isVisible());
        QVERIFY2(label->text().contains(QStringLiteral("no disks")), qPrintable(label->text()));
        QVERIFY2(label->text().contains(QStringLiteral("the storage servers' names")), qPrintable(label->text()));
        break;
    }
    qInfo() << "the window's thread stood still at most" << gap.longest() << "ms";
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(gap.longest())));
    archiveStandIn.stop();
}

// Deleting disk backups asks the archive server; its answer is taken when it
// comes. A late answer holds neither the dialog nor the window, and the records
// still go one after the other, each step after the one before; a silent
// archive fails the record at the product's time-out (10 s), in words, and the
// later steps of that record are not taken.
void TestDeleteServerLists::deletingBackupsNeverHoldsTheWindow_data()
{
    QTest::addColumn<Manner>("manner");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("box");
    QTest::newRow("late") << Manner::Late << 2 << false << QStringList{ "hash", "archive", "hash", "archive" }
                          << QString();
    // Escape while the archive is asked stops the run as Cancel does: the
    // record under way is finished, the next one is not started.
    QTest::newRow("late, Escape") << Manner::Late << 2 << true << QStringList{ "hash", "archive" } << QString();
    QTest::newRow("silent") << Manner::Silent << 1 << false << QStringList{ "hash", "archive" }
                            << QStringLiteral("Delete disk backups failed");
}

void TestDeleteServerLists::deletingBackupsNeverHoldsTheWindow()
{
    QFETCH(Manner, manner);
    QFETCH(int, records);
    QFETCH(bool, escape);
    QFETCH(QStringList, calls);
    QFETCH(QString, box);

    std::atomic<int> deletions{ 0 };
    QrpcStandIn archiveStandIn;
    archiveStandIn.setHandler([manner, &deletions](const QrpcStandIn::Request &request) {
        QByteArray body;
        switch (request.operation()) {
        case 1:
        case 3:
            body = QrpcStandIn::body(Version(3, 0, 1));
            break;
        case 2:
            body = QrpcStandIn::body(QStringLiteral("test build"));
            break;
        case 15:
            ++deletions;
            if (manner == Manner::Silent)
                return QrpcStandIn::Answer{};
            return QrpcStandIn::Answer{ QrpcStandIn::reply(request.id, QrpcStandIn::body(true)), lateMs, false };
        default:
            break;
        }
        return QrpcStandIn::Answer{ QrpcStandIn::reply(request.id, body), 0, false };
    });
    Zuv::Server archive(QHostAddress(QHostAddress::LocalHost), archiveStandIn.port());
    QTRY_VERIFY_WITH_TIMEOUT(archive.isReady(), 20000);

    ArchiveServices services(&archive);
    DeleteEnvironment environment;
    environment.services = &services;
    environment.context = [] { return context({ QStringLiteral("news") }); };
    environment.lockLookup = lockTable({});
    QList<DeletableAsset> assets;
    for (int i = 1; i <= records; ++i)
        assets << clip(i, {}, { backup(i, Kelm::BackupLocationData::Disk, i, raidTag) }, 11);

    QuickDeleteDialog dialog(nullptr, &environment);
    dialog.setAssets(assets, 8);
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("ok_button"));
    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cancel_button"));
    QVERIFY(ok && cancel);
    TestSupport::EventLoopGap gap;
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(deletions.load(), 1, 20000);
    // The next record waits for this one's answer.
    QCOMPARE(services.calls, (QStringList{ "hash", "archive" }));
    if (escape) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
    }
    // Stopped by Escape, or failed, the run leaves records undeleted: no "Done" then.
    QTRY_COMPARE_WITH_TIMEOUT(cancel->text(), escape || !box.isEmpty() ? QStringLiteral("Close") : QStringLiteral("Done"),
                              60000);

    qInfo() << "the window's thread stood still at most" << gap.longest() << "ms";
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(gap.longest())));
    QCOMPARE(services.calls, calls);
    const int asked = calls.count(QStringLiteral("archive"));
    QCOMPARE(deletions.load(), asked);
    QCOMPARE(services.sentBackups.size(), 1);
    QCOMPARE(services.sentBackups.first().tag, raidTag);
    if (box.isEmpty()) {
        QVERIFY2(services.boxes.isEmpty(), qPrintable(services.boxes.join(QLatin1Char('|'))));
        QCOMPARE(services.events.size(), asked);
        QVERIFY(services.refreshed.contains(QStringLiteral("clip 1")));
        QCOMPARE(services.refreshed.contains(QStringLiteral("clip 2")), asked == 2);
    } else {
        QCOMPARE(services.boxes.size(), 1);
        QVERIFY2(services.boxes.first().startsWith(box), qPrintable(services.boxes.first()));
        QVERIFY2(services.boxes.first().contains(QStringLiteral("no answer")), qPrintable(services.boxes.first()));
        QVERIFY(services.events.isEmpty());
        QVERIFY(!services.refreshed.contains(QStringLiteral("clip 1")));
    }
    archiveStandIn.stop();
}

QTEST_MAIN(TestDeleteServerLists)
#include "tst_deleteserverlists.moc"
