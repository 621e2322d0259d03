// The restore-job editor and page against the archive played by the QRPC
// stand-in and media spaces from the HTTP stand-in: restore targets, the
// location rules of each structure type, the page's job list and removals.

#include "archive/archiveserver.h"
#include "archive/restorelocation.h"
#include "archive/storageserver.h"
#include "archive/zuvitem.h"
#include "archive/zuvjobbrowser.h"
#include "archive/zuvjobmodel.h"
#include "archive/zuvjobmodelitemdelegate.h"
#include "archive/zuvjobview.h"
#include "archive/zuvlog.h"
#include "archive/zuvpage.h"
#include "assets/assetsystemholder.h"
#include "assets/clip.h"
#include "clients/json/adminjsonclient.h"
#include "clients/json/standinclients.h"
#include "data/userdata.h"
#include "support/qrpcstandin.h"
#include "util/settings.h"
#include "zuvfixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using TestSupport::HttpStandIn;
using TestSupport::QrpcStandIn;
using ZuvTest::body;
using ZuvTest::pal;

namespace {

// One media space as the route delivers it. The id is padded to two digits for the uuid, so 4 ends
// it in 04. The structure type decides which location rules the editor applies.
QVariantMap space(int id, const QString &name, const QString &kind, const QString &structure,
                  const QVariantMap &credentials, bool readonly = false)
{
    return {{"mediaspace_id", id},
            {"project_type", structure},
            {"uuid", QStringLiteral("1f0e0d0c-0b0a-4900-8000-0000000000%1").arg(id, 2, 10, QLatin1Char('0'))},
            {"name", name},
            {"mount_type", kind},
            {"readonly", readonly},
            {"browse", true},
            {"credentials", credentials}};
}

// The fixture's record as a clip object, which is what jobs and pages take.
Kelm::ClipPtr clipOf200Frames(int id)
{
    return Kelm::Clip::fromData(ZuvTest::clipOf200Frames(id));
}

// A job as the server stores it. Any items asked for are all marked failed, whatever state the job
// is given, with file ids from 800 upwards.
Zuv::RestoreJob record(int id, const QString &name, const QString &target, const QString &location, int state,
                       int items = 0)
{
    Zuv::RestoreJob job;
    job.id = id;
    job.name = name;
    job.target = target;
    job.targetLocation = location;
    job.state = state;
    for (int i = 0; i < items; ++i) {
        Zuv::RestoreItem item;
        item.id = QUuid::createUuid();
        item.fileId = 800 + i;
        item.state = JobFailed;
        job.items << item;
    }
    return job;
}

//! Answers the next message box with the button whose text is given.
void answerNextBox(const QString &buttonText, QString *seen)
{
    // Must be called before the click that opens the box: the box runs its own event loop and the
    // click does not return until it is closed. While no box is up, the function arms itself again
    // every 10 ms.
    QTimer::singleShot(10, [buttonText, seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            answerNextBox(buttonText, seen);
            return;
        }
        *seen = box->text();
        // The ampersand marking a button's shortcut is removed before comparing, so "&Cancel"
        // matches "Cancel".
        for (QAbstractButton *b : box->buttons()) {
            if (b->text().remove(QLatin1Char('&')) == buttonText)
                b->click();
        }
    });
}

// The value stays in force for the tests that follow, so whoever changes a setting puts it back.
void setSetting(const char *key, const QVariant &value)
{
    Settings::instance()->setValue(Settings::Key(key), value, Settings::SessionStore);
}

} // namespace

class TestZuvPage : public QObject
{
    Q_OBJECT

private:
    QrpcStandIn m_rpc;
    HttpStandIn m_http;
    std::unique_ptr<Kelm::AssetSystemHolder> m_assets;
    std::unique_ptr<Zuv::Server> m_server;
    std::unique_ptr<Storage::Server> m_spaces;
    // The answer to operation 10, read when the request comes in, not when the handler is
    // installed.
    QList<Zuv::RestoreJob> m_jobs;
    // The answer to operation 14, whether restores are switched on.
    bool m_enabled = true;
    // Goes up with each creation, so jobs made in one page have different ids.
    int m_nextId = 50;

    // The name is the widget's object name. findChild gives null when nothing fits, and the tests
    // use the result unchecked, so renaming a widget means changing the name here too.
    template <typename T>
    static T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase()
    {
        // currentJobChanged is recorded by a spy, which keeps the job as a QVariant.
        qRegisterMetaType<Zuv::ZuvJobPtr>();
        Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
        m_assets = std::make_unique<Kelm::AssetSystemHolder>(3600 * 1000);
        QVERIFY(m_http.start());
        // Two usable targets with different structure types, and two that must not be offered: one
        // read-only, one of another mount type.
        const QVariantList spaces{
            space(1, "Media", "quillmere", "avidmxf", {{"smb_share", "media"}}),
            space(2, "Projects", "quillmere", "unmanaged", {{"smb_share", "proj"}}),
            space(3, "Locked", "quillmere", "avidmxf", {{"smb_share", "ro"}}, true),
            space(4, "Office", "smb", "avidmxf", {{"smb_share", "office"}, {"smb_host", "10.0.0.9"}})};
        m_http.addRoute("GET", "/mediaspaces",
                        [spaces](const TestSupport::HttpStandInRequest &) { return HttpStandIn::qvariant(spaces); });
        const quint16 port = m_http.port();
        m_spaces = std::make_unique<Storage::Server>([port] {
            return std::make_unique<TestSupport::AtStandIn<Admin::JSONClient>>(port, 0, QStringLiteral("ann"),
                                                                               QStringLiteral("pw"));
        });
        QSignalSpy fetched(m_spaces.get(), &Storage::Server::mediaSpacesChanged);
        // Fetched once in advance, because the editors built in the tests expect their list of
        // targets to be there from the start.
        m_spaces->mediaSpaces();
        QVERIFY(fetched.wait(10000));

        m_rpc.setHandler([this](const QrpcStandIn::Request &request) {
            QrpcStandIn::Answer answer;
            QByteArray reply;
            switch (request.operation()) {
            case 1:
            case 3:
                reply = body([](QDataStream &s) { s << Version(3, 0, 1, 0); });
                break;
            case 2:
                reply = body([](QDataStream &s) { s << QStringLiteral("b"); });
                break;
            case 5:
                // The number is handed out while answering, so a job gets its id in the order in
                // which the creations arrive.
                reply = body([this](QDataStream &s) { s << qint32(m_nextId++); });
                break;
            case 6:
            case 7:
            case 9:
                reply = body([](QDataStream &s) { s << true; });
                break;
            case 10:
                reply = body([this](QDataStream &s) { s << m_jobs; });
                break;
            case 14:
                reply = body([this](QDataStream &s) { s << m_enabled; });
                break;
            // Other operations get a reply without a body, so that their callers are not kept
            // waiting.
            default:
                break;
            }
            answer.bytes = QrpcStandIn::reply(request.id, reply);
            return answer;
        });
        m_server = std::make_unique<Zuv::Server>(QHostAddress(m_rpc.host()), m_rpc.port());
        QSignalSpy connected(m_server.get(), &ManagedServer::connectionChanged);
        m_server->connectToServer();
        QVERIFY(m_server->isConnected() || connected.wait(10000));
        // Being connected is not enough: the server object is ready somewhat later, and the pages
        // need it ready.
        QTRY_VERIFY(m_server->isReady());
    }

    void cleanupTestCase()
    {
        m_server->shutdown();
        m_server.reset();
        m_spaces.reset();
        m_assets.reset();
        // The handler reads the jobs, which go before the servers do.
        m_rpc.stop();
        m_http.stop();
    }

    // For each type number: what is typed, what the field shows, and what the job stores. The
    // stored path has a part in front that the user does not see, such as ann_media/ or Content/.
    void locations_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("full");
        QTest::newRow("prefix with a backslash, no final slash")
            << 1 << QStringLiteral("Avid MediaFiles\\MXF") << QStringLiteral("Avid MediaFiles/MXF/")
            << QStringLiteral("ann_media/Avid MediaFiles/MXF/1");
        // The leading slash is dropped and the double one folded: /news//today becomes news/today,
        // stored under Content/.
        QTest::newRow("unmanaged, leading and double slash")
            << 3 << QStringLiteral("/news//today") << QStringLiteral("news/today") << QStringLiteral("Content/news/today");
        // Text that does not begin with the fixed tree is put behind it as a whole, not merged
        // with it letter by letter.
        QTest::newRow("a name sharing no position with the prefix")
            << 4 << QStringLiteral("xyz") << QStringLiteral("Avid MediaFiles/MXF/xyz")
            << QStringLiteral("ann_media/Avid MediaFiles/MXF/xyz");
        // Nothing typed still gives the tree, and the stored path gains a folder made from the
        // workstation name, EDIT1.1.
        QTest::newRow("workstation tree, empty") << 5 << QString() << QStringLiteral("Avid MediaFiles/MXF/")
                                                 << QStringLiteral("Content/Avid MediaFiles/MXF/EDIT1.1/");
    }

    void locations()
    {
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, full);
        // Target, user and workstation are fixed here; they come back in the expected paths as
        // ann_media and EDIT1.1.
        const Zuv::RestoreLocation rules(type, QStringLiteral("media"), QStringLiteral("ann"), QStringLiteral("EDIT1"));
        QCOMPARE(rules.validate(typed), shown);
        // The order matters: complete() works on what the user typed, and the hidden part is put
        // in front afterwards.
        const QString stored = rules.addPrefix(rules.complete(typed));
        QCOMPARE(stored, full);
        // Taking the hidden part off and putting it back must give the same path, or opening and
        // saving a job would change its location.
        QCOMPARE(rules.addPrefix(rules.stripPrefix(stored)), stored);
        // A bare media tree is completed to the default location.
        if (rules.offersDefault() && shown == QLatin1String("Avid MediaFiles/MXF/"))
            QCOMPARE(stored, rules.defaultLocation());
        // A path that does not begin with the hidden part cannot be shown in the field and yields
        // an empty text.
        QCOMPARE(rules.stripPrefix(QStringLiteral("elsewhere/x")), QString());
    }

    // Targets are the writable shared-storage spaces; a job opens on its stored choice.
    void editorShowsTheJob()
    {
        Zuv::ZuvItem item(nullptr, {}, m_spaces.get());
        auto *targets = child<QComboBox>(&item, "restore_target");
        QCOMPARE(targets->count(), 2);
        QCOMPARE(targets->itemText(0), QStringLiteral("Media"));
        QCOMPARE(targets->itemText(1), QStringLiteral("Projects"));

        // A job without a server id shows only its name.
        Zuv::ZuvJobPtr fresh(new Zuv::ZuvJob(m_server.get()));
        fresh->setName(QStringLiteral("fresh"), false);
        fresh->setRestoreTarget(QStringLiteral("Projects"), false);
        item.setJob(fresh);
        QCOMPARE(child<QLineEdit>(&item, "zuv_job_name")->text(), QStringLiteral("fresh"));
        // The job asks for Projects, at index 1, yet the list stays on its first entry: the target
        // is not taken over while the job has no id.
        QCOMPARE(targets->currentIndex(), 0);

        Zuv::ZuvJobPtr job(new Zuv::ZuvJob(m_server.get()));
        // setJobConfig gives the job its id 7 directly, without a request. The location is the
        // default one for this target, so the editor shows its fixed choice and locks the text
        // field.
        job->setJobConfig(record(7, QStringLiteral("news"), QStringLiteral("Media"),
                                 QStringLiteral("ann_media/Avid MediaFiles/MXF/1"), JobConfiguring));
        item.setJob(job);
        auto *choice = child<QComboBox>(&item, "restore_location_combo");
        QCOMPARE(choice->currentText(), QStringLiteral("ann's MXF Directory"));
        QVERIFY(child<QLineEdit>(&item, "restore_location_text")->isReadOnly());

        // Another location opens on "Other" and is kept.
        job->setRestoreLocation(QStringLiteral("ann_media/Avid MediaFiles/MXF/mine"), false);
        // The same job is set again so that the editor reads the location just changed behind its
        // back.
        item.setJob(job);
        QCOMPARE(choice->currentText(), QStringLiteral("Other"));
        // The field shows the location without ann_media/, while the job keeps the full path:
        // showing a job must not alter it.
        QCOMPARE(child<QLineEdit>(&item, "restore_location_text")->text(), QStringLiteral("Avid MediaFiles/MXF/mine"));
        QCOMPARE(job->restoreLocation(), QStringLiteral("ann_media/Avid MediaFiles/MXF/mine"));

        // A target that is gone: the first one is written into the job.
        Zuv::ZuvJobPtr orphan(new Zuv::ZuvJob(m_server.get()));
        orphan->setJobConfig(record(8, QStringLiteral("old"), QStringLiteral("Gone"), QString(), JobConfiguring));
        item.setJob(orphan);
        // With no location stored either, the job gets the first target together with that
        // target's default location.
        QCOMPARE(orphan->restoreTarget(), QStringLiteral("Media"));
        QCOMPARE(orphan->restoreLocation(), QStringLiteral("ann_media/Avid MediaFiles/MXF/1"));
    }

    // A typed location that climbs out of the target leaves the job without one.
    void editorRefusesLocationsOutsideTheTarget()
    {
        Zuv::ZuvItem item(nullptr, {}, m_spaces.get());
        Zuv::ZuvJobPtr job(new Zuv::ZuvJob(m_server.get()));
        // Projects has the unmanaged structure: Content/ is the hidden part, so the field shows
        // just a.
        job->setJobConfig(record(9, QStringLiteral("p"), QStringLiteral("Projects"), QStringLiteral("Content/a"),
                                 JobConfiguring));
        item.setJob(job);
        QCOMPARE(child<QComboBox>(&item, "restore_location_combo")->currentText(), QStringLiteral("Other"));
        auto *field = child<QLineEdit>(&item, "restore_location_text");
        QCOMPARE(field->text(), QStringLiteral("a"));
        field->selectAll();
        // Typed key by key over the selected text, so the rules are applied at each key: the first
        // slash vanishes at once and the second of the double slash is not kept.
        QTest::keyClicks(field, QStringLiteral("/x//y"));
        QCOMPARE(field->text(), QStringLiteral("x/y"));
        QCOMPARE(job->restoreLocation(), QStringLiteral("Content/x/y"));
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("../../etc"));
        // The earlier Content/x/y must not survive either; otherwise the restore would go to a
        // place the field no longer shows.
        QCOMPARE(job->restoreLocation(), QString());
    }

    void editorProgressTooltip()
    {
        Zuv::ZuvItem item(nullptr, {}, m_spaces.get());
        Zuv::ZuvJobPtr job(new Zuv::ZuvJob(m_server.get()));
        // Both items are failed, which gives "0 of 2" and "2 failed" in the tooltip.
        Zuv::RestoreJob failed = record(10, QStringLiteral("f"), QStringLiteral("Media"), QString(), JobFailed, 2);
        // The tooltip is rich text, so markup in a server message has to be escaped to appear
        // literally.
        failed.messages = QStringList{QStringLiteral("tape <b>missing</b>")};
        job->setJobConfig(failed);
        item.setJob(job);
        auto *bar = child<QProgressBar>(&item, "progressBar");
        QCOMPARE(bar->format(), QStringLiteral("Failed"));
        QCOMPARE(bar->toolTip(), QStringLiteral("<qt>Restored 0 of 2.2 failed.  Error: tape &lt;b&gt;missing&lt;/b&gt;</qt>"));
        // A failed job may be started again.
        QVERIFY(child<QPushButton>(&item, "start_button")->isEnabled());
    }

    // Start refuses a job without a target, after sending it.
    void startWithoutTarget()
    {
        Zuv::ZuvItem item(nullptr, {}, m_spaces.get());
        Zuv::ZuvJobPtr job(new Zuv::ZuvJob(m_server.get()));
        // Shown while it has no id, so the editor does not write a target of its own choice into
        // it; compare the fresh job in editorShowsTheJob.
        item.setJob(job);
        bool created = false;
        job->create([&created](bool ok) { created = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(created, 30000);
        job->addEntry(clipOf200Frames(901), Media::Timecode(), Media::Timecode());
        QString seen;
        // Arranged before the click, which returns once the box has been answered; by then seen
        // holds the text.
        answerNextBox(QStringLiteral("OK"), &seen);
        const int before = m_rpc.requests().size();
        child<QPushButton>(&item, "start_button")->click();
        QCOMPARE(seen, QStringLiteral("No restore target has been chosen."));
        // Fetches the list anew on each call, as the waiting check below repeats it until the
        // update has arrived.
        const auto sent = [&](int operation) {
            const QList<QrpcStandIn::Request> after = m_rpc.requests().mid(before);
            return std::any_of(after.cbegin(), after.cend(),
                               [operation](const QrpcStandIn::Request &r) { return r.operation() == operation; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(sent(6), 30000);
        const QList<QrpcStandIn::Request> after = m_rpc.requests().mid(before);
        // The update is sent, the start is not.
        QVERIFY(std::none_of(after.cbegin(), after.cend(), [](const QrpcStandIn::Request &r) { return r.operation() == 7; }));
    }

    void page()
    {
        m_jobs = {record(1, QStringLiteral("one"), QStringLiteral("Media"), QString(), JobConfiguring),
                  record(2, QStringLiteral("running"), QStringLiteral("Media"), QString(), JobInProgress)};
        Zuv::ZuvPage page(nullptr, m_server.get(), m_spaces.get());
        // Both stored jobs are there as soon as the constructor returns.
        QCOMPARE(page.jobs().size(), 2);
        QSignalSpy current(&page, &Zuv::ZuvPage::currentJobChanged);
        auto *add = child<QPushButton>(&page, "zuv_add");
        auto *remove = child<QPushButton>(&page, "zuv_remove");
        // The second click comes before the first creation is answered; both jobs must still
        // appear.
        add->click();
        add->click();
        QTRY_COMPARE_WITH_TIMEOUT(page.jobs().size(), 4, 30000);
        QCOMPARE(page.jobs().at(3)->name(), QStringLiteral("Restore Job 2"));
        // Removes the two new jobs, which are not running and so go without a question. One more
        // is added, making 2 + 1 = 3.
        remove->click();
        remove->click();
        add->click();
        QTRY_COMPARE_WITH_TIMEOUT(page.jobs().size(), 3, 30000);
        // The run's counter goes on over removed jobs.
        QCOMPARE(page.currentJob()->name(), QStringLiteral("Restore Job 3"));

        // The job in progress goes only when the user confirms.
        QCOMPARE(page.jobs().size(), 3);
        remove->click(); // the last: the one before becomes current
        QCOMPARE(page.currentJob()->name(), QStringLiteral("running"));
        QString seen;
        // Cancel keeps the job, so the same click is repeated below with the other button.
        answerNextBox(QStringLiteral("Cancel"), &seen);
        remove->click();
        QVERIFY(seen.startsWith(QStringLiteral("Restore Job 'running' is in progress.")));
        QCOMPARE(page.jobs().size(), 2);
        // After the confirmation the running job goes and the remaining one becomes current.
        answerNextBox(QStringLiteral("Remove Job"), &seen);
        remove->click();
        QCOMPARE(page.jobs().size(), 1);
        QCOMPARE(page.currentJob()->name(), QStringLiteral("one"));
        // Drops the signals so far, so that the count below belongs to the last removal alone.
        current.clear();
        remove->click();
        QVERIFY(page.jobs().isEmpty());
        QCOMPARE(current.size(), 1);
        // Removing the last job is announced once, with a null job, which tells listeners that
        // there is no current one.
        QVERIFY(!current.first().first().value<Zuv::ZuvJobPtr>());
    }

    // The editor's pictures and the archive style sheet that draws its frames.
    void editorPicturesAreShipped_data()
    {
        QTest::addColumn<QString>("path");
        // Covers the pictures for each button state as well; one missing for hover or disabled
        // would show up only when that state is reached.
        for (const char *path : {":/zuv/buttons/start", ":/zuv/buttons/start_on", ":/zuv/buttons/start_hover",
                                 ":/zuv/buttons/start_disabled", ":/zuv/zuv", ":/zuv/zuv_grey", ":/icons/cogs",
                                 ":/icons/cogs_on", ":/icons/cogs_hover", ":/frames/entry", ":/frames/entry-active",
                                 ":/frames/entry-active-panel"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }

    void editorPicturesAreShipped()
    {
        QFETCH(QString, path);
        Zuv::ZuvPage page(nullptr, m_server.get(), m_spaces.get());
        // QPixmap gives no error for a missing resource, just a null picture.
        QVERIFY(!QPixmap(path).isNull());
        // Every picture the style sheet names is one of them.
        const QString style = page.styleSheet();
        QVERIFY(style.contains(QStringLiteral("QFrame#header_frame[active=\"true\"]")));
        // Takes resource paths, those beginning with a colon: url(:/frames/entry) yields
        // :/frames/entry. A file added to the style sheet later is thus checked without a new row.
        const QRegularExpression url(QStringLiteral("url\\((:[^)]+)\\)"));
        for (auto it = url.globalMatch(style); it.hasNext();) {
            const QString named = it.next().captured(1);
            QVERIFY2(!QPixmap(named).isNull(), qPrintable(named));
        }
    }

    void restoreFromClips()
    {
        m_jobs.clear();
        Zuv::ZuvPage page(nullptr, m_server.get(), m_spaces.get());
        QSignalSpy activated(&page, &Zuv::ZuvPage::activate);
        // Without clips there is nothing to restore: the call reports false and makes no job.
        QVERIFY(!page.createRestoreJob(QString(), {}));
        const Kelm::ClipPtr clip = clipOf200Frames(902);
        const Media::Timecode a(10, 0, 1, 0, pal), b(10, 0, 2, 0, pal), c(10, 0, 3, 0, pal);
        // True means the job has been accepted; it is created on the server afterwards, and
        // activate() tells when the page shows it.
        QVERIFY(page.createRestoreJob(QString(), {{clip, a, b, QStringLiteral("first")}, {clip, b, c, QString()}}));
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, 30000);
        Zuv::ZuvJobPtr job = page.currentJob();
        // Without a title the name is made from the number of ranges, here 2, though both come
        // from one clip.
        QCOMPARE(job->name(), QStringLiteral("Restore of 2 clip(s)"));
        QCOMPARE(job->itemCount(), 2);
        QCOMPARE(job->entry(0).name(), QStringLiteral("first"));
        QCOMPARE(job->entry(1).startTime(), b);

        setSetting("zuv/prefer-restore-whole-clip", true);
        // With whole clips preferred, the two ranges of the same clip fall together into one entry
        // that runs from the clip's start to its end.
        QVERIFY(page.createRestoreJob(QStringLiteral("Final"), {{clip, a, b, QString()}, {clip, b, c, QString()}}));
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 2, 30000);
        // Put back before the comparisons, since a failing one ends the test at once.
        setSetting("zuv/prefer-restore-whole-clip", false);
        job = page.currentJob();
        QCOMPARE(job->name(), QStringLiteral("Restore 'Final'"));
        QCOMPARE(job->itemCount(), 1);
        QCOMPARE(job->entry(0).startTime(), clip->startTimecode());
        QCOMPARE(job->entry(0).endTime(), clip->endTimecode());
    }

    // Rows 0 and 1 are named a and b, row 2 has no name. Opening the parent clip is offered for a
    // single row, removing just while the job can be changed; with neither, no action is left.
    void jobBrowser_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("one named") << QList<int>{0} << false
                                   << QStringList{"Remove 'a' from Job", "Open Parent Clip of 'a'"};
        QTest::newRow("two named") << QList<int>{0, 1} << false << QStringList{"Remove 'a, b' from Job"};
        QTest::newRow("one unnamed") << QList<int>{2} << false << QStringList{"Remove entry", "Open Parent Clip"};
        // The text names b alone, but both selected entries are removed, as the counts in the test
        // show.
        QTest::newRow("unnamed and named") << QList<int>{1, 2} << false << QStringList{"Remove 'b' from Job"};
        QTest::newRow("read-only") << QList<int>{0} << true << QStringList{"Open Parent Clip of 'a'"};
        QTest::newRow("read-only, two") << QList<int>{0, 1} << true << QStringList{};
    }

    // The context menu by selection, removal through it, row heights by the picture column.
    void jobBrowser()
    {
        QFETCH(QList<int>, rows);
        QFETCH(bool, readOnly);
        QFETCH(QStringList, actions);
        Zuv::ZuvJobPtr job(new Zuv::ZuvJob(m_server.get()));
        // A job in progress is read-only; the state is set through the stored record, so no server
        // call is involved.
        if (readOnly)
            job->setJobConfig(record(12, QStringLiteral("r"), QStringLiteral("Media"), QString(), JobInProgress));
        const Kelm::ClipPtr clip = clipOf200Frames(903);
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")}) {
            const int id = job->addEntry(clip, Media::Timecode(), Media::Timecode());
            // An entry built from the id alone is enough to address the one in the job.
            job->setEntryName(Zuv::ZuvJobEntry(id), name);
        }
        job->addEntry(Kelm::FilePtr()); // an entry without a name of any kind
        ZuvJobBrowser browser;
        // Watches the model through the filling and the removal for row counts and signals that do
        // not fit together.
        QAbstractItemModelTester tester(browser.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        browser.setJob(job);
        ZuvJobView *view = browser.view();
        for (int row : rows)
            view->selectionModel()->select(browser.model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The menu has no parent, so the test owns it. It may be null when there is nothing to
        // offer, which counts as an empty list of actions.
        std::unique_ptr<QMenu> menu(view->createContextMenu(nullptr));
        QStringList texts;
        if (menu) {
            for (QAction *action : menu->actions())
                texts << action->text();
        }
        QCOMPARE(texts, actions);
        if (!readOnly) {
            // While the job can be changed, removing is the first action. The job and the model
            // must lose as many rows as were selected.
            menu->actions().first()->trigger();
            QCOMPARE(job->itemCount(), 3 - rows.size());
            QCOMPARE(browser.model()->rowCount(), 3 - rows.size());
        }

        QSignalSpy activated(&browser, &ZuvJobBrowser::zuvJobEntryActivated);
        // At most two of the three entries have been removed, so row 0 still exists.
        emit view->activated(browser.model()->index(0, 0));
        QCOMPARE(activated.size(), 1);
        browser.delegate()->setAspectRatio(Media::AspectRatio(16, 9, Media::AspectRatio::DisplayAspectRatio));
        view->horizontalHeader()->resizeSection(ZuvJobModel::PictureColumn, 216);
        // Changing the picture column's width sets the row height. The 112 lies below the 121.5
        // that 216 × 9 / 16 gives, so the full width does not count as picture.
        QCOMPARE(view->rowHeight(0), 112);
    }

    // A server with restores switched off leaves the list as it is, and is not
    // asked for its jobs at all.
    void disabledServer()
    {
        m_enabled = false;
        // A job is on offer, so the empty list below shows that it was not taken over.
        m_jobs = {record(1, QStringLiteral("one"), QStringLiteral("Media"), QString(), JobConfiguring)};
        const int before = m_rpc.requests().size();
        Zuv::ZuvPage page(nullptr, m_server.get(), m_spaces.get());
        // The page has asked by now, so the answer can be switched back before a check may end the
        // test.
        m_enabled = true;
        QVERIFY(page.jobs().isEmpty());
        const QList<QrpcStandIn::Request> asked = m_rpc.requests().mid(before);
        QVERIFY(std::any_of(asked.cbegin(), asked.cend(), [](const QrpcStandIn::Request &r) { return r.operation() == 14; }));
        // Operation 14 was asked, operation 10 was not: the jobs are requested only from a server
        // with restores switched on.
        QVERIFY(std::none_of(asked.cbegin(), asked.cend(), [](const QrpcStandIn::Request &r) { return r.operation() == 10; }));

        Zuv::ZuvLog log;
        log.onConnectionChanged(false);
        log.onNotification(QStringLiteral("<i>tape</i> loaded"));
        // The log takes messages as plain text, so tags in a notification stay visible and do not
        // change how it looks.
        QCOMPARE(log.toPlainText(), QStringLiteral("Connection changed: disconnected\n<i>tape</i> loaded"));
    }
};

// Unlike the other tests this one needs a full QApplication, as it builds widgets, pixmaps and
// message boxes.
QTEST_MAIN(TestZuvPage)
#include "tst_zuvpage.moc"
