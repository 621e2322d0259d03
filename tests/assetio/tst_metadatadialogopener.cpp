#include "assetio/metadatadialogopener.h"
#include "assetio/metadataexportdialog.h"
#include "assetio/metadataimportdefault.h"
#include "browser/assetentry.h"
#include "support/eventloopgap.h"
#include "util/settings.h"
#include "util/settingsstore.h"

#include "assets/assetsfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::HttpStandIn;

namespace {

struct Shown
{
    QString preview;
    QString path;
};

//! The window of the given object name that is up now, or null.
template<typename Window>
Window *windowNamed(const char *name)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String(name) && window->isVisible())
            return qobject_cast<Window *>(window);
    }
    return nullptr;
}

//! Runs \a act on the first visible window that \a find gives, once it is up
//! (polled from the event loop, which the windows' own loops keep turning).
//! Deleting the poll it returns gives up waiting.
template<typename Find, typename Act>
QPointer<QTimer> whenUp(Find find, Act act)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, find, act] {
        auto *window = find();
        if (!window)
            return;
        poll->stop();
        poll->deleteLater();
        act(window);
    });
    poll->start();
    return poll;
}

// Runs an export that opens the dialog modally and takes what it shows.
Shown shownBy(const std::function<void()> &open)
{
    Shown shown;
    whenUp([] { return qobject_cast<MetaDataExportDialog *>(QApplication::activeModalWidget()); },
           [&shown](MetaDataExportDialog *dialog) {
               shown.preview = dialog->findChild<QPlainTextEdit *>("plainTextEdit")->toPlainText();
               shown.path = dialog->findChild<QLineEdit *>("lineEdit_ExportPath")->text();
               dialog->reject();
           });
    open();
    return shown;
}

} // namespace

class TestMetaDataDialogOpener : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exportsTakeTheCapturesLogEntries();
    void applyingStopsBetweenWholeEntries();
    void exportsNeverPassAFailedReadOffAsNoLogEntries();
    void importedLogEntriesComeBackWithTheirEntry();

private:
    AssetsFixture m_fixture;
    QTemporaryDir m_dir;
};

void TestMetaDataDialogOpener::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_fixture.start());
    Settings::instance()->setStore(Settings::LocalStore,
                                   new SettingsStore(m_dir.filePath("settings.ini"), QSettings::IniFormat));
    Settings::instance()->setCurrentStore(Settings::LocalStore);
}

void TestMetaDataDialogOpener::exportsTakeTheCapturesLogEntries()
{
    // Each capture has its own log entries and markers on the service.
    m_fixture.server.addRoute("GET", "/log_entries", [](const TestSupport::HttpStandInRequest &r) {
        QVariantList entries;
        for (int capture : {2001, 2002}) {
            if (!r.target.contains("capture_id=" + QByteArray::number(capture)))
                continue;
            entries << QVariantMap{{"log_entry_id", capture * 10}, {"name", QString("goal %1").arg(capture)},
                                   {"capture_id", capture}, {"type", 1}}
                    << QVariantMap{{"log_entry_id", capture * 10 + 1}, {"name", QString("flag %1").arg(capture)},
                                   {"capture_id", capture}, {"type", 3}};
        }
        return HttpStandIn::qvariant(entries);
    });
    const QList<AssetEntry> entries{AssetEntry(Kelm::Clip::fromData(clipRecord(1, "Harbour"))),
                                    AssetEntry(Kelm::Clip::fromData(clipRecord(2, "Quay")))};
    MetaDataDialogOpener opener;
    const Shown assets = shownBy([&] { opener.exportMetaData(entries); });
    // Every clip is written with the log entries and markers of its own capture.
    for (const char *text : {"Harbour", "goal 2001", "flag 2001", "Quay", "goal 2002", "flag 2002"})
        QVERIFY2(assets.preview.contains(text), qPrintable(text + ("\n" + assets.preview)));
    QVERIFY(assets.preview.indexOf("goal 2001") < assets.preview.indexOf("Quay"));
    QVERIFY(assets.preview.indexOf("Quay") < assets.preview.indexOf("goal 2002"));

    // The markers export of one clip lists its capture's entries, in a file
    // named after the clip.
    const Shown markers = shownBy([&] { opener.exportMarkers(entries.last()); });
    QVERIFY2(markers.preview.contains("goal 2002") && markers.preview.contains("flag 2002"), qPrintable(markers.preview));
    QVERIFY(!markers.preview.contains("2001"));
    QVERIFY2(QFileInfo(markers.path).completeBaseName() == "Quay_markers", qPrintable(markers.path));
}

void TestMetaDataDialogOpener::applyingStopsBetweenWholeEntries()
{
    // A sidecar that sets the scene and take of three clips, applied while the
    // metadata service fails every write and the client retries, as it does
    // in the program.
    QFile sidecar(m_dir.filePath("takes.xml"));
    QVERIFY(sidecar.open(QIODevice::WriteOnly));
    sidecar.write("<r><scene>7</scene><take>3</take></r>");
    sidecar.close();
    Kelm::MetadataMapping mapping;
    mapping.setBaseFormat(AssetIO::ImportExportXML);
    Kelm::MetadataFieldMapping scene;
    scene.fromJSON(QVariantMap{{"match_criteria", "//scene"}, {"fixed_field", "SCENE"}});
    Kelm::MetadataFieldMapping take;
    take.fromJSON(QVariantMap{{"match_criteria", "//take"}, {"fixed_field", "TAKE"}});
    mapping.setFieldMappings({scene, take});
    QList<AssetEntry> entries;
    for (int id : {11, 12, 13})
        entries.append(AssetEntry(Kelm::Clip::fromData(clipRecord(id, QString("shot %1").arg(id)))));
    const auto importer = AssetIO::MetaDataImportDefault::create(sidecar.fileName(), mapping, entries, {});
    QVERIFY2(importer->report().contains("Scene:\t7"), qPrintable(importer->report()));

    m_fixture.server.addRoute("PUT", "/metadata/*", {TestSupport::HttpStandInReply{500, {}, "failed"}});
    KelmAPI::instance()->setRetry(true);
    const auto restore = qScopeGuard([this] {
        KelmAPI::instance()->setRetry(false);
        m_fixture.server.clearRoutes();
    });
    const TestSupport::EventLoopGap meter;
    qint64 stoppedAt = -1;
    QElapsedTimer clock;
    clock.start();
    // Cancel once the first write is being tried again.
    whenUp(
        [this]() -> QProgressDialog * {
            return m_fixture.server.routeHits("PUT", "/metadata/*") < 1 ? nullptr
                                                                         : windowNamed<QProgressDialog>("workProgress");
        },
        [&](QProgressDialog *progress) {
            stoppedAt = clock.elapsed();
            QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
        });
    const QList<AssetEntry> applied = MetaDataDialogOpener::applyImport(importer, entries);
    const qint64 returnedAt = clock.elapsed();

    QVERIFY(stoppedAt >= 0);
    QVERIFY2(returnedAt - stoppedAt < 2000, qPrintable(QString("%1 ms after Cancel").arg(returnedAt - stoppedAt)));
    QVERIFY2(meter.longest() < TestSupport::guiStallLimitMs, qPrintable(QString("the window stood still for %1 ms").arg(meter.longest())));
    // The entry being written when Cancel came was applied whole; the others
    // were left as they were. What could not be sent stays marked for the
    // register's next write-back.
    QCOMPARE(applied.size(), 1);
    const Kelm::ClipMetaData first = entries.at(0).clip()->clipData().metadata();
    QCOMPARE(first.scene(), QString("7"));
    QCOMPARE(first.take(), QString("3"));
    QVERIFY(first.isFieldModified(Kelm::ClipMetaData::SceneField));
    for (int i : {1, 2}) {
        const Kelm::ClipMetaData other = entries.at(i).clip()->clipData().metadata();
        QCOMPARE(other.scene(), QString());
        QCOMPARE(other.take(), QString());
    }
}

void TestMetaDataDialogOpener::exportsNeverPassAFailedReadOffAsNoLogEntries()
{
    const QList<AssetEntry> entries{AssetEntry(Kelm::Clip::fromData(clipRecord(31, "Harbour")))};
    MetaDataDialogOpener opener;
    bool exported = false;
    QPointer<QTimer> exportWatch =
        whenUp([] { return qobject_cast<MetaDataExportDialog *>(QApplication::activeModalWidget()); },
               [&exported](MetaDataExportDialog *dialog) {
                   exported = true;
                   dialog->reject();
               });
    const auto restore = qScopeGuard([this, exportWatch] {
        delete exportWatch;
        KelmAPI::instance()->setRetry(false);
        m_fixture.server.clearRoutes();
    });

    // A service that takes the request and never answers: the window answers
    // meanwhile, and Cancel ends the reading at once; nothing is exported
    // without the log entries.
    m_fixture.server.addRoute("GET", "/log_entries", {TestSupport::HttpStandInReply{200, {}, {}, false}});
    KelmAPI::instance()->setRetry(true);
    const TestSupport::EventLoopGap meter;
    whenUp(
        [this]() -> QProgressDialog * {
            return m_fixture.server.routeHits("GET", "/log_entries") < 1 ? nullptr
                                                                          : windowNamed<QProgressDialog>("workProgress");
        },
        [](QProgressDialog *progress) { QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton); });
    QElapsedTimer clock;
    clock.start();
    opener.exportMetaData(entries);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString("%1 ms").arg(clock.elapsed())));
    QVERIFY2(meter.longest() < TestSupport::guiStallLimitMs, qPrintable(QString("the window stood still for %1 ms").arg(meter.longest())));
    QVERIFY(!exported);

    // A read the service refuses (not tried again) is said to have failed,
    // and nothing is exported.
    m_fixture.server.addRoute("GET", "/log_entries", {TestSupport::HttpStandInReply{403, {}, "refused"}});
    for (const bool markers : {false, true}) {
        QString warning;
        whenUp([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); },
               [&warning](QMessageBox *box) {
                   warning = box->text();
                   box->reject();
               });
        if (markers)
            opener.exportMarkers(entries.first());
        else
            opener.exportMetaData(entries);
        QVERIFY2(warning.contains("could not be read"), qPrintable(warning));
        QVERIFY(!exported);
    }
}

namespace {

//! An import that, like the file importers, hands each record out until it is applied.
class OnceImport : public AssetIO::MetaDataImport
{
public:
    void import(const AssetEntry &entry) override { records.remove(entry.name()); }
    AssetIO::ImportAsset metaDataFor(const AssetEntry &entry) const override { return records.value(entry.name()); }
    QString report() const override { return QString(); }

    QMap<QString, AssetIO::ImportAsset> records;
};

} // namespace

void TestMetaDataDialogOpener::importedLogEntriesComeBackWithTheirEntry()
{
    const QList<AssetEntry> entries{ AssetEntry(Kelm::Clip::fromData(clipRecord(801, "one"))),
                                     AssetEntry(Kelm::Clip::fromData(clipRecord(802, "two"))) };
    auto importer = QSharedPointer<OnceImport>::create();
    AssetIO::ImportAsset one;
    one.logEntries << Kelm::LogEntryData(Media::Timecode(10, 0, 1, 0, Media::FrameRate(25, 1, false)), "goal", QColor())
                   << Kelm::LogEntryData(Media::Timecode(10, 0, 2, 0, Media::FrameRate(25, 1, false)), "save", QColor());
    AssetIO::ImportAsset two;
    two.markers << Kelm::OldCaptureMarker();
    importer->records.insert("one", one);
    importer->records.insert("two", two);
    const QList<AssetMetaDataDialogs::Imported> applied = MetaDataDialogOpener::applyImportWithLogs(importer, entries);
    QCOMPARE(applied.size(), 2);
    QCOMPARE(applied.at(0).entry.name(), QStringLiteral("one"));
    QCOMPARE(applied.at(0).logEntries.size(), 2);
    QCOMPARE(applied.at(0).logEntries.at(1).comment(), QStringLiteral("save"));
    QCOMPARE(applied.at(1).markers.size(), 1);
    QVERIFY(importer->records.isEmpty());
}

QTEST_MAIN(TestMetaDataDialogOpener)
#include "tst_metadatadialogopener.moc"
