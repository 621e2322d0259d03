#pragma once

// A start-up over the test's database, whose local site has a uuid of its own,
// with a journal an earlier run kept for a site of the same address: the clip
// edit in it reaches the metadata service only when the journal was written for
// the same site's records.

#include "databasedown.h"
#include "journalfile.h"
#include "startupdriver.h"

#include "logging/writejournal.h"
#include "support/mariadbserver.h"
#include "util/json.h"

#include <QtTest>

#include <memory>

namespace StartupTest {

inline const char *keptMetadataPath()
{
    return "/metadata/00000000-0000-0000-0000-000000001007";
}

//! A change of each road as an earlier run kept it: a clip's new name, a log
//! entry and a marker (these two never taken here).
inline QVariantList keptOfEveryRoad()
{
    const QVariantMap record{ { "metadata_id", 1007 },
                              { "metadata_uuid", "00000000-0000-0000-0000-000000001007" },
                              { "clip_name", "renamed before" } };
    const QVariantMap clip{ { "road", "clip" },
                            { "kind", "clip" },
                            { "clip", 7 },
                            { "metadata", QVariantMap{ { "record", record }, { "modified", QVariantList{ 1 } } } } };
    const QVariantMap entry{ { "road", "log" }, { "name", "typed before" } };
    const QVariantMap marker{ { "road", "marker" }, { "name", "marked before" } };
    return { clip, entry, marker };
}

//! Loads the test's database with \a siteUuid as its local site; says why not.
inline QString makeLocalSite(const QUuid &siteUuid)
{
    QString why;
    if (!DatabaseDown::loadServer(&why))
        return why;
    if (!TestSupport::MariaDbServer::exec(
            { QStringLiteral("DELETE FROM quillmere.sites"),
              QStringLiteral("INSERT INTO quillmere.sites (site_id, uuid, name, is_local) VALUES (1, '%1', 'here', 1)")
                  .arg(siteUuid.toString()) }))
        return QStringLiteral("the local site cannot be written");
    return QString();
}

//! Writes \a root as the journal file at \a path.
inline bool writeJournalFile(const QString &path, const QVariantMap &root)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
           && file.write(Util::JSON::toJson(root)) > 0;
}

//! The run's journal once it is read; null when it was not within 20 s.
inline Logging::WriteJournal *readJournal()
{
    Logging::WriteJournal *journal = Logging::WriteJournal::instance();
    return QTest::qWaitFor([journal] { return journal->hasLoaded(); }, 20000) ? journal : nullptr;
}

struct GenerationRun
{
    Outcome outcome;
    QString failure;
    int clipEditsSent = 0;
    int pendingAtLoad = -1;
    int setAsideAtLoad = -1;
    QString setAsideFile;
    QString journalFile;
};

//! One start-up over a site whose local site is \a siteUuid, with a journal of
//! \a written (none when null, as earlier versions wrote it) at the site's
//! address; waits, once the window shows, for the clip edit to be sent when
//! \a expectSent, else for the notice of what was set aside.
inline GenerationRun runOverJournalOf(const QUuid &written, const QUuid &siteUuid, bool expectSent)
{
    GenerationRun run;
    run.failure = makeLocalSite(siteUuid);
    if (!run.failure.isEmpty())
        return run;
    const QString user = QStringLiteral("demo");
    StandIn::AdminState state;
    state.user = user;
    state.password = QStringLiteral("right-password");
    Script script{ user, { QStringLiteral("right-password") }, QString() };
    script.realDatabase = true;
    std::unique_ptr<TestSupport::HttpStandIn> metadata;
    script.services = [&](StandIn::AdminState &, SitePorts &ports) {
        metadata = std::make_unique<TestSupport::HttpStandIn>(TestSupport::HttpStandIn::Tls);
        metadata->addRoute("PUT", keptMetadataPath(), { TestSupport::HttpStandIn::json(QVariantMap()) });
        if (!metadata->start())
            run.failure = QStringLiteral("the metadata service cannot listen");
        ports.services.insert(QStringLiteral("metadata"), metadata->port());
    };
    script.beforeStart = [&](quint16 adminPort) {
        const QString site = journalSite(adminPort);
        QVariantMap root{ { "format", 1 }, { "site", site }, { "user", user }, { "items", keptOfEveryRoad() } };
        if (!written.isNull())
            root.insert(QStringLiteral("site_uuid"), written.toString(QUuid::WithoutBraces));
        run.journalFile = journalPath(user, site);
        if (!writeJournalFile(run.journalFile, root))
            run.failure = QStringLiteral("the journal cannot be written");
    };
    script.whenShown = [&](TestSupport::HttpStandIn &) {
        Logging::WriteJournal *journal = readJournal();
        if (!journal) {
            run.failure = QStringLiteral("the journal was not read");
            return;
        }
        run.pendingAtLoad = journal->pendingCount();
        run.setAsideAtLoad = journal->setAsideCount();
        run.setAsideFile = journal->setAsideFile();
        if (expectSent) {
            if (!QTest::qWaitFor([&] { return metadata->routeHits("PUT", keptMetadataPath()) >= 1; }, 20000))
                run.failure = QStringLiteral("the kept clip edit was not sent");
            return;
        }
        // The notice shows once the journal is read.
        const bool told = QTest::qWaitFor(
            [] {
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    auto *box = qobject_cast<QMessageBox *>(widget);
                    if (box && box->isVisible() && box->text().contains(QLatin1String("not sent here")))
                        return true;
                }
                return false;
            },
            20000);
        if (!told)
            run.failure = QStringLiteral("no notice of the changes set aside");
    };
    run.outcome = runStartup(state, script);
    if (metadata)
        run.clipEditsSent = metadata->routeHits("PUT", keptMetadataPath());
    metadata.reset();
    return run;
}

} // namespace StartupTest
