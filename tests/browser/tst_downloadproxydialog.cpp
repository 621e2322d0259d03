/*
 * Runs DownloadProxyDialog and its ProxyItem rows against a local HTTP server and checks the
 * files, row states, texts and settings that result. A test fills m_replies by file name, builds a
 * dialog with makeDialog() and calls accept(), which starts, stops, resumes or closes depending on
 * the dialog's state. It then waits for the state or row it expects. The server address, the
 * transfer time-out and the event poster are static and set once for the run, so a test that
 * changes one puts it back. The replies are shared with the server's handler and guarded by
 * m_mutex.
 */
#include "assets/assetsfixture.h"
#include "support/windowwait.h"
#include "browser/assetentry.h"
#include "browser/downloadproxydialog.h"
#include "browser/proxyitem.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "services/servicemonitorinterface.h"
#include "support/httpstandin.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QtTest>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;
using TestSupport::MessageLog;

namespace {

//! Bytes that differ from one position to the next, so a shifted or cut file shows.
QByteArray proxyBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Adding i / 251 keeps the pattern from repeating every 256 bytes: byte 0 is 0, and byte 256
    // would be 0 again but becomes 1. The product fits an int up to about 16 million bytes, more
    // than the largest body used here.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xff);
    return bytes;
}

// An empty proxy name leaves the clip without a proxy. Otherwise the proxy gets an id of its own
// beside the clip's: clip 2 has proxy 502.
AssetEntry proxyClip(int id, const QString &name, const QString &proxy)
{
    Kelm::ClipData record = clipRecord(id, name);
    if (!proxy.isEmpty())
        record.setProxy(Kelm::ClipData::Proxy, 500 + id, proxy);
    // The setters above mark the record as changed; the clip is to start without changes.
    record.clearModified();
    return AssetEntry(Kelm::ClipPtr(new Kelm::Clip(record, false)));
}

// The states in row order, so that a test can compare the whole list at once.
QStringList rowStates(DownloadProxyDialog &dialog)
{
    QStringList states;
    for (ProxyItem *item : dialog.items())
        states << item->state();
    return states;
}

} // namespace

// Each test works with one dialog and one fresh target folder, both replaced in init(), while the
// server runs on for the whole class.
class TestDownloadProxyDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void targetFileName_data();
    void targetFileName();
    void downloadFaults_data();
    void downloadFaults();
    void failureReasonShowsWhole_data();
    void failureReasonShowsWhole();
    void rowsAndNames();
    void rowPictures_data();
    void rowPictures();
    void stopAndResume();
    void largeProxyRowTouchedPerPercent();
    void closingMidDownloadLeavesNoFile();
    void proxiesComeFromTheConfiguredFilesServer_data();
    void proxiesComeFromTheConfiguredFilesServer();

private:
    DownloadProxyDialog *makeDialog(const QList<AssetEntry> &entries);

    HttpStandIn m_server;
    QMutex m_mutex;
    QHash<QByteArray, HttpStandInReply> m_replies; // by file name at the end of the path
    // The ids of the clips handed to the event poster, in the order of the calls.
    QList<int> m_events;
    QScopedPointer<QTemporaryDir> m_dir;
    // Declared last and so destroyed first, while the folder and the server it works with are
    // still there.
    QScopedPointer<DownloadProxyDialog> m_dialog;
};

void TestDownloadProxyDialog::initTestCase()
{
    m_server.setHandler([this](const HttpStandInRequest &request) {
        // The part after the last slash picks the reply, whatever path the program puts before it.
        // A name no test has entered is answered with 404.
        const QByteArray name = request.target.mid(request.target.lastIndexOf('/') + 1);
        QMutexLocker lock(&m_mutex);
        HttpStandInReply reply = m_replies.value(name, HttpStandInReply{ 404, {}, "missing" });
        // A HEAD request asks for the size alone. It keeps the reply's status but is answered at
        // once, so that drops, stalls and delays strike the download itself and not the size
        // query.
        if (request.method == "HEAD") {
            reply.answer = true;
            reply.drop = false;
            reply.delayMs = 0;
        }
        return reply;
    });
    QVERIFY(m_server.start());
    ProxyItem::setServerUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.port()));
    // Short, so that a server that never answers fails a row in half a second. Tests with a slow
    // reply raise it for their own time.
    ProxyItem::setTransferTimeout(500);
    DownloadProxyDialog::setEventPoster([this](const Kelm::ClipPtr &clip) { m_events << clip->id(); });
}

void TestDownloadProxyDialog::cleanupTestCase()
{
    // The dialog goes before the address and the poster it uses are taken away.
    m_dialog.reset();
    ProxyItem::setServerUrl(QString());
    DownloadProxyDialog::setEventPoster(nullptr);
}

void TestDownloadProxyDialog::init()
{
    // Runs before every data row. The last dialog is dropped first, since its folder is deleted
    // when m_dir is replaced below.
    m_dialog.reset();
    m_events.clear();
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // The dialog saves its options, so those one test leaves would change the names and folder the
    // next one expects.
    for (const char *key : { "downloadproxy/name", "downloadproxy/folder", "downloadproxy/mov", "downloadproxy/upercase" })
        Settings::instance()->remove(Settings::Key(key));
    Settings::instance()->setValue(Settings::Key("downloadproxy/folder"), m_dir->path());
    QMutexLocker lock(&m_mutex);
    m_replies.clear();
}

void TestDownloadProxyDialog::proxiesComeFromTheConfiguredFilesServer_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    QTest::newRow("IPv4") << "10.1.2.3" << "10.1.2.3";
    // A bare IPv6 address has colons of its own; the brackets set it apart from the port.
    QTest::newRow("IPv6") << "fd00::5" << "[fd00::5]";
}

// A site whose files server is named by the admin server (or on the command
// line) rather than announced: exports and downloads name that host.
void TestDownloadProxyDialog::proxiesComeFromTheConfiguredFilesServer()
{
    QFETCH(QString, address);
    QFETCH(QString, host);
    ServiceMonitorInterface *monitor = ServiceMonitor::instance()->primaryMonitor();
    QVERIFY(monitor);
    monitor->setStaticHost(ServiceKind::FilesHttp, QHostAddress(address));
    const QString override = ProxyItem::serverUrl();
    // The address set for the whole run comes before the monitor's. It is emptied so that
    // serverUrl() has to ask the monitor for the host.
    ProxyItem::setServerUrl(QString());
    const QString url = ProxyItem::serverUrl();
    // Both settings are put back before the comparison, because a failed QCOMPARE leaves the
    // function at once and the later tests would lose their server.
    ProxyItem::setServerUrl(override);
    monitor->setStaticHost(ServiceKind::FilesHttp, QHostAddress());
    QCOMPARE(url, QStringLiteral("http://%1:%2/").arg(host).arg(ServiceKind::port(ServiceKind::FilesHttp, 0)));
}

// Drops the dialog before it and keeps the new one in m_dialog, so the returned pointer is good
// until the next makeDialog(), init() or reset. The entries are set before init() is called.
DownloadProxyDialog *TestDownloadProxyDialog::makeDialog(const QList<AssetEntry> &entries)
{
    m_dialog.reset(new DownloadProxyDialog);
    m_dialog->setEntries(entries);
    m_dialog->init();
    return m_dialog.data();
}

void TestDownloadProxyDialog::rowPictures_data()
{
    QTest::addColumn<bool>("fetched");
    QTest::newRow("the entry's picture") << true;
    // A sequence's clips, and entries whose row was never painted, come without one.
    QTest::newRow("the picture the clip's record names") << false;
}

// The same picture is put either on the entry or on the clip's record, and the row must show one
// in both cases.
void TestDownloadProxyDialog::rowPictures()
{
    QFETCH(bool, fetched);
    MessageLog log;
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    Kelm::ClipData record = clipRecord(7, QStringLiteral("Interview"));
    record.setProxy(Kelm::ClipData::Proxy, 507, QStringLiteral("p7.mp4"));
    // Here the entry itself stays without a picture; just the record names and holds one.
    if (!fetched) {
        record.asset().setThumbnail(QStringLiteral("t7.jpg"));
        record.asset().setThumbnailImage(picture);
    }
    record.clearModified();
    AssetEntry entry(Kelm::ClipPtr(new Kelm::Clip(record, false)));
    if (fetched)
        entry.setThumbnail(QPixmap::fromImage(picture));
    DownloadProxyDialog *dialog = makeDialog({ entry });
    QAbstractItemModel *model = dialog->table()->model();
    QCOMPARE(model->rowCount(), 1);
    // The picture may reach the row after the dialog is built, so it is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!qvariant_cast<QPixmap>(model->index(0, 0).data(Qt::DecorationRole)).isNull(), 10000);
}

// A clip's name and a proxy's name are cleaned differently: a proxy name loses its folders, while
// a clip name keeps its text with the separators replaced.
void TestDownloadProxyDialog::targetFileName_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<bool>("original");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");
    QTest::newRow("clip name") << "Interview" << "p1.mp4" << false << "MP4" << "Interview.MP4";
    QTest::newRow("proxy name") << "Interview" << "a1b2c3.mp4" << true << "mov" << "a1b2c3.mov";
    // Only the part after the last dot counts as the extension, so "take.one" stays whole.
    QTest::newRow("after the last dot") << "x" << "take.one.mxf" << true << "mp4" << "take.one.mp4";
    QTest::newRow("proxy without dot") << "x" << "abcdef" << true << "mp4" << "abcdef.mp4";
    QTest::newRow("proxy with folders") << "x" << "../../etc/profile.mp4" << true << "mp4" << "profile.mp4";
    // A backslash separates folders here on every platform, also where the system allows it in a
    // file name.
    QTest::newRow("proxy with backslashes") << "x" << "..\\..\\evil.mp4" << true << "mp4" << "evil.mp4";
    // Cutting ".." at its last dot leaves ".", which may not stand alone: "proxy" goes before it
    // and ".mp4" after it, which gives "proxy..mp4".
    QTest::newRow("proxy that is a parent") << "x" << ".." << true << "mp4" << "proxy..mp4";
    // Each slash becomes a dash, giving "..-..-up". As that begins with a dot, "proxy" is put
    // before it.
    QTest::newRow("clip with a separator") << "../../up" << "p" << false << "mp4" << "proxy..-..-up.mp4";
    QTest::newRow("clip that is a dot") << "." << "p" << false << "mp4" << "proxy..mp4";
}

void TestDownloadProxyDialog::targetFileName()
{
    QFETCH(QString, clip);
    QFETCH(QString, proxy);
    QFETCH(bool, original);
    QFETCH(QString, extension);
    QFETCH(QString, expected);
    const QString name = DownloadProxyDialog::targetFileName(clip, proxy, original, extension);
    QCOMPARE(name, expected);
    // Holds for every row, whatever name it expects: the result is one plain file name, so joining
    // it to the target folder cannot lead out of that folder.
    QVERIFY(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    QVERIFY(name != QLatin1String("..") && name != QLatin1String("."));
}

void TestDownloadProxyDialog::downloadFaults_data()
{
    QTest::addColumn<HttpStandInReply>("reply");
    // The state is compared as a beginning, since the reason after "Failed" may come from the
    // network code. The last column tells whether a file may remain.
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("kept");
    const QByteArray body = proxyBytes(300 * 1024);
    HttpStandInReply whole{ 200, {}, body };
    HttpStandInReply notFound{ 404, {}, "no such proxy" };
    // The error page has a body of its own, which must not end up on disk as the proxy.
    HttpStandInReply serverError{ 500, {}, proxyBytes(2000) };
    // Promises 307200 bytes, sends 1000 and closes: the row must fail although the status is 200.
    HttpStandInReply shortBody{ 200, { { "Content-Length", QByteArray::number(body.size()) } }, body.left(1000) };
    shortBody.close = true;
    // With no length given, the closing of the connection is the one sign that the body has ended.
    HttpStandInReply noLength{ 200, { { "Content-Length", QByteArray() } }, body };
    noLength.close = true;
    HttpStandInReply dropped;
    dropped.drop = true;
    // The request is taken but never answered, so the transfer time-out has to end it.
    HttpStandInReply stalled;
    stalled.answer = false;
    QTest::newRow("whole file") << whole << "Completed" << true;
    QTest::newRow("length not reported") << noLength << "Completed" << true;
    QTest::newRow("not found") << notFound << "Failed (HTTP 404)" << false;
    QTest::newRow("server error with a body") << serverError << "Failed (HTTP 500)" << false;
    QTest::newRow("short body") << shortBody << "Failed" << false;
    QTest::newRow("dropped connection") << dropped << "Failed" << false;
    QTest::newRow("stalled server") << stalled << "Failed" << false;
}

// The first row meets the fault, the second is always served well. This shows both what the fault
// does to its own row and that the queue goes on after it.
void TestDownloadProxyDialog::downloadFaults()
{
    QFETCH(HttpStandInReply, reply);
    QFETCH(QString, state);
    QFETCH(bool, kept);
    MessageLog log;
    {
        QMutexLocker lock(&m_mutex);
        m_replies.insert("px1.mp4", reply);
        m_replies.insert("px2.mp4", HttpStandInReply{ 200, {}, "second" });
    }
    DownloadProxyDialog *dialog =
        makeDialog({ proxyClip(1, QStringLiteral("Interview"), QStringLiteral("px1.mp4")),
                     proxyClip(2, QStringLiteral("Second.take2"), QStringLiteral("px2.mp4")) });
    QCOMPARE(rowStates(*dialog), (QStringList{ "Pending", "Pending" }));
    dialog->accept();
    // The button changes within accept(), before the first answer can have been handled.
    QCOMPARE(dialog->downloadButton()->text(), QStringLiteral("Stop"));
    QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), DownloadProxyDialog::Done, 10000);
    // "Done" only when every proxy asked for is on disk; after a failure the
    // one button left closes.
    QCOMPARE(dialog->downloadButton()->text(), kept ? QStringLiteral("Done") : QStringLiteral("Close"));
    const auto closeButtons = dialog->findChildren<QPushButton *>();
    // Exactly one button may read "Close". When all went well that is the separate one beside
    // "Done"; after a failure the download button takes the word and the other must be hidden.
    // isVisibleTo() is used because the dialog itself is never shown here.
    const int shownCloses = int(std::count_if(closeButtons.cbegin(), closeButtons.cend(), [](QPushButton *b) {
        return b->isVisibleTo(b->window()) && b->text() == QLatin1String("Close");
    }));
    QCOMPARE(shownCloses, 1);
    QCOMPARE(dialog->downloadButton()->isVisibleTo(dialog), true);
    QVERIFY2(dialog->items().at(0)->state().startsWith(state), qPrintable(dialog->items().at(0)->state()));
    // A failure does not stop the queue.
    QCOMPARE(dialog->items().at(1)->state(), QStringLiteral("Completed"));
    const QString path = QDir(m_dir->path()).filePath(QStringLiteral("Interview.mp4"));
    QCOMPARE(QFile::exists(path), kept);
    if (kept) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compares every byte, so a shifted, doubled or missing block shows even where the size is
        // right.
        QCOMPARE(file.readAll(), reply.body);
    }
    // A name with a dot in it keeps all of it; only the extension is replaced.
    QFile second(QDir(m_dir->path()).filePath(QStringLiteral("Second.take2.mp4")));
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(second.readAll(), QByteArray("second"));
    // Hidden files are counted too, so that a partial or temporary file left by a failed download
    // is noticed.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), kept ? 2 : 1);
    // The poster is called for a failed clip as well, and in queue order.
    QCOMPARE(m_events, (QList<int>{ 1, 2 }));
    if (!kept)
        QVERIFY(log.contains(QtWarningMsg, "proxy download failed:"));
}

void TestDownloadProxyDialog::failureReasonShowsWhole_data()
{
    QTest::addColumn<HttpStandInReply>("reply");
    QTest::addColumn<bool>("serverThere");
    // An empty reason means that the wording is left open; the test then checks just that some
    // reason stands in the brackets.
    QTest::addColumn<QString>("reason");
    HttpStandInReply stalled;
    stalled.answer = false;
    QTest::newRow("no such proxy") << HttpStandInReply{ 404, {}, "missing" } << true << "Failed (HTTP 404)";
    QTest::newRow("server unreachable") << HttpStandInReply{} << false << "Failed (Connection refused)";
    QTest::newRow("stalled server") << stalled << true << "";
}

// A failed download says why in its row, as the dialog first opens: the
// State column is wide enough for the reason, and its tooltip holds it whole.
void TestDownloadProxyDialog::failureReasonShowsWhole()
{
    QFETCH(HttpStandInReply, reply);
    QFETCH(bool, serverThere);
    QFETCH(QString, reason);
    MessageLog log;
    {
        QMutexLocker lock(&m_mutex);
        m_replies.insert("f1.mp4", reply);
    }
    if (!serverThere) {
        // A port that was just free: nothing listens there.
        QTcpServer closed;
        // The system picks a free port. The socket closes at the end of this block, before the
        // dialog asks for anything, so the connection is refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        ProxyItem::setServerUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    }
    DownloadProxyDialog *dialog = makeDialog({ proxyClip(1, QStringLiteral("Harbour interview"), QStringLiteral("f1.mp4")) });
    // Put back before the download starts, and the refusal is still expected: the row has to keep
    // the address it was made with.
    ProxyItem::setServerUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.port()));
    dialog->show();
    // The column widths and cell rectangles measured below are those of the laid-out window.
    QVERIFY(TestSupport::exposed(dialog));
    dialog->accept();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), DownloadProxyDialog::Done, 10000);
    const QString state = dialog->items().at(0)->state();
    if (!reason.isEmpty())
        QCOMPARE(state, reason);
    // "Failed ()" has 9 characters, so a longer state has at least one character of reason between
    // the brackets.
    QVERIFY2(state.startsWith(QLatin1String("Failed (")) && state.size() > 9, qPrintable(state));
    QTableView *table = dialog->table();
    const QModelIndex cell = table->model()->index(0, ProxyItem::StateColumn);
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), state);
    // The item delegate keeps this margin on both sides of the text. With a style margin of 2 that
    // is 6 pixels; a column just as wide as the text would still cut it short.
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    const QRect shown = table->visualRect(cell);
    QVERIFY2(shown.width() >= table->fontMetrics().horizontalAdvance(state) + margins,
             qPrintable(QStringLiteral("%1 px for \"%2\"").arg(shown.width()).arg(state)));
    // The cell must also end inside the visible part of the table, so that the reason is read
    // without scrolling.
    QVERIFY2(shown.right() <= table->viewport()->width(), qPrintable(QString::number(shown.right())));
}

// Follows one dialog from the list it builds, through a change of options, to the file it writes
// and the settings it saves.
void TestDownloadProxyDialog::rowsAndNames()
{
    MessageLog log;
    {
        QMutexLocker lock(&m_mutex);
        m_replies.insert("a1.mxf", HttpStandInReply{ 200, {}, proxyBytes(4096) });
    }
    QDir(m_dir->path()).mkdir(QStringLiteral("sub"));
    // Neither of these two folders exists yet when the dialog opens; the path is shown as it was
    // set.
    const QString folder = QDir(m_dir->path()).filePath(QStringLiteral("new/deeper"));
    Settings::instance()->setValue(Settings::Key("downloadproxy/folder"), folder);
    Settings::instance()->setValue(Settings::Key("downloadproxy/upercase"), true);
    const AssetEntry clip = proxyClip(1, QStringLiteral("Take.one"), QStringLiteral("a1.mxf"));
    // Four entries give two rows: the repeated clip and the entry without a clip are dropped.
    DownloadProxyDialog *dialog =
        makeDialog({ clip, clip, proxyClip(2, QStringLiteral("Offline"), QString()), AssetEntry() });
    // The same clip twice gives one row; a clip without proxy is listed, never fetched.
    QCOMPARE(dialog->items().size(), 2);
    QCOMPARE(rowStates(*dialog), (QStringList{ "Pending", "No Proxy" }));
    QVERIFY(!dialog->items().at(1)->isChecked());
    QCOMPARE(dialog->folderEdit()->text(), folder);
    QVERIFY(dialog->upperCaseCheckBox()->isChecked());
    auto model = qobject_cast<QStandardItemModel *>(dialog->table()->model());
    QCOMPARE(model->item(0, 0)->text(), QStringLiteral("Take.one.MP4"));
    QTRY_VERIFY(!model->item(0, 1)->text().isEmpty()); // the size from HEAD
    // The served body has 4096 bytes, which is 4 times 1024.
    QCOMPARE(model->item(0, 1)->text(), QStringLiteral("4.00 KB"));
    // Another naming option rebuilds the list.
    dialog->originalNameButton()->click();
    // The model is asked for again, because rebuilding the list may have replaced the one held
    // above.
    QCOMPARE(qobject_cast<QStandardItemModel *>(dialog->table()->model())->item(0, 0)->text(),
             QStringLiteral("a1.MP4"));
    dialog->findChild<QRadioButton *>("radioButton_fromClip")->click();
    // Together with the upper-case option this makes the extension MOV, so the row's target
    // becomes "Take.one.MOV", the very name of the file made next.
    dialog->movCheckBox()->setChecked(true);
    QFile existing(QDir(folder).filePath(QStringLiteral("Take.one.MOV")));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    dialog->accept();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), DownloadProxyDialog::Done, 10000);
    // The name the row showed, its extension replaced after the last dot; the
    // file already there is left alone and the new one numbered.
    const QString written = dialog->items().at(0)->outputPath();
    // Canonical paths are compared, since the temporary folder may be reached through a symbolic
    // link.
    QCOMPARE(QFileInfo(written).canonicalPath(), QDir(folder).canonicalPath());
    QVERIFY2(QFileInfo(written).fileName().startsWith(QLatin1String("Take.one-")), qPrintable(written));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("mine"));
    // Done saves the options and closes.
    dialog->accept();
    // In the Done state accept() closes the dialog, yet its result is Rejected, so a caller cannot
    // take the result for the success of the downloads.
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(Settings::instance()->value(Settings::Key("downloadproxy/mov")).toBool(), true);
    QCOMPARE(Settings::instance()->value(Settings::Key("downloadproxy/upercase")).toBool(), true);
}

// The rows are fetched one after another. Stopping in the second must keep the first, clear away
// the second and leave the third untouched, and the next accept() goes on from there.
void TestDownloadProxyDialog::stopAndResume()
{
    MessageLog log;
    HttpStandInReply slow{ 200, {}, proxyBytes(64 * 1024) };
    // Long enough for the test to find the second row in transfer and stop it.
    slow.delayMs = 5000;
    {
        QMutexLocker lock(&m_mutex);
        m_replies.insert("s1.mp4", HttpStandInReply{ 200, {}, "one" });
        m_replies.insert("s2.mp4", slow);
        m_replies.insert("s3.mp4", HttpStandInReply{ 200, {}, "three" });
    }
    // Must be longer than the delay of the slow reply; with the usual 500 ms the row could fail by
    // itself before it is stopped.
    ProxyItem::setTransferTimeout(20000);
    DownloadProxyDialog *dialog = makeDialog({ proxyClip(1, "One", "s1.mp4"), proxyClip(2, "Two", "s2.mp4"),
                                               proxyClip(3, "Three", "s3.mp4") });
    dialog->accept();
    QTRY_COMPARE(dialog->items().at(0)->state(), QStringLiteral("Completed"));
    QTRY_VERIFY(dialog->items().at(1)->isTransferring());
    dialog->accept(); // Stop
    ProxyItem::setTransferTimeout(500);
    QCOMPARE(dialog->state(), DownloadProxyDialog::Stopped);
    QVERIFY(dialog->items().at(1)->state().startsWith(QLatin1String("Cancelled")));
    // Stopping removes the part already begun, so the next try starts with a free name.
    QVERIFY(!QFile::exists(dialog->items().at(1)->outputPath()));
    QCOMPARE(dialog->items().at(2)->state(), QStringLiteral("Pending"));
    {
        QMutexLocker lock(&m_mutex);
        // The server now answers at once, and with another body, for the second try.
        m_replies.insert("s2.mp4", HttpStandInReply{ 200, {}, "two" });
    }
    dialog->accept(); // Download again: the stopped row, then the third
    QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), DownloadProxyDialog::Done, 10000);
    QCOMPARE(rowStates(*dialog), (QStringList{ "Completed", "Completed", "Completed" }));
    // Sorted by name, so "Three" comes before "Two". The list also shows that the second try did
    // not write a numbered copy.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files, QDir::Name),
             (QStringList{ "One.mp4", "Three.mp4", "Two.mp4" }));
}

void TestDownloadProxyDialog::largeProxyRowTouchedPerPercent()
{
    // Several write blocks and a remainder.
    const QByteArray body = proxyBytes(9 * 1024 * 1024 + 12345);
    {
        QMutexLocker lock(&m_mutex);
        m_replies.insert("big.mp4", HttpStandInReply{ 200, {}, body });
    }
    ProxyItem::setTransferTimeout(20000);
    DownloadProxyDialog *dialog = makeDialog({ proxyClip(1, "Big", "big.mp4") });
    int rowChanges = 0;
    // Connected before the download starts, so that no change is missed. Changes beginning in
    // other columns are not counted. The limit checked below is 204, two changes for each of 102
    // steps.
    connect(dialog->table()->model(), &QAbstractItemModel::dataChanged, this,
            [&rowChanges](const QModelIndex &from) { rowChanges += from.column() == ProxyItem::StateColumn; });
    dialog->accept();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), DownloadProxyDialog::Done, 20000);
    ProxyItem::setTransferTimeout(500);
    QCOMPARE(dialog->items().at(0)->state(), QStringLiteral("Completed"));
    // Text and progress once per percent at most, not once per network piece.
    QVERIFY2(rowChanges <= 2 * 102, qPrintable(QString::number(rowChanges)));
    QFile file(QDir(m_dir->path()).filePath(QStringLiteral("Big.mp4")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), qint64(body.size()));
    QVERIFY(file.readAll() == body);
}

// Destroying the dialog has to end the transfer and remove its file, with no Stop before it.
void TestDownloadProxyDialog::closingMidDownloadLeavesNoFile()
{
    HttpStandInReply slow{ 200, {}, proxyBytes(64 * 1024) };
    slow.delayMs = 5000;
    {
        QMutexLocker lock(&m_mutex);
        m_replies.insert("s1.mp4", slow);
    }
    ProxyItem::setTransferTimeout(20000);
    DownloadProxyDialog *dialog = makeDialog({ proxyClip(1, "One", "s1.mp4") });
    dialog->accept();
    QTRY_VERIFY(dialog->items().at(0)->isTransferring());
    // Shows that the file is there during the transfer; without this check the empty folder at the
    // end would prove nothing.
    QVERIFY(QFile::exists(dialog->items().at(0)->outputPath()));
    // Deletes the dialog at once, while the server is still holding back its reply.
    m_dialog.reset();
    ProxyItem::setTransferTimeout(500);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_MAIN(TestDownloadProxyDialog)
#include "tst_downloadproxydialog.moc"
