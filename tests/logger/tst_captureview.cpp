// The capture view against two ingest hosts on the REST stand-in, reached through
// the ingest server list's clients: the order of the tiles, ganged ticks,
// thumbnails carried across refreshes, and a hanging host that must not stall
// the window.

#include "support/broadcastsender.h"
#include "support/eventloopgap.h"
#include "support/ingestreststandin.h"
#include "support/messagelog.h"

#include "clients/json/ingestjsonclient.h"
#include "ingest/server.h"
#include "ingest/servers.h"
#include "logger/captureview.h"
#include "logger/captureviewitemdelegate.h"
#include "services/servicedetails.h"
#include "services/servicemonitor.h"
#include "util/imageutils.h"
#include "util/settings.h"

#include <QtTest>

#include <QElapsedTimer>
#include <QImage>
#include <QStandardItemModel>
#include <QTextDocument>

#include <memory>

using TestSupport::IngestRestStandIn;

namespace {

void setSetting(const char *key, const QVariant &value)
{
    Settings::instance()->setValue(Settings::Key(QLatin1String(key)), value, Settings::SessionStore);
}

QVariantMap capture(const QUuid &server, int channel, const QString &source, const QString &clip, int captureId,
                    const QUuid &job = QUuid::createUuid())
{
    return QVariantMap{ { "source_names", source.isEmpty() ? QStringList() : QStringList{ source } },
                        { "server_id", server.isNull() ? QString() : server.toString(QUuid::WithoutBraces) },
                        { "channel", channel },
                        { "job_id", job.toString(QUuid::WithoutBraces) },
                        { "capture_id", captureId },
                        { "clipname", clip } };
}

QByteArray png(const QColor &colour)
{
    QImage image(32, 18, QImage::Format_RGB32);
    image.fill(colour);
    return Util::imageToPng(image);
}

QUuid jobOf(const QVariantMap &capture)
{
    return QUuid(capture.value("job_id").toString());
}

//! Two ingest hosts in the server list, each answered by a REST stand-in.
struct TwoHosts
{
    TwoHosts()
    {
        setSetting("broadcast-port", TestSupport::BroadcastSender::freePort());
        setSetting("refresh-thumbnail-interval", 0);
        monitor.reset(new ServiceMonitor);
        Ingest::Servers::Sources sources;
        sources.ingestServers = [this] { return listed; };
        sources.tulvoServers = [] { return QList<ServiceDetails>(); };
        sources.monitor = [this] { return monitor.get(); };
        sources.networkMode = [] { return 2; };
        sources.setCapturingFiles = [](const QList<int> &) {};
        sources.clock = [] { return qint64(0); };
        servers.reset(new Ingest::Servers(sources));
        for (int i = 0; i < 2; ++i) {
            rest[i].setCaptureCallsNeedLogin(false);
            QVERIFY(rest[i].start());
            ServiceDetails d;
            d.address = QHostAddress(QStringLiteral("127.0.0.%1").arg(i + 2));
            d.password = ids[i].toString(QUuid::WithoutBraces);
            listed.append(d);
        }
        servers->refresh();
        QCOMPARE(servers->servers().size(), 2);
    }

    //! The server list's clients, pointed at the stand-in of their host.
    QList<QSharedPointer<Ingest::JSONClient>> clients()
    {
        QList<QSharedPointer<Ingest::JSONClient>> list = servers->jsonClients();
        for (const QSharedPointer<Ingest::JSONClient> &client : list) {
            for (int i = 0; i < 2; ++i) {
                if (servers->servers().at(i)->id() == client->hostId())
                    client->pointAt(QHostAddress(QHostAddress::LocalHost), rest[i].port(), 0);
            }
            client->setRetry(false);
        }
        return list;
    }

    QUuid id(int host) const { return servers->servers().at(host)->id(); }

    std::unique_ptr<CaptureView> view()
    {
        CaptureView::Sources sources;
        sources.clients = [this] { return clients(); };
        sources.servers = servers.get();
        auto v = std::make_unique<CaptureView>(sources);
        v->resize(600, 300);
        v->show();
        return v;
    }

    QUuid ids[2] = { QUuid::createUuid(), QUuid::createUuid() };
    IngestRestStandIn rest[2];
    QList<ServiceDetails> listed;
    std::unique_ptr<ServiceMonitor> monitor;
    std::unique_ptr<Ingest::Servers> servers;
};

QStringList labels(const CaptureView &view)
{
    QStringList list;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        list << view.model()->index(row, 0).data().toString();
    return list;
}

QStringList clips(const CaptureDescriptionList &captures)
{
    QStringList list;
    for (const CaptureDescription &c : captures)
        list << c.clipName;
    return list;
}

//! The lists of selectedCapturesChanged.
struct Signalled
{
    QList<CaptureDescriptionList> lists;
    int count() const { return lists.size(); }
    CaptureDescriptionList last() const { return lists.value(lists.size() - 1); }
};

//! What the view announces: its preview captures, and its selections in `selected`.
struct Announced
{
    explicit Announced(CaptureView *view)
    {
        QObject::connect(view, &CaptureView::previewCaptureChanged,
                         [this](const CaptureDescription &c) { previews << c; });
        QObject::connect(view, &CaptureView::selectedCapturesChanged,
                         [this](const CaptureDescriptionList &l) { selected.lists << l; });
    }
    int count() const { return previews.size(); }
    CaptureDescription last() const { return previews.value(previews.size() - 1); }
    QList<CaptureDescription> previews;
    Signalled selected;
};

//! The largest gap between the ticks of a 5 ms timer on the GUI thread while it lives.
struct StallProbe
{
    StallProbe()
    {
        clock.start();
        last = clock.elapsed();
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            worst = qMax(worst, now - last);
            last = now;
        });
        timer.start(5);
    }
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
};

} // namespace

class TestCaptureView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void orderAndLabels_data();
    void orderAndLabels();
    void singleSelectionFollowsJobs();
    void gangedTicks();
    void focusAloneChoosesNoCapture_data();
    void focusAloneChoosesNoCapture();
    void thumbnailsKeptAcrossRefreshes();
    void hangingHostDoesNotStall();
    void goesWhileThumbnailOnItsWay();
};

void TestCaptureView::initTestCase()
{
    qRegisterMetaType<CaptureDescription>();
    qRegisterMetaType<CaptureDescriptionList>();
}

void TestCaptureView::orderAndLabels_data()
{
    QTest::addColumn<int>("preference");
    QTest::addColumn<QStringList>("expected");
    // Channel 1 (host B) before 2 (host A); without a channel, by first source
    // name, then by clip name.
    QTest::newRow("clip name") << 0 << QStringList{ "b-one", "a-two", "a-studio", "b-studio", "z-nosource" };
    QTest::newRow("source") << 1 << QStringList{ "<b>Cam</b> 1", "Cam 2", "Studio A", "Studio B", "z-nosource" };
    QTest::newRow("channel") << 2 << QStringList{ "Channel 2", "Channel 3", "a-studio", "b-studio", "z-nosource" };
}

void TestCaptureView::orderAndLabels()
{
    QFETCH(int, preference);
    QFETCH(QStringList, expected);
    TwoHosts hosts;
    hosts.rest[0].setCaptures({ capture(hosts.id(0), 2, "Cam 2", "a-two", 1),
                                capture(hosts.id(0), -1, "Studio A", "a-studio", 2),
                                capture(hosts.id(0), -1, "", "z-nosource", 3) });
    hosts.rest[1].setCaptures({ capture(hosts.id(1), -1, "Studio B", "b-studio", 4),
                                capture(hosts.id(1), 1, "<b>Cam</b> 1", "b-one", 5) });
    auto view = hosts.view();
    view->setDisplayPreference(preference);
    view->refresh();
    QTRY_COMPARE(view->captures().size(), 5);
    QTRY_COMPARE(view->requestsInFlight(), 0);
    QCOMPARE(labels(*view), expected);

    QStandardItemModel *model = qobject_cast<QStandardItemModel *>(view->model());
    QVERIFY(model);
    const QStandardItem *first = model->item(0);
    QCOMPARE(first->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    QCOMPARE(QUuid(first->data(Qt::UserRole).toString()), view->captures().at(0).jobId);
    // A server's source name is shown as text, never as markup.
    QTextDocument tip;
    tip.setHtml(first->data(Qt::ToolTipRole).toString());
    QCOMPARE(tip.toPlainText(), QStringLiteral("<b>Cam</b> 1"));
}

void TestCaptureView::singleSelectionFollowsJobs()
{
    TwoHosts hosts;
    const QVariantMap one = capture(hosts.id(0), 1, "Cam 1", "one", 1);
    const QVariantMap two = capture(hosts.id(1), 2, "Cam 2", "two", 2);
    hosts.rest[0].setCaptures({ one });
    hosts.rest[1].setCaptures({ two });
    auto view = hosts.view();
    Announced preview(view.get());
    Signalled &selected = preview.selected;
    view->refresh();
    QTRY_COMPARE(view->captures().size(), 2);
    QTRY_COMPARE(view->requestsInFlight(), 0);
    QCOMPARE(preview.count(), 0);

    view->selectCapture(1);
    QCOMPARE(clips(view->selectedCaptures()), QStringList{ "two" });
    QCOMPARE(selected.count(), 1);
    QCOMPARE(clips(selected.last()), QStringList{ "two" });
    QCOMPARE(preview.last().clipName, QStringLiteral("two"));

    // The same row again, a row beyond the list: nothing.
    view->selectCapture(1);
    view->selectCapture(7);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(preview.count(), 1);

    // A new capture on channel 0 moves "two" down a row; it stays the chosen one,
    // and the refresh is silent.
    hosts.rest[0].setCaptures({ one, capture(hosts.id(0), 0, "Cam 0", "zero", 3) });
    emit hosts.servers->recordingJobsChanged();
    QTRY_COMPARE(view->captures().size(), 3);
    QTRY_COMPARE(view->requestsInFlight(), 0);
    QCOMPARE(view->currentIndex().row(), 2);
    QCOMPARE(clips(view->selectedCaptures()), QStringList{ "two" });
    QCOMPARE(selected.count(), 1);
    QCOMPARE(preview.count(), 1);

    // Host B stops answering: its capture leaves, and so does the choice.
    hosts.rest[1].http().setHandler(
        [](const TestSupport::HttpStandInRequest &) { return TestSupport::HttpStandIn::json("down", 503); });
    view->refresh();
    QTRY_COMPARE(view->captures().size(), 2);
    QTRY_COMPARE(selected.count(), 2);
    QVERIFY(selected.last().isEmpty());
    QTRY_COMPARE(preview.count(), 2);
    QVERIFY(preview.last().jobId.isNull());

    // Hidden, the view asks nobody (once host A's answer to that refresh is in).
    QTRY_COMPARE(view->requestsInFlight(), 0);
    const int asked = hosts.rest[0].captureListRequests();
    view->hide();
    view->refresh();
    QCOMPARE(hosts.rest[0].captureListRequests(), asked);
    QCOMPARE(view->requestsInFlight(), 0);
}

void TestCaptureView::gangedTicks()
{
    TwoHosts hosts;
    const QVariantMap one = capture(hosts.id(0), 1, "Cam 1", "one", 1);
    const QVariantMap two = capture(hosts.id(1), 2, "Cam 2", "two", 2);
    const QVariantMap three = capture(hosts.id(1), 3, "Cam 3", "three", 3);
    hosts.rest[0].setCaptures({ one });
    hosts.rest[1].setCaptures({ two, three });
    auto view = hosts.view();
    view->setSingleSelection(false);
    Announced preview(view.get());
    Signalled &selected = preview.selected;
    view->refresh();
    QTRY_COMPARE(view->captures().size(), 3);
    QTRY_COMPARE(view->requestsInFlight(), 0);

    // A click on the picture of "two" ticks it and, with no tile current, makes it current.
    auto click = [&](int row, QPoint offset = QPoint(20, 10)) {
        const QRect tile = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, tile.topLeft() + offset);
    };
    click(1);
    QCOMPARE(clips(view->checkedCaptures()), QStringList{ "two" });
    QCOMPARE(clips(selected.last()), QStringList{ "two" });
    QCOMPARE(view->currentIndex().row(), 1);
    QCOMPARE(preview.last().clipName, QStringLiteral("two"));

    // Another tick adds to the set; the current tile stays.
    click(2);
    QCOMPARE(clips(selected.last()), (QStringList{ "two", "three" }));
    QCOMPARE(view->currentIndex().row(), 1);

    // The label area is no tick box; Space on the current tile unticks it.
    const int ticks = selected.count();
    click(0, QPoint(90, 72));
    QCOMPARE(selected.count(), ticks);
    QCOMPARE(clips(view->checkedCaptures()), (QStringList{ "two", "three" }));
    view->setCurrentIndex(view->model()->index(2, 0));
    QTest::keyClick(view.get(), Qt::Key_Space);
    QCOMPARE(clips(view->checkedCaptures()), QStringList{ "two" });

    // selectCapture has no say in ganged mode.
    const int before = selected.count();
    view->selectCapture(0);
    QCOMPARE(selected.count(), before);

    // "two" ends on its host: the ticks of the others survive the refresh and
    // the change is announced.
    click(0);
    QCOMPARE(clips(view->checkedCaptures()), (QStringList{ "one", "two" }));
    hosts.rest[1].setCaptures({ three });
    view->refresh();
    QTRY_COMPARE(view->captures().size(), 2);
    QCOMPARE(clips(view->checkedCaptures()), QStringList{ "one" });
    QCOMPARE(clips(selected.last()), QStringList{ "one" });
}

void TestCaptureView::focusAloneChoosesNoCapture_data()
{
    QTest::addColumn<bool>("single");
    QTest::newRow("one at a time") << true;
    QTest::newRow("ganged") << false;
}

void TestCaptureView::focusAloneChoosesNoCapture()
{
    QFETCH(bool, single);
    TwoHosts hosts;
    hosts.rest[0].setCaptures({ capture(hosts.id(0), 1, "Cam 1", "one", 1) });
    hosts.rest[1].setCaptures({ capture(hosts.id(1), 2, "Cam 2", "two", 2) });
    auto view = hosts.view();
    view->setSingleSelection(single);
    Announced preview(view.get());
    view->refresh();
    QTRY_COMPARE(view->captures().size(), 2);
    QTRY_COMPARE(view->requestsInFlight(), 0);
    // The window becomes active, or the logger tabs into the list, after the
    // captures came in: nothing is chosen for them.
    for (Qt::FocusReason reason : { Qt::ActiveWindowFocusReason, Qt::TabFocusReason, Qt::OtherFocusReason }) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(view.get(), &out);
        QFocusEvent in(QEvent::FocusIn, reason);
        QCoreApplication::sendEvent(view.get(), &in);
        QVERIFY2(!view->currentIndex().isValid(), qPrintable(QString::number(view->currentIndex().row())));
        QCOMPARE(preview.count(), 0);
        QCOMPARE(preview.selected.count(), 0);
    }
    // A key press is a choice: the first tile becomes the preview.
    QTest::keyClick(view.get(), Qt::Key_Down);
    QCOMPARE(view->currentIndex().row(), 0);
    QCOMPARE(preview.last().clipName, QStringLiteral("one"));
}

void TestCaptureView::thumbnailsKeptAcrossRefreshes()
{
    TwoHosts hosts;
    const QVariantMap one = capture(hosts.id(0), 1, "Cam 1", "one", 11);
    const QVariantMap two = capture(hosts.id(1), 2, "Cam 2", "two", 12);
    // Without a job or a server a capture is never asked for.
    const QVariantMap orphan = capture(QUuid(), 3, "Cam 3", "orphan", 13);
    hosts.rest[0].setCaptures({ one, orphan });
    hosts.rest[1].setCaptures({ two });
    hosts.rest[0].setThumbnail(jobOf(one), png(Qt::red));
    hosts.rest[1].setThumbnail(jobOf(two), png(Qt::blue));
    auto view = hosts.view();
    view->refresh();
    QTRY_COMPARE(view->captures().size(), 3);
    QTRY_COMPARE(view->requestsInFlight(), 0);
    auto picture = [&](int row) { return qvariant_cast<QPixmap>(view->model()->index(row, 0).data(Qt::DecorationRole)); };
    view->refreshThumbnails();
    QTRY_VERIFY(!picture(0).isNull() && !picture(1).isNull());
    QVERIFY(picture(2).isNull());
    QCOMPARE(picture(0).toImage().pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(picture(1).toImage().pixelColor(5, 5), QColor(Qt::blue));
    // Each capture was asked of its own host only, and the one without a server never.
    for (int host = 0; host < 2; ++host) {
        const QList<QUuid> asked = hosts.rest[host].thumbnailRequests();
        QVERIFY(!asked.isEmpty());
        for (const QUuid &job : asked)
            QCOMPARE(job, jobOf(host == 0 ? one : two));
    }

    // The hosts stop giving pictures and a capture joins: the rebuilt tiles keep
    // the pictures they had.
    hosts.rest[0].setThumbnail(jobOf(one), QByteArray());
    hosts.rest[1].setThumbnail(jobOf(two), QByteArray());
    hosts.rest[1].setCaptures({ two, capture(hosts.id(1), 0, "Cam 0", "zero", 14) });
    emit hosts.servers->serversChanged();
    QTRY_COMPARE(view->captures().size(), 4);
    QCOMPARE(clips(view->captures()), (QStringList{ "zero", "one", "two", "orphan" }));
    QCOMPARE(picture(1).toImage().pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(picture(2).toImage().pixelColor(5, 5), QColor(Qt::blue));
    QVERIFY(picture(0).isNull());
}

void TestCaptureView::hangingHostDoesNotStall()
{
    TwoHosts hosts;
    const QVariantMap fast = capture(hosts.id(0), 1, "Cam 1", "fast", 1);
    const QVariantMap slow = capture(hosts.id(1), 2, "Cam 2", "slow", 2);
    hosts.rest[0].setCaptures({ fast });
    hosts.rest[1].setCaptures({ slow });
    hosts.rest[0].setThumbnail(jobOf(fast), png(Qt::green));
    // Longer than the bound: a view that waited for this host is seen.
    const int hangMs = int(3 * TestSupport::guiStallLimitMs);
    hosts.rest[1].setCaptureDelay(hangMs);
    auto view = hosts.view();

    StallProbe probe;
    QElapsedTimer clock;
    clock.start();
    view->refresh();
    // The answering host's capture is shown long before the other answers.
    QTRY_COMPARE(clips(view->captures()), QStringList{ "fast" });
    QVERIFY2(clock.elapsed() < hangMs / 2, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(view->requestsInFlight(), 1);
    view->refreshThumbnails();
    QTRY_VERIFY(!qvariant_cast<QPixmap>(view->model()->index(0, 0).data(Qt::DecorationRole)).isNull());

    // Refreshes meanwhile do not pile up requests on the hanging host.
    view->refresh();
    view->refresh();
    QCOMPARE(hosts.rest[1].captureListRequests(), 1);

    QTRY_COMPARE_WITH_TIMEOUT(clips(view->captures()), (QStringList{ "fast", "slow" }), hangMs * 4);
    QTRY_COMPARE_WITH_TIMEOUT(view->requestsInFlight(), 0, hangMs * 4);
    // Asked once more for the refreshes made while it hung.
    QCOMPARE(hosts.rest[1].captureListRequests(), 2);
    QVERIFY2(probe.worst < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the GUI thread stalled %1 ms").arg(probe.worst)));
}

void TestCaptureView::goesWhileThumbnailOnItsWay()
{
    TwoHosts hosts;
    const QVariantMap one = capture(hosts.id(0), 1, "Cam 1", "one", 1);
    hosts.rest[0].setCaptures({ one });
    hosts.rest[0].setThumbnail(jobOf(one), png(Qt::red));
    auto view = hosts.view();
    view->refresh();
    QTRY_COMPARE(view->captures().size(), 1);
    QTRY_COMPARE(view->requestsInFlight(), 0);
    hosts.rest[0].setCaptureDelay(800);
    view->refreshThumbnails();
    QTRY_COMPARE(hosts.rest[0].thumbnailRequests().size(), 1);
    // The view goes while the picture is on its way: its end waits for the
    // request, and the late picture lands nowhere.
    QElapsedTimer clock;
    clock.start();
    view.reset();
    QVERIFY(clock.elapsed() < 3500);
    QTest::qWait(0);
}

QTEST_MAIN(TestCaptureView)
#include "tst_captureview.moc"
