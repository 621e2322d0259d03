#include "assetio/metadatadialogopener.h"
#include "assetio/metadataexportdialog.h"
#include "browser/assetentry.h"
#include "util/settings.h"
#include "util/settingsstore.h"

#include "assets/assetsfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::HttpStandIn;

namespace {

struct Shown
{
    QString preview;
    QString path;
};

// Runs an export that opens the dialog modally and takes what it shows.
Shown shownBy(const std::function<void()> &open)
{
    Shown shown;
    QTimer::singleShot(0, [&shown] {
        auto *dialog = qobject_cast<MetaDataExportDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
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

QTEST_MAIN(TestMetaDataDialogOpener)
#include "tst_metadatadialogopener.moc"
