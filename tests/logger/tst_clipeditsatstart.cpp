// Clip edits and sequence-entry changes an earlier run kept in the journal are
// sent at the next start: stored ones leave the journal, ones it does not take now stay in it
// once for the start after, an edit made in this run wins over the journal's
// older one, and a record that does not read costs only itself.

#include "journalfile.h"
#include "startupdriver.h"

#include "assets/assetregister.h"
#include "assets/clip.h"
#include "util/json.h"

#include <QtTest>

#include <atomic>
#include <memory>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;

namespace {

QString metadataUuid(int metadataId)
{
    return QStringLiteral("00000000-0000-0000-0000-") + QString::number(metadataId).rightJustified(12, QLatin1Char('0'));
}

QByteArray metadataPath(int metadataId)
{
    return "/metadata/" + metadataUuid(metadataId).toLatin1();
}

//! A renamed clip as an earlier run kept it: the metadata part with its name marked.
QVariantMap renamedClip(int clipId, const QString &name)
{
    const QVariantMap record{ { "metadata_id", clipId + 1000 },
                              { "metadata_uuid", metadataUuid(clipId + 1000) },
                              { "clip_name", name } };
    return { { "road", "clip" },
             { "kind", "clip" },
             { "clip", clipId },
             { "metadata", QVariantMap{ { "record", record }, { "modified", QVariantList{ 1 } } } } };
}

QString sentName(const TestSupport::HttpStandInRequest &request)
{
    return Util::JSON::toVariant(request.body).toMap().value("clip_name").toString();
}

} // namespace

class TestClipEditsAtStart : public QObject
{
    Q_OBJECT

private slots:
    void earlierEditsAreSentAtTheStart();
};

// One run (the start-up runs once a process) over a journal that holds: clip 7,
// which the service now takes; clip 8, which it refuses again; clip 9, edited
// anew in this run; a sequence entry's new name; two records that do not read;
// and an item of another road.
void TestClipEditsAtStart::earlierEditsAreSentAtTheStart()
{
    const QString user = QStringLiteral("demo");
    const QVariantMap otherRoad{ { "road", "elsewhere" }, { "id", 3 } };
    const QVariantMap entry{
        { "road", "clip" },
        { "kind", "sequence_entry" },
        { "record", QVariantMap{ { "sequence_entry_id", 55 }, { "clip_id", 7 }, { "name", "entry renamed" } } },
        { "modified", QVariantList{ 4 } }
    };
    const QVariantMap noClip{ { "road", "clip" }, { "kind", "clip" }, { "clip", "seven" } };
    // Cut short: the metadata part lost its uuid and its value.
    const QVariantMap cutShort{
        { "road", "clip" },
        { "kind", "clip" },
        { "clip", 10 },
        { "metadata", QVariantMap{ { "record", QVariantMap{ { "metadata_id", 1010 } } }, { "modified", QVariantList{ 1 } } } }
    };
    const QVariantList earlier{ renamedClip(7, "kept, taken now"), noClip, renamedClip(8, "refused twice"),
                                cutShort, renamedClip(9, "older"), entry, otherRoad };

    StandIn::AdminState state;
    state.user = user;
    state.password = QStringLiteral("right-password");
    StartupTest::Script script{ user, { QStringLiteral("right-password") }, QString() };
    // Not taken now (a refusal, a 4xx, would be final and never sent again).
    const HttpStandInReply refused = HttpStandIn::json(QVariantMap{ { "error", "not now" } }, 502);
    std::unique_ptr<HttpStandIn> metadata;
    // Clip 9's service answers again once this run has edited the clip anew.
    std::atomic<bool> editedAnew{ false };
    QStringList storedForNine;
    QString failure;
    script.services = [&](StandIn::AdminState &, StartupTest::SitePorts &ports) {
        metadata = std::make_unique<HttpStandIn>(HttpStandIn::Tls);
        metadata->addRoute("PUT", metadataPath(1007), { HttpStandIn::json(QVariantMap()) });
        metadata->addRoute("PUT", metadataPath(1008), { refused });
        metadata->addRoute("PUT", metadataPath(1009), [&](const TestSupport::HttpStandInRequest &request) {
            if (!editedAnew)
                return refused;
            storedForNine.append(sentName(request));
            return HttpStandIn::json(QVariantMap());
        });
        metadata->addRoute("PUT", "/sequence_entries/55", { HttpStandIn::json(QVariantMap()) });
        if (!metadata->start())
            failure = QStringLiteral("the metadata service cannot listen");
        ports.services.insert(QStringLiteral("metadata"), metadata->port());
    };
    bool settled = false;
    Kelm::ClipPtr nine;
    script.whenShown = [&](HttpStandIn &) {
        Kelm::AssetRegister *assets = Kelm::AssetRegister::instance();
        if (!assets)
            return;
        // The journal's edit of clip 9 has been refused once before the new one.
        if (!QTest::qWaitFor(
                [&] { return metadata->routeHits("PUT", metadataPath(1009)) >= 1 && assets->clip(9); },
                10000))
            return;
        nine = assets->clip(9);
        nine->setName(QStringLiteral("newer"), Kelm::SourceSendNow);
        editedAnew = true;
        settled = QTest::qWaitFor(
            [&] {
                // The run lets a clip go once its kept edits are stored.
                const Kelm::ClipPtr seven = assets->clip(7);
                return metadata->routeHits("PUT", metadataPath(1007)) >= 1 && !(seven && seven->hasUnsentEdits())
                       && !nine->hasUnsentEdits() && metadata->routeHits("PUT", "/sequence_entries/55") >= 1
                       && metadata->routeHits("PUT", metadataPath(1008)) >= 1;
            },
            10000);
    };
    bool written = false;
    script.beforeStart = [&](quint16 adminPort) {
        written = StartupTest::writeJournal(user, StartupTest::journalSite(adminPort), earlier);
    };
    const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);
    QVERIFY(written);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(outcome.windowShown);
    QCOMPARE(outcome.status, 0);
    QVERIFY(settled);

    // Sent, with the values kept.
    const QList<TestSupport::HttpStandInRequest> seven = metadata->requests("PUT", metadataPath(1007));
    QVERIFY(!seven.isEmpty());
    QCOMPARE(sentName(seven.first()), QStringLiteral("kept, taken now"));
    const QList<TestSupport::HttpStandInRequest> entries = metadata->requests("PUT", "/sequence_entries/55");
    QCOMPARE(Util::JSON::toVariant(entries.first().body).toMap().value("name").toString(), QStringLiteral("entry renamed"));
    // The older value never reaches the service after the newer one (a send of
    // it already on its way when the service answered again may come before).
    QVERIFY(storedForNine.contains(QStringLiteral("newer")));
    QVERIFY2(storedForNine.lastIndexOf(QStringLiteral("older")) < storedForNine.indexOf(QStringLiteral("newer")),
             qPrintable(storedForNine.join(", ")));
    QCOMPARE(sentName(metadata->requests("PUT", metadataPath(1008)).first()), QStringLiteral("refused twice"));

    // What did not read is named, and nothing else is lost.
    QCOMPARE(outcome.warnings.filter("UnsentEdits:").size(), 2);
    QCOMPARE(outcome.notices.size(), 1);
    QVERIFY2(outcome.notices.first().contains("clip edits of an earlier session"), qPrintable(outcome.notices.first()));

    // The journal keeps, once each, the refused edit and the other road's item.
    const QVariantList items = StartupTest::journalItems(user, StartupTest::journalSite(outcome.adminPort));
    QCOMPARE(StartupTest::itemsOfRoad(items, "elsewhere"), QVariantList{ otherRoad });
    const QVariantList clips = StartupTest::itemsOfRoad(items, "clip");
    QCOMPARE(clips.size(), 1);
    QCOMPARE(clips.first().toMap().value("clip").toInt(), 8);
    const QVariantMap kept = clips.first().toMap().value("metadata").toMap();
    QCOMPARE(kept.value("record").toMap().value("clip_name").toString(), QStringLiteral("refused twice"));
    QCOMPARE(kept.value("modified").toList(), QVariantList{ 1 });
    nine.reset();
    metadata.reset();
}

QTEST_APPLESS_MAIN(TestClipEditsAtStart)
#include "tst_clipeditsatstart.moc"
