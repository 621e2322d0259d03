// The project view's item actions over a tree of real live assets: restore jobs
// list a folder's clips depth first, proxies are downloaded for the clips under
// the selection, an entry's metadata goes to the registered export, automation
// templates run on the selection, the menu offers what the rights allow, and
// rows dragged out hand the editing systems their interchange files.

#include "../assets/sequencefixture.h"
#include "browser/mediadragexport.h"
#include "data/sequencedata.h"
#include "data/sequenceentrydata.h"
#include "data/userdata.h"
#include "heldservice.h"
#include "projectfixtures.h"
#include "projects/projectmodel.h"
#include "projects/projectview.h"
#include "projects/projectview_p.h"
#include "support/countedpauses.h"
#include "support/eventloopgap.h"
#include "support/messagelog.h"
#include "widgets/projecthandovers.h"
#include "widgets/promiseddragfiles.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

using ProjectFixtures::child;
using ProjectFixtures::project;
using TestSupport::HttpStandIn;

namespace {

// A parent of -1 puts the folder at the top level of the project: "Reel" is made as (10, -1) and
// is served for "folder_id=-1", while "Cuts" is made as (11, 10) and served for "folder_id=10".
QVariantMap folderOf(int id, int parent, const QString &name)
{
    return ProjectFixtures::folderJson(id, parent, name);
}

// Lists the menu's own actions in menu order, which the comparisons below rely on. A sub-menu
// counts as one entry, by its title; to check what is in it, pass the sub-menu itself.
QStringList menuTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts << action->text();
    return texts;
}

// The fields of a restore entry that the tests compare, with the clip reduced to its id. The
// equality operator and the toString() below let QCOMPARE compare whole lists and print the first
// pair that differs.
struct Restored
{
    int clipId;
    Media::Timecode in;
    Media::Timecode out;
    QString name;
    bool operator==(const Restored &o) const
    {
        return clipId == o.clipId && in == o.in && out == o.out && name == o.name;
    }
};

// An entry without a clip gets the id -1, so it shows up as a mismatch in the comparison instead
// of being dereferenced.
QList<Restored> restored(const Zuv::ZuvRestoreEntryList &entries)
{
    QList<Restored> list;
    for (const Zuv::ZuvRestoreEntry &entry : entries)
        list.append({ entry.clip ? entry.clip->id() : -1, entry.in, entry.out, entry.name });
    return list;
}

//! Writes one empty file per interchange file asked for, named after what it stands for.
class NamingExport : public MediaDragExport
{
public:
    explicit NamingExport(const QString &folder) : m_folder(folder) {}
    // With drag groups off and the multicam, sequence group and page results empty, the file names
    // a drag can yield come from the master, sub, log and sequence calls.
    bool isDragGroupEnabled() const override { return false; }
    QString createMasterClipFile(const Kelm::ClipPtr &clip) override { return make("master", clip->id()); }
    QString createSubClipFile(const Kelm::ClipPtr &clip, const Media::Timecode &, const Media::Timecode &,
                              const QString &, const QString &) override
    {
        return make("sub", clip->id());
    }
    QString createLogClipFile(const Kelm::ClipPtr &clip, int, const Media::Timecode &, const Media::Timecode &,
                              const QString &, const QString &) override
    {
        return make("log", clip->id());
    }
    QString createMulticamFile(const QList<Kelm::AssetPtr> &) override { return QString(); }
    QString createSequenceFile(const Kelm::SequencePtr &sequence) override { return make("sequence", sequence->id()); }
    QString createSequenceGroupFile(const Kelm::SequencePtr &) override { return QString(); }
    std::function<QString()> htmlPage(const QModelIndexList &) override
    {
        return [] { return QString(); };
    }

private:
    // Creates the file empty and returns its full path; kind "sub" and id 3 give "<folder>/sub-3".
    // The file is closed when the local QFile goes out of scope, and the test later compares just
    // the name part.
    QString make(const char *kind, int id)
    {
        QFile file(QStringLiteral("%1/%2-%3").arg(m_folder, QLatin1String(kind)).arg(id));
        file.open(QIODevice::WriteOnly);
        return file.fileName();
    }
    QString m_folder;
};

} // namespace

// Lets the entry list travel in a QVariant, which is how QSignalSpy stores the arguments of
// createRestoreJob and how the test reads them back with value().
Q_DECLARE_METATYPE(Zuv::ZuvRestoreEntryList)

namespace QTest {
// QTest frees the returned text with delete[], hence qstrdup. The two times and the name go in
// through one arg() call, so a percent sign in a name is not taken for a placeholder.
template <>
char *toString(const Restored &r)
{
    return qstrdup(qPrintable(QStringLiteral("clip %1 %2-%3 '%4'")
                                  .arg(r.clipId)
                                  .arg(r.in.toString(), r.out.toString(), r.name)));
}
} // namespace QTest

// One fixture server and one set of clips serve the whole run, while each test that needs a view
// builds its own. Routes added inside a test stay on the shared server afterwards.
class TestProjectViewActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void restoreJobListsClipsDepthFirst();
    void restoreJobWithoutClipsEmitsNothing();
    void downloadTakesTheClipsUnderTheSelection();
    void exportHandsOverTheClipWithItsLogEntries();
    void heldServiceLeavesTheWindowFree_data();
    void heldServiceLeavesTheWindowFree();
    void automationRunsOnTheSelection();
    void exploreAndOpen();
    void menusFollowRights_data();
    void menusFollowRights();
    void draggedRowsCarryInterchangeFiles_data();
    void draggedRowsCarryInterchangeFiles();

private:
    //! Project 1: folder "Reel" (10) holding folder "Cuts" (11) with the sequence
    //! 900 ("Edit": clips 1 and 2) and the clip entry "Mark" (clip 3).
    void showReel(ProjectView &view);
    // The view's private object is found among its children. Through it the tests call the action
    // slots directly and replace function members such as downloadProxies or hasFeatures with
    // lambdas that record or decide.
    ProjectView::ProjectViewPrivate *priv(ProjectView &view)
    {
        return view.findChild<ProjectView::ProjectViewPrivate *>();
    }
    // Each entry of path is itself a slash-separated way down from the top level, such as
    // "Reel/Cuts/Mark".
    void select(ProjectView &view, const QStringList &path);

    AssetsFixture m_fixture;
    QList<Kelm::ClipPtr> m_clips;
};

// Sets up the data the tests share, tied together by ids: sequence 900 uses clips 1 and 2, and
// mark 40 uses clip 3. The routes then serve these same records as the tree asks for them.
void TestProjectViewActions::initTestCase()
{
    // QSignalSpy looks up signal argument types at run time, so the list type has to be registered
    // before a test spies on createRestoreJob.
    qRegisterMetaType<Zuv::ZuvRestoreEntryList>();
    QVERIFY(m_fixture.start());
    Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
    for (int id = 1; id <= 3; ++id) {
        m_clips << Kelm::Clip::fromData(clipOf(id, QStringLiteral("clip %1").arg(id), Util::FileType::mov()));
        QVERIFY(m_clips.last() && m_clips.last()->isValid());
    }
    Kelm::SequenceData sequence;
    sequence.setSequenceID(900);
    sequence.setName(QStringLiteral("Edit"));
    // The two entries take different ranges, 0 to 24 and 50 to 74, and different names, so a
    // mixed-up order or range shows in the restore job test.
    sequence.setEntries({ Kelm::SequenceEntryData(1, clipTime(0), clipTime(24), "first", QString(), QString()),
                          Kelm::SequenceEntryData(2, clipTime(50), clipTime(74), "second", QString(), QString()) });
    Kelm::ProjectClipEntryData mark(3, clipTime(100), clipTime(149), "Mark", QString(), QString());
    // The id 40 is what links the records: the project listing names it as "project_clip_id", and
    // "/project_clips/40" answers with this mark.
    mark.setSequenceEntryID(40);
    HttpStandIn &server = m_fixture.server;
    // The live clips reload from here when the tree asks for them.
    server.addRoute("GET", "/clips/*", [](const TestSupport::HttpStandInRequest &request) {
        // The id is what follows the "/clips/" prefix: "/clips/2" gives 2, and the answer is the
        // clip named "clip 2", built the same way as the live one above.
        const int id = request.target.mid(int(qstrlen("/clips/"))).toInt();
        return HttpStandIn::qvariant(clipOf(id, QStringLiteral("clip %1").arg(id), Util::FileType::mov()).toJSON());
    });
    server.addRoute("GET", "/sequences/900", { HttpStandIn::json(sequence.toJSON(0)) });
    server.addRoute("GET", "/sequences/900/owner", { HttpStandIn::json(Kelm::EntryOwner().toJSON()) });
    server.addRoute("GET", "/sequences/900/project_entries", { HttpStandIn::json(QVariantList()) });
    server.addRoute("GET", "/project_clips/40", { HttpStandIn::json(mark.toJSON(0)) });
    // One route answers for each level of the tree, told apart by the end of the request, so it
    // depends on folder_id being the last parameter. A folder id other than -1, 10 or 11 gets an
    // empty list.
    server.addRoute("GET", "/projects/1", [](const TestSupport::HttpStandInRequest &r) {
        // Both entries name folder 11, "Cuts", as their parent. The first points to its media by
        // "sequence_id", the second by "project_clip_id" together with "clip_id", and they carry
        // no names of their own here.
        const QVariantMap sequenceEntry{ { "project_entry_id", 300 }, { "project_id", 1 }, { "parent_folder_id", 11 },
                                         { "sequence_id", 900 } };
        const QVariantMap clipEntry{ { "project_entry_id", 301 }, { "project_id", 1 }, { "parent_folder_id", 11 },
                                     { "project_clip_id", 40 }, { "clip_id", 3 } };
        if (r.target.endsWith("folder_id=-1"))
            return HttpStandIn::json(QVariantList{ folderOf(10, -1, "Reel") });
        if (r.target.endsWith("folder_id=10"))
            return HttpStandIn::json(QVariantList{ folderOf(11, 10, "Cuts") });
        if (r.target.endsWith("folder_id=11"))
            return HttpStandIn::json(QVariantList{ sequenceEntry, clipEntry });
        return HttpStandIn::json(QVariantList());
    });
    // Comes last, when the routes for sequence 900 are in place, and confirms that the sequence
    // has both its entries before a test builds on it.
    QVERIFY(Kelm::Sequence::get(900, 1)->entryCount() == 2);
}

// QtTest calls this after each test, also after a failed one. The registered export is a lambda
// that refers to a local list of its test, so it must not stay registered once that test has
// returned.
void TestProjectViewActions::cleanup()
{
    ProjectHandOvers::setMetadataExport({});
}

// Opens the tree level by level and returns once both rows of "Cuts" are there, so the callers can
// look up a path at once. The checks in here return from this helper alone, not from the calling
// test.
void TestProjectViewActions::showReel(ProjectView &view)
{
    view.setProject(project(1, "Alpha"));
    view.setFilter(QString(), true, true, true);
    view.expandAll();
    // Each level loads from the service when it is opened.
    QTRY_VERIFY(child(*view.model(), view.rootIndex(), "Reel").isValid());
    // The index is looked up only after the wait above has seen the row; before the listing has
    // arrived there is no "Reel" to find.
    const QModelIndex reel = child(*view.model(), view.rootIndex(), "Reel");
    view.expand(reel);
    QTRY_VERIFY(child(*view.model(), reel, "Cuts").isValid());
    const QModelIndex cuts = child(*view.model(), reel, "Cuts");
    view.expand(cuts);
    // Waits for the complete pair and fixes its order at the same time: the sequence "Edit" is
    // shown before the clip entry "Mark".
    QTRY_COMPARE(ProjectFixtures::names(*view.model(), cuts), (QStringList{ "Edit", "Mark" }));
}

void TestProjectViewActions::select(ProjectView &view, const QStringList &path)
{
    // This drops the selection but leaves the current index where it was. With an empty path, the
    // view therefore has no selected row but may still have a current one.
    view.selectionModel()->clearSelection();
    for (const QString &name : path) {
        QModelIndex index = view.rootIndex();
        for (const QString &part : name.split('/'))
            index = child(*view.model(), index, part);
        QVERIFY2(index.isValid(), qPrintable(name));
        view.selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current index without touching the selection built up so far. The
        // last name in path ends up as the current item, which matters to the actions that work on
        // one item.
        view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
}

// A folder with a sub-folder holding a sequence of two clips and a clip mark:
// the sequence's clips first, with the entries' names, then the mark's clip unnamed.
void TestProjectViewActions::restoreJobListsClipsDepthFirst()
{
    ProjectView view;
    showReel(view);
    QSignalSpy jobs(&view, &ProjectView::createRestoreJob);
    // This call leaves "Mark" current. The next one selects the same two rows in reverse, so
    // "Reel", now last, becomes current and the job has to bear its name.
    select(view, { "Reel", "Reel/Cuts/Mark" });
    select(view, { "Reel/Cuts/Mark", "Reel" }); // the current item is the one that counts
    priv(view)->onCreateRestoreJobFromCurrentItem();
    QCOMPARE(jobs.count(), 1);
    QCOMPARE(jobs.first().at(0).toString(), QStringLiteral("Reel"));
    // "Reel" holds no clips directly; they are found two levels down. The sequence gives its
    // entries in order, 0 to 24 and 50 to 74, and the mark follows with 100 to 149 and an empty
    // name.
    const QList<Restored> expected{ { 1, clipTime(0), clipTime(24), "first" },
                                    { 2, clipTime(50), clipTime(74), "second" },
                                    { 3, clipTime(100), clipTime(149), QString() } };
    QCOMPARE(restored(jobs.first().at(1).value<Zuv::ZuvRestoreEntryList>()), expected);

    // Nothing selected: the only project, named after itself.
    view.selectionModel()->clearSelection();
    // The current index is still "Reel" here, because clearing the selection does not move it. The
    // job named "Alpha" shows that the selection decides whether the project is meant.
    priv(view)->onCreateRestoreJobFromCurrentItem();
    QCOMPARE(jobs.count(), 2);
    QCOMPARE(jobs.last().at(0).toString(), QStringLiteral("Alpha"));
    QCOMPARE(restored(jobs.last().at(1).value<Zuv::ZuvRestoreEntryList>()), expected);
}

void TestProjectViewActions::restoreJobWithoutClipsEmitsNothing()
{
    // The tree is built by hand and given straight to the static restoreEntries(), so no view or
    // service takes part. An empty sub-folder and an empty mark must both add nothing to the list.
    ClipMarkFolder tree;
    tree.name = QStringLiteral("empty");
    tree.folders.append(ClipMarkFolder{});
    tree.marks.append(ClipMarkInOut{}); // neither clip nor sequence
    QVERIFY(ProjectView::ProjectViewPrivate::restoreEntries(tree).isEmpty());
}

void TestProjectViewActions::downloadTakesTheClipsUnderTheSelection()
{
    ProjectView view;
    showReel(view);
    QList<int> asked;
    int runs = 0;
    // Stands in for the real download and records what it is given. Runs are counted apart from
    // clips, so one call per selected row would fail even if the ids were right.
    priv(view)->downloadProxies = [&](const QList<AssetEntry> &entries) {
        ++runs;
        for (const AssetEntry &entry : entries)
            asked << entry.clip()->id();
    };
    select(view, { "Reel/Cuts/Edit", "Reel/Cuts/Mark" });
    priv(view)->onDownloadProxy();
    QCOMPARE(runs, 1);
    // "Edit" is replaced by the clips of its two entries, 1 and 2, and "Mark" adds clip 3, in the
    // order of the selection.
    QCOMPARE(asked, (QList<int>{ 1, 2, 3 }));
}

// The clip goes with the log entries of its capture; other kinds give nothing to
// the clip lists. Without a registered export nothing runs and nothing breaks.
void TestProjectViewActions::exportHandsOverTheClipWithItsLogEntries()
{
    ProjectView view;
    showReel(view);
    // Index 2 is clip 3, the clip behind "Mark". Its capture id is the key under which the log
    // entries are asked for.
    const int capture = m_clips.at(2)->clipData().capture().captureID();
    // Only a request that names this capture gets the "goal" entry; others get an empty list. The
    // entry in the export thus shows that the right capture was asked for.
    m_fixture.server.addRoute("GET", "/log_entries", [capture](const TestSupport::HttpStandInRequest &r) {
        if (!r.target.contains("capture_id=" + QByteArray::number(capture)))
            return HttpStandIn::qvariant(QVariantList());
        return HttpStandIn::qvariant(QVariantList{ QVariantMap{ { "log_entry_id", 77 }, { "name", "goal" } } });
    });
    QList<ProjectHandOvers::ExportRecords> exports;
    ProjectHandOvers::setMetadataExport([&](const ProjectHandOvers::ExportRecords &r) { exports << r; });
    select(view, { "Reel/Cuts/Mark" });
    priv(view)->onExport();
    // The log entries have to come from the service first, so the export is called some time after
    // onExport() has returned.
    QTRY_COMPARE(exports.size(), 1);
    QCOMPARE(exports.first().clips.size(), 1);
    QCOMPARE(exports.first().clips.first().clipID(), 3);
    QVERIFY(exports.first().images.isEmpty() && exports.first().files.isEmpty());
    QCOMPARE(exports.first().clipLogEntries.size(), 1);
    QCOMPARE(exports.first().clipLogEntries.first().size(), 1);
    QCOMPARE(exports.first().clipLogEntries.first().first().name(), QStringLiteral("goal"));

    select(view, { "Reel/Cuts/Edit" });
    priv(view)->onExport();
    // Checked without waiting: for a sequence the export must already have been called when
    // onExport() returns, even though its clip, image and file lists are empty.
    QCOMPARE(exports.size(), 2);
    QVERIFY(exports.last().clips.isEmpty() && exports.last().images.isEmpty() && exports.last().files.isEmpty());

    ProjectHandOvers::setMetadataExport({});
    // The log has to exist before the call to catch its message. "Edit" is still selected, so what
    // differs from the call before is that no export is registered.
    TestSupport::MessageLog log;
    priv(view)->onExport();
    QVERIFY(log.texts().join('\n').contains("no metadata export"));
}

void TestProjectViewActions::heldServiceLeavesTheWindowFree_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("status");
    // The test takes a status below 400 as success: the 200 and 201 rows expect a result and no
    // warning, the 403 and 500 rows exactly one warning.
    const struct
    {
        const char *tag;
        const char *action;
        int status;
    } cases[] = {
        { "export", "export", 200 },
        { "export refused", "export", 403 },
        { "export failed", "export", 500 },
        { "AAF", "aaf", 201 },
        { "AAF refused", "aaf", 403 },
        { "multicam AAF", "multicam", 201 },
        { "multicam AAF failed", "multicam", 500 },
    };
    for (const auto &c : cases)
        QTest::newRow(c.tag) << QString(c.action) << c.status;
}

// The metadata export of a clip and the AAF of a sequence asked for while the
// service holds its answer three times the limit: the window goes on answering;
// the export opens with the clip's log entries once they are in, the AAF is made
// once the service answers, and a call refused or failed is warned of, with
// nothing exported.
void TestProjectViewActions::heldServiceLeavesTheWindowFree()
{
    QFETCH(QString, action);
    QFETCH(int, status);
    const bool exporting = action == "export";
    const bool ok = status < 400;
    ProjectView view;
    showReel(view);
    ProjectFixtures::HeldService service;
    // Both kinds of AAF are posted to the same path; they differ by the "multicam" value in the
    // request body, which is checked at the end.
    const QByteArray path = exporting ? QByteArray("/log_entries") : QByteArray("/sequences/900/aaf");
    const QVariant answer = exporting ? QVariant(QVariantList{ QVariantMap{ { "log_entry_id", 77 }, { "name", "goal" } } })
                                      : QVariant(QVariantMap());
    // The log entries come in the stream form the client asks for.
    service.route(m_fixture.server, exporting ? "GET" : "POST", path,
                  exporting ? HttpStandIn::qvariant(answer, status) : HttpStandIn::json(answer, status));
    // Forgets the requests made while the tree was loading, so that the search for the AAF request
    // at the end sees only what came after this point.
    m_fixture.server.clearRequests();
    QList<ProjectHandOvers::ExportRecords> exports;
    ProjectHandOvers::setMetadataExport([&](const ProjectHandOvers::ExportRecords &r) { exports << r; });
    select(view, { exporting ? "Reel/Cuts/Mark" : "Reel/Cuts/Edit" });
    const TestSupport::CountedPauses pauses;
    TestSupport::MessageLog log;

    // Starts before the action and lives to the end of the test, so its longest gap covers the
    // call itself, the time the service holds and the delivery of the answer.
    const TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    if (exporting)
        priv(view)->onExport();
    else if (action == "aaf")
        priv(view)->onGenerateSequenceAAF();
    else
        priv(view)->onGenerateMulticamSequenceAAF();
    // The slot must return quickly although the service has not answered; a slot that waited for
    // the answer would exceed the limit here.
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    // Waits until the request has reached the service and is held there. Without this the ticks
    // counted next could fall before the request was sent and would prove nothing.
    QTRY_COMPARE_WITH_TIMEOUT(service.held->load(), 1, 10000);
    const int ticks = gap.ticks();
    // More than 20 further ticks while the answer is still held show that the event loop keeps
    // turning. The gate is opened only after that.
    QTRY_VERIFY(gap.ticks() > ticks + 20);
    QVERIFY(exports.isEmpty());
    service.gate->release();
    // The answer is in once no worker is left and its hand-over was delivered.
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 10000);
    // A worker's result reaches the window as a posted event, so an idle thread pool is not
    // enough; the events are delivered before the final state is read.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
    QCOMPARE(pauses.onGui.load(), 0);

    if (exporting) {
        if (ok)
            QTRY_COMPARE_WITH_TIMEOUT(exports.size(), 1, 10000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(view.findChild<QMessageBox *>(), 10000);
        // Once the expected outcome has arrived, the opposite one is ruled out too: success leaves
        // no message box and no warning, failure leaves no export.
        QCOMPARE(exports.size(), ok ? 1 : 0);
        auto *box = view.findChild<QMessageBox *>();
        QCOMPARE(box != nullptr, !ok);
        QCOMPARE(log.warnings().filter("nothing was exported").size(), ok ? 0 : 1);
        if (ok) {
            QCOMPARE(exports.first().clips.size(), 1);
            QCOMPARE(exports.first().clips.first().clipID(), 3);
            QCOMPARE(exports.first().clipLogEntries.size(), 1);
            QCOMPARE(exports.first().clipLogEntries.first().size(), 1);
            QCOMPARE(exports.first().clipLogEntries.first().first().name(), QStringLiteral("goal"));
        } else {
            QVERIFY(box->text().contains("nothing was exported"));
            box->close();
        }
        return;
    }
    QVERIFY(exports.isEmpty());
    if (!ok)
        QTRY_COMPARE_WITH_TIMEOUT(log.warnings().filter("did not make the").size(), 1, 10000);
    // The wait above applies to failures only. This line checks both cases: one warning for a
    // failed call, none for a successful one.
    QCOMPARE(log.warnings().filter("did not make the").size(), ok ? 0 : 1);
    QList<bool> multicam;
    for (const TestSupport::HttpStandInRequest &r : m_fixture.server.requests()) {
        // Picks the AAF requests out of the recorded ones. A body without "multicam" reads as
        // false, as for a plain AAF.
        if (r.method == "POST" && r.target == path)
            multicam << QJsonDocument::fromJson(r.body).toVariant().toMap().value("multicam").toBool();
    }
    // The list must hold something before first() is called on it.
    QVERIFY(!multicam.isEmpty());
    QCOMPARE(multicam.first(), action == "multicam");
}

void TestProjectViewActions::automationRunsOnTheSelection()
{
    ProjectView view;
    showReel(view);
    QStringList triggered;
    QList<int> clipIds;
    // The trigger lambda below holds this by reference, so setting it to false later makes the
    // same menu entries fail without building the menu again.
    bool answer = true;
    priv(view)->automationTemplates = [](const QList<AutomationItem> &items) {
        // Templates are offered for exactly one item with clip 3, which is what selecting "Mark"
        // must yield. A wrong item or a second one would leave the menu without its sub-menu.
        return items.size() == 1 && items.first().clipId == 3 ? QStringList{ "Transcode", "Archive" } : QStringList();
    };
    priv(view)->triggerAutomation = [&](const QString &name, const QList<AutomationItem> &items) {
        triggered << name;
        for (const AutomationItem &item : items)
            clipIds << item.clipId;
        return answer;
    };
    select(view, { "Reel/Cuts/Mark" });
    QMenu menu;
    QVERIFY(priv(view)->buildContextMenu(&menu));
    QAction *sub = menu.actions().last();
    QCOMPARE(sub->text(), QStringLiteral("Automation..."));
    QVERIFY(sub->menu());
    QCOMPARE(menuTexts(*sub->menu()), (QStringList{ "Transcode", "Archive" }));
    // Entry 1 is "Archive". Triggering the second entry shows that the name of the chosen template
    // is passed on, not simply the first one.
    sub->menu()->actions().at(1)->trigger();
    QCOMPARE(triggered, QStringList{ "Archive" });
    QCOMPARE(clipIds, QList<int>{ 3 });

    answer = false;
    TestSupport::MessageLog log;
    sub->menu()->actions().at(0)->trigger();
    QVERIFY(log.texts().contains("failed to trigger template"));

    // A sequence has no template offered: no sub-menu.
    select(view, { "Reel/Cuts/Edit" });
    QMenu other;
    priv(view)->buildContextMenu(&other);
    QVERIFY(!menuTexts(other).contains("Automation..."));
}

void TestProjectViewActions::exploreAndOpen()
{
    ProjectView view;
    showReel(view);
    QList<int> explored, opened;
    // The comma operator appends the id and then returns true, so each replacement records its
    // clip and reports success.
    priv(view)->showInExplorer = [&](const AssetEntry &e) { return explored << e.clip()->id(), true; };
    priv(view)->openWithDefaultApplication = [&](const AssetEntry &e) { return opened << e.clip()->id(), true; };
    select(view, { "Reel/Cuts/Mark" });
    priv(view)->onExploreToClip();
    priv(view)->onOpenClip();
    QCOMPARE(explored, QList<int>{ 3 });
    QCOMPARE(opened, QList<int>{ 3 });
}

void TestProjectViewActions::menusFollowRights_data()
{
    QTest::addColumn<QStringList>("selected");
    // A bit mask of the rights the test grants: 0 grants none, and restore | download grants both.
    // An empty selection stands for the project itself.
    QTest::addColumn<int>("features");
    QTest::addColumn<QStringList>("actions");
    const int restore = Kelm::ZuvFileRestoreFeature;
    const int download = Kelm::DownloadFeature;
    QTest::newRow("the project, restore") << QStringList() << restore
                                          << QStringList{ "Create sequence", "Create folder",
                                                          "Create Zuv Restore Job from 'Alpha'" };
    QTest::newRow("a folder, restore") << QStringList{ "Reel" } << restore
                                       << QStringList{ "Create folder", "Create sequence",
                                                       "Create Zuv Restore Job from 'Reel'" };
    QTest::newRow("a clip, no rights") << QStringList{ "Reel/Cuts/Mark" } << 0
                                       << QStringList{ "Delete 'Mark'", "Metadata Export..." };
    QTest::newRow("a clip, all rights") << QStringList{ "Reel/Cuts/Mark" } << (restore | download)
                                        << QStringList{ "Delete 'Mark'", "Create Zuv Restore Job from 'Mark'",
                                                        "Metadata Export...", "Download Proxies..." };
    // The count is what a delete removes: the sequence is locked by nobody, so
    // it stays; a folder that keeps a row stays.
    QTest::newRow("two rows, download") << QStringList{ "Reel/Cuts/Mark", "Reel/Cuts/Edit" } << download
                                        << QStringList{ "Delete 1 Item(s)", "Download Proxies..." };
    // "Cuts" also holds "Edit", which is not selected, so the folder stays and the count covers
    // "Mark" alone.
    QTest::newRow("a folder that keeps a row") << QStringList{ "Reel/Cuts", "Reel/Cuts/Mark" } << 0
                                               << QStringList{ "Delete 1 Item(s)" };
    // "Reel" keeps "Cuts" and the sequence stays, so there is no delete entry. The download right
    // is granted, yet this pair is expected to get no entry from it either.
    QTest::newRow("nothing deletable") << QStringList{ "Reel", "Reel/Cuts/Edit" } << download << QStringList();
}

void TestProjectViewActions::menusFollowRights()
{
    QFETCH(QStringList, selected);
    QFETCH(int, features);
    QFETCH(QStringList, actions);
    ProjectView view;
    showReel(view);
    // Grants a request only if each asked bit is set: with restore alone, asking for restore and
    // download together is refused.
    priv(view)->hasFeatures = [features](Kelm::Features asked) { return (int(asked) & features) == int(asked); };
    // Without templates there is no "Automation..." entry, so the expected lists depend on the
    // rights and the selection only.
    priv(view)->automationTemplates = [](const QList<AutomationItem> &) { return QStringList(); };
    select(view, selected);
    QMenu menu;
    priv(view)->buildContextMenu(&menu);
    QCOMPARE(menuTexts(menu), actions);
}

void TestProjectViewActions::draggedRowsCarryInterchangeFiles_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("files");
    // The number of clip ranges the drag must carry: "Mark" brings one, a sequence none, so both
    // rows together give 1.
    QTest::addColumn<int>("ranges");
    QTest::newRow("clip entry: its range") << QStringList{ "Reel/Cuts/Mark" } << QStringList{ "sub-3" } << 1;
    QTest::newRow("sequence") << QStringList{ "Reel/Cuts/Edit" } << QStringList{ "sequence-900" } << 0;
    QTest::newRow("both, in the order dragged")
        << QStringList{ "Reel/Cuts/Edit", "Reel/Cuts/Mark" } << QStringList{ "sequence-900", "sub-3" } << 1;
}

// Rows dragged out of the tree give an editing system the interchange files of
// their media, beside the serials and ranges the tree's own drops read.
void TestProjectViewActions::draggedRowsCarryInterchangeFiles()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, files);
    QFETCH(int, ranges);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    MediaDragExport::setInstance(std::make_unique<NamingExport>(folder.path()));
    // Takes the export out again on each way out of the test, also when a check returns early.
    // Being declared before the view and the drag data, it runs after those are gone and before
    // the folder is deleted.
    const auto noExport = qScopeGuard([] { MediaDragExport::setInstance(nullptr); });
    ProjectView view;
    showReel(view);
    QModelIndexList indexes;
    for (const QString &row : rows) {
        QModelIndex index = view.rootIndex();
        for (const QString &part : row.split('/'))
            index = child(*view.model(), index, part);
        QVERIFY2(index.isValid(), qPrintable(row));
        indexes << index;
    }
    // The caller owns the returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(view.model()->mimeData(indexes));
    QVERIFY(data);
    auto *promised = qobject_cast<PromisedDragFiles *>(data.get());
    QVERIFY2(promised, "the drag promises no interchange files");
    // The interchange files may still be in the making when the drag data is handed out, so the
    // URLs are read only after this wait.
    QVERIFY(promised->waitForFiles(10000));
    QStringList names;
    for (const QUrl &url : data->urls())
        names << QFileInfo(url.toLocalFile()).fileName();
    QCOMPARE(names, files);
    // The data begins with a 32-bit count, one per dragged row; the test reads this head and
    // leaves the rest.
    QDataStream serials(data->data(QStringLiteral("application/internal/item.id")));
    qint32 count = 0;
    serials >> count;
    QCOMPARE(count, rows.size());
    // Begins with a count as well, here of ranges. For a sequence alone it is 0, which is also
    // what an absent format would read as.
    QDataStream entries(data->data(QStringLiteral("application/sequence.entry.list")));
    qint32 rangeCount = 0;
    entries >> rangeCount;
    QCOMPARE(rangeCount, ranges);
}

// Runs the tests under a QApplication, which the views and menus need. The moc file is included
// after it because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TestProjectViewActions)
#include "tst_projectviewactions.moc"
