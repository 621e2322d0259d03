// A clip edit the metadata service did not take is tried once more when the window
// closes, off the GUI thread; one it still does not take is named in the log and
// kept in the user's journal for the next start, and the close stays within its
// bound. A sequence entry's change whose send the service holds unanswered is
// kept the same way, and the close does not wait for the service.

#include "editedclip.h"
#include "journalfile.h"
#include "startupdriver.h"

#include "assets/assetregister.h"
#include "assets/clip.h"
#include "assets/sequenceentry.h"
#include "util/json.h"

#include <QtTest>

#include <atomic>
#include <memory>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;

using StartupTest::editedClip;
using StartupTest::metadataPath;

class TestClipEditsAtQuit : public QObject
{
    Q_OBJECT

private slots:
    void refusedEditsAreSentOnceMoreAtTheClose();
};

// One run (the start-up runs once a process): one clip whose service takes its
// edit only once the window closes, one whose service refuses it every time.
void TestClipEditsAtQuit::refusedEditsAreSentOnceMoreAtTheClose()
{
    StandIn::AdminState state;
    state.user = QStringLiteral("demo");
    state.password = QStringLiteral("right-password");
    StartupTest::Script script{ QStringLiteral("demo"), { QStringLiteral("right-password") }, QString() };
    // Not taken now (a refusal, a 4xx, would be final and never sent again).
    const HttpStandInReply refused = HttpStandIn::json(QVariantMap{ { "error", "not now" } }, 502);
    const QByteArray laterPath = metadataPath(1007);
    const QByteArray neverPath = metadataPath(1008);
    const QByteArray heldEntryPath = "/sequence_entries/56";
    std::unique_ptr<HttpStandIn> metadata;
    // Takes the first clip's edit only once the window is being closed.
    std::atomic<bool> closing{ false };
    int neverBeforeClose = 0;
    QString failure;
    script.services = [&](StandIn::AdminState &, StartupTest::SitePorts &ports) {
        metadata = std::make_unique<HttpStandIn>(HttpStandIn::Tls);
        metadata->addRoute("PUT", laterPath, [&](const TestSupport::HttpStandInRequest &) {
            return closing ? HttpStandIn::json(QVariantMap()) : refused;
        });
        metadata->addRoute("PUT", neverPath, { refused });
        // Reads the entry's send and never answers, as a stopped service does.
        HttpStandInReply held;
        held.answer = false;
        metadata->addRoute("PUT", heldEntryPath, { held });
        if (!metadata->start())
            failure = QStringLiteral("the metadata service cannot listen");
        ports.services.insert(QStringLiteral("metadata"), metadata->port());
    };
    Kelm::ClipPtr storedLater;
    Kelm::ClipPtr neverStored;
    bool refusedOnce = false;
    script.whenShown = [&](HttpStandIn &) {
        if (!Kelm::AssetRegister::instance())
            return;
        storedLater = editedClip(7, QStringLiteral("typed, stored later"));
        neverStored = editedClip(8, QStringLiteral("typed, never stored"));
        Kelm::SequenceEntryData entryRecord;
        entryRecord.setSequenceEntryID(56);
        entryRecord.setClipID(7);
        entryRecord.clearModified();
        Kelm::SequenceEntry entry(entryRecord);
        entry.setName(QStringLiteral("entry renamed, held"), 1);
        // The window closes right after the refusals, well before the next pass,
        // with the entry's send still waiting for its answer. The first pass is
        // waited for as long as a loaded machine may take to make it.
        refusedOnce = QTest::qWaitFor(
            [&] {
                return metadata->routeHits("PUT", laterPath) >= 1 && metadata->routeHits("PUT", neverPath) >= 1
                       && storedLater->hasUnsentEdits() && neverStored->hasUnsentEdits()
                       && metadata->routeHits("PUT", heldEntryPath) >= 1;
            },
            60000);
        neverBeforeClose = metadata->routeHits("PUT", neverPath);
        closing = true;
    };
    const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(outcome.windowShown);
    QCOMPARE(outcome.status, 0);
    QVERIFY(refusedOnce);
    QVERIFY(outcome.closeCallMs >= 0);
    QVERIFY2(outcome.closeCallMs < 5000, qPrintable(QString::number(outcome.closeCallMs)));
    qInfo() << "close call" << outcome.closeCallMs << "ms, close to the end of the run" << outcome.quitMs << "ms";
    // From the close to the run's end, the held send included.
    QVERIFY(outcome.quitMs >= 0);
    QVERIFY2(outcome.quitMs < 5000, qPrintable(QString::number(outcome.quitMs)));

    const QList<TestSupport::HttpStandInRequest> later = metadata->requests("PUT", laterPath);
    QVERIFY(!later.isEmpty());
    QCOMPARE(Util::JSON::toVariant(later.last().body).toMap().value("clip_name"), QVariant("typed, stored later"));
    QVERIFY(!storedLater->hasUnsentEdits());

    // Not dropped without a word: the clip is named, its edit still marked.
    QVERIFY(metadata->routeHits("PUT", neverPath) > neverBeforeClose);
    QVERIFY(neverStored->hasUnsentEdits());
    const QStringList named = outcome.warnings.filter("did not store the edits of");
    QCOMPARE(named.size(), 1);
    QVERIFY2(named.first().contains("typed, never stored") && !named.first().contains("typed, stored later"),
             qPrintable(named.first()));

    // Kept for the next start, once, with the edit marked; the stored one is not.
    const QVariantList road = StartupTest::itemsOfRoad(
        StartupTest::journalItems(state.user, StartupTest::journalSite(outcome.adminPort)), QStringLiteral("clip"));
    QVariantList kept;
    QVariantList keptEntries;
    for (const QVariant &value : road) {
        const QString kind = value.toMap().value("kind").toString();
        (kind == QLatin1String("sequence_entry") ? keptEntries : kept).append(value);
    }
    QCOMPARE(kept.size(), 1);
    const QVariantMap item = kept.first().toMap();
    QCOMPARE(item.value("kind").toString(), QStringLiteral("clip"));
    QCOMPARE(item.value("clip").toInt(), 8);
    const QVariantMap metadataPart = item.value("metadata").toMap();
    QCOMPARE(metadataPart.value("record").toMap().value("clip_name").toString(), QStringLiteral("typed, never stored"));
    QCOMPARE(metadataPart.value("modified").toList(), QVariantList{ 1 });

    // The entry's held change is there too, once, with its new name marked.
    QCOMPARE(keptEntries.size(), 1);
    const QVariantMap entryItem = keptEntries.first().toMap();
    QCOMPARE(entryItem.value("record").toMap().value("sequence_entry_id").toInt(), 56);
    QCOMPARE(entryItem.value("record").toMap().value("name").toString(), QStringLiteral("entry renamed, held"));
    QVERIFY(!entryItem.value("modified").toList().isEmpty());
    storedLater.reset();
    neverStored.reset();
    metadata.reset();
}

QTEST_APPLESS_MAIN(TestClipEditsAtQuit)
#include "tst_clipeditsatquit.moc"
