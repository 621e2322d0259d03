#include "assetio/metadataexportdialog.h"
#include "support/windowwait.h"
#include "assetio/metadataimportdialog.h"
#include "browser/assetentry.h"
#include "data/importexportformat.h"
#include "support/eventloopgap.h"
#include "support/messagelog.h"
#include "util/settings.h"
#include "util/settingsstore.h"
#include "widgets/customui/customui.h"

#include "assets/assetsfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMutex>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

using TestSupport::MessageLog;

namespace {

Kelm::MetadataMapping storedMapping(AssetIO::ImportExportFormat format, const QString &name)
{
    Kelm::MetadataMapping mapping;
    mapping.setBaseFormat(format);
    mapping.setName(name);
    Kelm::MetadataFieldMapping scene;
    scene.fromJSON(QVariantMap{{"match_criteria", "//scene"}, {"fixed_field", "SCENE"}});
    mapping.setFieldMappings({scene});
    return mapping;
}

QStringList offered(const QWidget &dialog)
{
    QStringList names;
    const auto *box = dialog.findChild<QComboBox *>("comboBox");
    for (int i = 0; i < box->count(); ++i)
        names.append(box->itemText(i));
    return names;
}

// Types a path without confirming it.
QLineEdit *keyInPath(QWidget &dialog, const QString &path)
{
    auto *edit = dialog.findChild<QLineEdit *>("lineEdit_ImportPath");
    edit->clear();
    QTest::keyClicks(edit, path);
    return edit;
}

// The dialog reads on a worker thread: its mappings, summary and importer are
// those of the read once it ends.
#define WAIT_FOR_READ(dialog) QTRY_VERIFY_WITH_TIMEOUT(!(dialog).isReading(), 30000)

// Types a path and confirms it, as leaving the field or pressing Return does.
void typePath(MetaDataImportDialog &dialog, const QString &path)
{
    emit keyInPath(dialog, path)->editingFinished();
    WAIT_FOR_READ(dialog);
}

//! A sidecar of a few megabytes: one scene among many other elements.
QByteArray largeSidecar(int elements)
{
    QByteArray xml = "<r><scene>12B</scene>";
    xml.reserve(elements * 40);
    for (int i = 0; i < elements; ++i)
        xml += "<note n=\"" + QByteArray::number(i) + "\">a note of the take</note>";
    return xml + "</r>";
}

// A root start tag whose namespace URI holds query text: a minus sign per
// character nests the query compiler as deep.
QByteArray hostileRoot(const char *root, int minuses)
{
    return QByteArray("<") + root + " xmlns:zz='urn:x\"; declare variable $v := " + QByteArray(minuses, '-')
           + "1; declare variable $w := \"x'>";
}

int previews(const MessageLog &log)
{
    return log.texts(QtDebugMsg).filter("MetadataImportDialog - mapping:").size();
}

//! The threads that write the line a preview starts with, while it lives: the
//! reading runs where that line is written.
class PreviewThreads
{
public:
    PreviewThreads() : m_previous(qInstallMessageHandler(handler)) { s_current = this; }
    ~PreviewThreads()
    {
        s_current = nullptr;
        qInstallMessageHandler(m_previous);
    }
    QSet<QThread *> threads() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_threads;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        PreviewThreads *self = s_current;
        if (!self)
            return;
        if (text.contains(QLatin1String("MetadataImportDialog - mapping:"))) {
            const QMutexLocker locker(&self->m_mutex);
            self->m_threads.insert(QThread::currentThread());
        }
        if (self->m_previous)
            self->m_previous(type, context, text);
    }

    static inline PreviewThreads *s_current = nullptr;
    QtMessageHandler m_previous;
    mutable QMutex m_mutex;
    QSet<QThread *> m_threads;
};

void keepPicture(QWidget &dialog, const char *name)
{
    const QDir folder(QStringLiteral(KELM_BINARY_DIR "/test-artefacts"));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    QVERIFY(dialog.grab().save(folder.filePath(QLatin1String(name))));
}

} // namespace

class TestMetaDataImportDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void builtInMappingsFirst();
    void startsInAFolderThatExists_data();
    void startsInAFolderThatExists();
    void detectFormat_data();
    void detectFormat();
    void fileKindNarrowsTheMappings();
    void noMappingHandsOutNothing();
    void previewAndAccept();
    void previewsOncePathSettles();
    void readingLeavesTheWindowAnswering();
    void stopEndsTheReadingAndHandsOutNothing();
    void hostileSidecarPreviewsAsItsPlainTwin_data();
    void hostileSidecarPreviewsAsItsPlainTwin();

private:
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }
    QTemporaryDir m_dir;
    AssetsFixture m_fixture;
};

void TestMetaDataImportDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_fixture.start());
    Settings::instance()->setStore(Settings::LocalStore,
                                   new SettingsStore(m_dir.filePath("settings.ini"), QSettings::IniFormat));
    Settings::instance()->setCurrentStore(Settings::LocalStore);
}

void TestMetaDataImportDialog::init()
{
    Settings::instance()->clear();
    CustomUI::instance()->metadataMappings() = {storedMapping(AssetIO::ImportExportXML, "Sidecar XML"),
                                                storedMapping(AssetIO::ImportExportFCPXML, "FCP clips")};
}

void TestMetaDataImportDialog::builtInMappingsFirst()
{
    MetaDataImportDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Metadata Import"));
    QCOMPARE(offered(dialog), QStringList({"KELM XML", "Avid AAF", "Sidecar XML", "FCP clips"}));
    // It starts in a folder that exists.
    const QString start = dialog.findChild<QLineEdit *>("lineEdit_ImportPath")->text();
    QVERIFY2(start.endsWith(QDir::separator()) && QFileInfo(start).isDir(), qPrintable(start));
    // No preview before a file is named, so nothing to hand out.
    QVERIFY(dialog.findChild<QPlainTextEdit *>("plainTextEdit")->toPlainText().isEmpty());
    QVERIFY(!dialog.mapping());
    // Nothing reads the replace option; it is not offered.
    QVERIFY(!dialog.findChild<QCheckBox *>("checkBox_replaceExisting")->isVisibleTo(&dialog));
    // A template with its own KELM XML mapping gets no second one.
    CustomUI::instance()->metadataMappings().append(storedMapping(AssetIO::ImportExportKelmXML, "Our XML"));
    MetaDataImportDialog own;
    QCOMPARE(offered(own), QStringList({"Avid AAF", "Sidecar XML", "FCP clips", "Our XML"}));
}

void TestMetaDataImportDialog::startsInAFolderThatExists_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::newRow("a desktop folder") << true;
    QTest::newRow("no desktop folder: the home folder") << false;
}

void TestMetaDataImportDialog::startsInAFolderThatExists()
{
    QFETCH(bool, desktop);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    if (desktop)
        QVERIFY(QDir(home.path()).mkdir("Desktop"));
    const QString expected = desktop ? home.filePath("Desktop") : home.path();
    MetaDataImportDialog dialog;
    QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit_ImportPath")->text(), expected + QDir::separator());
    MetaDataExportDialog exporting;
    exporting.setFileName("Match_logentries");
    exporting.setMarkers({});
    exporting.updateDefaultFileName();
    QCOMPARE(QFileInfo(exporting.findChild<QLineEdit *>("lineEdit_ExportPath")->text()).absolutePath(), expected);
}

void TestMetaDataImportDialog::detectFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("format");
    const QByteArray padding(1100, ' ');
    QTest::newRow("squarebox mixed case") << "a.xml" << QByteArray("<CLIPS version='SquareBox'>") << 6;
    QTest::newRow("catdv") << "a.xml" << QByteArray("<!-- CatDV export --><CLIPS/>") << 6;
    QTest::newRow("catdv too far in") << "a.xml" << padding + "catdv" << 0;
    QTest::newRow("fcp") << "a.xml" << QByteArray("<xmeml version=\"5\">") << 5;
    QTest::newRow("evs") << "a.xml" << QByteArray("<EVS_Metadatas>") << 9;
    QTest::newRow("sports code upper case") << "a.xml" << QByteArray("<file><ALL_INSTANCES>") << 7;
    QTest::newRow("kelm") << "a.xml" << QByteArray("<kelm version=\"2\">") << 4;
    // CatDV is looked for first, as a CatDV file may quote the others.
    QTest::newRow("catdv before fcp") << "a.xml" << QByteArray("<CLIPS catdv='1'><xmeml/>") << 6;
    QTest::newRow("aaf upper case") << "a.AAF" << QByteArray("<kelm>") << 10;
    QTest::newRow("other") << "a.txt" << QByteArray("name,scene") << 0;
    QTest::newRow("empty") << "a.xml" << QByteArray() << 0;
}

void TestMetaDataImportDialog::detectFormat()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, format);
    QCOMPARE(MetaDataImportDialog::detectFormat(write(name, content)), format);
    QCOMPARE(MetaDataImportDialog::detectFormat(m_dir.filePath("missing.xml")), 0);
}

void TestMetaDataImportDialog::fileKindNarrowsTheMappings()
{
    MetaDataImportDialog dialog;
    const QString fcp = write("clip.xml", "<xmeml><clip><note>n</note></clip></xmeml>");
    typePath(dialog, fcp + "  ");
    // The field shows the path as it is used, without the blanks typed after it.
    QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit_ImportPath")->text(), fcp);
    QCOMPARE(offered(dialog), QStringList({"FCP clips"}));
    QVERIFY(dialog.mapping());
    // A file of no known kind offers them all again.
    typePath(dialog, write("notes.txt", "a note"));
    QCOMPARE(offered(dialog), QStringList({"KELM XML", "Avid AAF", "Sidecar XML", "FCP clips"}));
}

void TestMetaDataImportDialog::noMappingHandsOutNothing()
{
    MessageLog log;
    MetaDataImportDialog dialog;
    typePath(dialog, write("clip.xml", "<xmeml><clip/></xmeml>"));
    QVERIFY(dialog.mapping());
    // A CatDV file with no CatDV mapping: the importer of the FCP file is not
    // this file's and must not be applied on acceptance.
    typePath(dialog, write("cat.xml", "<CLIPS squarebox='1'/>"));
    QVERIFY(offered(dialog).isEmpty());
    QVERIFY(log.contains(QtWarningMsg, "MetadataImportDialog: No mapping!"));
    QVERIFY(dialog.findChild<QPlainTextEdit *>("plainTextEdit")->toPlainText().isEmpty());
    QVERIFY(!dialog.mapping());
}

void TestMetaDataImportDialog::previewAndAccept()
{
    const Kelm::ClipPtr clip = Kelm::Clip::fromData(clipRecord(1, "A001"));
    MessageLog log;
    MetaDataImportDialog dialog;
    dialog.setAssets({AssetEntry(clip)});
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));
    const QString file = write("A001.xml", "<r><scene>12B</scene></r>");
    typePath(dialog, file);
    QCOMPARE(offered(dialog).size(), 4);
    dialog.findChild<QComboBox *>("comboBox")->setCurrentIndex(2);
    WAIT_FOR_READ(dialog);
    QVERIFY(dialog.mapping());
    const QString summary = dialog.findChild<QPlainTextEdit *>("plainTextEdit")->toPlainText();
    QCOMPARE(summary, dialog.mapping()->report());
    QVERIFY2(summary.contains("Scene:\t12B"), qPrintable(summary));
    keepPicture(dialog, "metadataimportdialog.png");
    // A preview stores nothing: the fields' allowed values go to the service
    // only when the import is applied.
    QVERIFY(!log.contains(QtDebugMsg, "CustomUI::updateFields"));
    dialog.mapping()->import(AssetEntry(clip));
    QVERIFY(log.contains(QtDebugMsg, "CustomUI::updateFields"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(Settings::instance()->value(Settings::Key("metadata-import/format")).toString(), QString("Sidecar XML"));
    // The next dialog starts in the folder of the file, not at the file.
    MetaDataImportDialog next;
    QCOMPARE(next.findChild<QLineEdit *>("lineEdit_ImportPath")->text(), QFileInfo(file).absolutePath());
}

void TestMetaDataImportDialog::previewsOncePathSettles()
{
    MessageLog log;
    MetaDataImportDialog dialog;
    auto *delay = dialog.findChild<QTimer *>("pathEditDelay");
    QVERIFY(delay);
    const QString fcp = write("clip.xml", "<xmeml><clip><note>n</note></clip></xmeml>");
    keyInPath(dialog, fcp);
    // Every keystroke only restarts the wait.
    QCOMPARE(previews(log), 0);
    QVERIFY(!dialog.mapping());
    QVERIFY(delay->isActive());
    // The pause ends: one preview, of the whole path.
    QMetaObject::invokeMethod(delay, "timeout");
    WAIT_FOR_READ(dialog);
    QCOMPARE(previews(log), 1);
    QVERIFY(!delay->isActive());
    QCOMPARE(offered(dialog), QStringList({"FCP clips"}));
    QVERIFY(dialog.mapping());

    // Confirming the path takes it at once.
    const QString notes = write("notes.txt", "a note");
    QLineEdit *edit = keyInPath(dialog, notes);
    QCOMPARE(previews(log), 1);
    emit edit->editingFinished();
    WAIT_FOR_READ(dialog);
    QCOMPARE(previews(log), 2);
    QCOMPARE(offered(dialog).size(), 4);
    // Confirming again with nothing typed reads nothing more.
    emit edit->editingFinished();
    QCOMPARE(previews(log), 2);

    // Accepting right after the last keystroke hands out that file's importer,
    // once it is read.
    keyInPath(dialog, fcp + " ");
    dialog.accept();
    QVERIFY(dialog.isReading());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(previews(log), 3);
    QCOMPARE(offered(dialog), QStringList({"FCP clips"}));
    QVERIFY(dialog.mapping());
    QCOMPARE(edit->text(), fcp);
    QCOMPARE(Settings::instance()->value(Settings::Key("metadata-import/format")).toString(), QString("FCP clips"));
    QVERIFY(!delay->isActive());
}

void TestMetaDataImportDialog::readingLeavesTheWindowAnswering()
{
    const Kelm::ClipPtr clip = Kelm::Clip::fromData(clipRecord(2, "A002"));
    MetaDataImportDialog dialog;
    dialog.setAssets({AssetEntry(clip)});
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));
    // Large enough to keep a reader busy for a while; where the reading runs is
    // checked outright, so no size has to outlast the longest stall allowed.
    typePath(dialog, write("A002.xml", largeSidecar(30000)));
    auto *bar = dialog.findChild<QProgressBar *>("progressBar");
    auto *stop = dialog.findChild<QPushButton *>("pushButton_Stop");
    QVERIFY(!bar->isVisible() && !stop->isVisible());
    const PreviewThreads readers;
    const TestSupport::EventLoopGap meter;
    dialog.findChild<QComboBox *>("comboBox")->setCurrentIndex(2);
    // The window says that it reads and offers a way to stop, but no import of
    // a file not yet read.
    QVERIFY(dialog.isReading());
    QVERIFY(bar->isVisible() && stop->isVisible());
    QVERIFY(!dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(!dialog.mapping());
    WAIT_FOR_READ(dialog);
    QVERIFY2(meter.longest() < TestSupport::guiStallLimitMs, qPrintable(QString("the window stood still for %1 ms").arg(meter.longest())));
    QCOMPARE(readers.threads().size(), 1);
    QVERIFY(!readers.threads().contains(QThread::currentThread()));
    QVERIFY(dialog.mapping());
    const QString summary = dialog.findChild<QPlainTextEdit *>("plainTextEdit")->toPlainText();
    QVERIFY2(summary.contains("Scene:\t12B"), qPrintable(summary));
    QVERIFY(!bar->isVisible());
}

void TestMetaDataImportDialog::stopEndsTheReadingAndHandsOutNothing()
{
    const Kelm::ClipPtr clip = Kelm::Clip::fromData(clipRecord(3, "A003"));
    MetaDataImportDialog dialog;
    dialog.setAssets({AssetEntry(clip)});
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));
    typePath(dialog, write("A003-first.xml", "<r><scene>12B</scene></r>"));
    QVERIFY(dialog.mapping());
    // A file whose reading, were Stop not heard, would take several times the
    // bound below even on an idle machine; heard, the reading ends at its next
    // block. The test waits for no whole reading of it.
    emit keyInPath(dialog, write("A003.xml", largeSidecar(600000)))->editingFinished();
    QVERIFY(dialog.isReading());
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButton_Stop"), Qt::LeftButton);
    WAIT_FOR_READ(dialog);
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs,
             qPrintable(QString("the reading ended %1 ms after Stop").arg(clock.elapsed())));
    // Nothing of a stopped reading is handed out, nor the importer of the file
    // before: an import accepted now changes nothing.
    const QString summary = dialog.findChild<QPlainTextEdit *>("plainTextEdit")->toPlainText();
    QVERIFY2(summary.contains("was stopped: nothing was read"), qPrintable(summary));
    QVERIFY(!dialog.mapping());
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.mapping());
}

void TestMetaDataImportDialog::hostileSidecarPreviewsAsItsPlainTwin_data()
{
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<QString>("mapping");
    QTest::addColumn<int>("minuses");
    QTest::newRow("Sidecar XML, stack overflow") << QByteArray("r") << "Sidecar XML" << 30000;
    QTest::newRow("Sidecar XML, minutes of compiling") << QByteArray("r") << "Sidecar XML" << 10000;
    QTest::newRow("FCP clips, stack overflow") << QByteArray("xmeml") << "FCP clips" << 30000;
    QTest::newRow("FCP clips, minutes of compiling") << QByteArray("xmeml") << "FCP clips" << 10000;
}

// Typing the path of a sidecar whose namespace URI holds query text, then
// choosing the mapping: the preview is the plain sidecar's, the window answers
// throughout, and Stop during a reading ends it at once.
void TestMetaDataImportDialog::hostileSidecarPreviewsAsItsPlainTwin()
{
    QFETCH(QByteArray, root);
    QFETCH(QString, mapping);
    QFETCH(int, minuses);
    const Kelm::ClipPtr clip = Kelm::Clip::fromData(clipRecord(4, "A004"));
    MetaDataImportDialog dialog;
    dialog.setAssets({AssetEntry(clip)});
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));
    const QByteArray xml = hostileRoot(root, minuses) + "<scene>12B</scene></" + root + ">";
    const TestSupport::EventLoopGap meter;
    typePath(dialog, write("A004.xml", xml));
    auto *box = dialog.findChild<QComboBox *>("comboBox");
    const int index = offered(dialog).indexOf(mapping);
    QVERIFY2(index >= 0, qPrintable(offered(dialog).join(", ")));
    if (box->currentIndex() != index) {
        box->setCurrentIndex(index);
        WAIT_FOR_READ(dialog);
    }
    QVERIFY(dialog.mapping());
    const QString summary = dialog.findChild<QPlainTextEdit *>("plainTextEdit")->toPlainText();
    QVERIFY2(summary.contains("Scene:\t12B"), qPrintable(summary));
    QVERIFY2(meter.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QString("the window stood still for %1 ms").arg(meter.longest())));

    // The same file read again and stopped at once.
    emit keyInPath(dialog, write("A004-again.xml", xml))->editingFinished();
    QVERIFY(dialog.isReading());
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButton_Stop"), Qt::LeftButton);
    WAIT_FOR_READ(dialog);
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs,
             qPrintable(QString("the reading ended %1 ms after Stop").arg(clock.elapsed())));
}

QTEST_MAIN(TestMetaDataImportDialog)
#include "tst_metadataimportdialog.moc"
