// The logging panel's import dialog with the program's own readers: log lists
// written by the program's exports come back with their times and comments.

#include "logger/loglistfiles.h"

#include "assetio/exportoptions.h"
#include "assetio/logentryexport.h"
#include "assetio/logentryimport.h"
#include "logging/loggingimportdialog.h"
#include "windowsettings.h"

#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

class TestLogListFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // LogFileFormats gets the bare address of this member, so it has to outlive every dialog the
    // test opens; cleanupTestCase() withdraws it before the test object is destroyed.
    LogListFiles m_formats;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        WindowTest::setUpSettings(m_folder);
        Logging::LogFileFormats::setInstance(&m_formats);
    }

    void cleanupTestCase() { Logging::LogFileFormats::setInstance(nullptr); }

    void exportsReadBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("button");
        QTest::newRow("csv") << "list.csv" << "radioButton_CSV";
        QTest::newRow("xml") << "list.xml" << "radioButton_XML";
        QTest::newRow("avid subtitles") << "list.txt" << "radioButton_avidSubtitle";
    }

    // Runs once per row of exportsReadBack_data(). The ending of name picks the exporter and
    // button picks the dialog's reader, so both columns of a row must mean the same format.
    void exportsReadBack()
    {
        QFETCH(QString, name);
        QFETCH(QString, button);
        const Media::FrameRate pal(25, 1, false);
        // The comma and the angle brackets in the comments are syntax characters in CSV and XML,
        // so these texts survive only if writer and reader agree on escaping.
        const QList<Kelm::LogEntryData> written{
            Kelm::LogEntryData(Media::Timecode(10, 0, 1, 0, pal), Media::Timecode(10, 0, 2, 12, pal),
                               QStringLiteral("Boat"), QStringLiteral("boat leaves, slowly"), QColor()),
            Kelm::LogEntryData(Media::Timecode(10, 0, 5, 3, pal), Media::Timecode(10, 0, 7, 0, pal),
                               QStringLiteral("Quay"), QStringLiteral("the quay <at> dusk"), QColor()),
        };
        QByteArray bytes;
        if (name.endsWith(".csv"))
            bytes = AssetIO::logEntriesToCSV(written, AssetIO::ExportOptions());
        else if (name.endsWith(".xml"))
            bytes = AssetIO::logEntriesToXML(written, AssetIO::ExportOptions());
        else
            bytes = AssetIO::logEntriesToAvidSubtitle(written);
        QVERIFY(!bytes.isEmpty());
        const QString path = m_folder.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes QFile's buffer; before that the dialog could find a short file.
        file.close();

        LoggingImportDialog dialog;
        dialog.setImportKind(0);
        dialog.setFileName(path);
        dialog.findChild<QRadioButton *>(button)->click();
        // Polled to give the dialog time to read the file; the count has to show before accept()
        // is called.
        QTRY_VERIFY2(dialog.summary().contains("Read 2 log entries"), qPrintable(dialog.summary()));
        dialog.accept();
        const QList<Kelm::LogEntryData> read = dialog.entries();
        // A wrong count ends the test here, before read.at(1) could run out of range.
        QCOMPARE(read.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(read.at(i).inTime().toString(0), written.at(i).inTime().toString(0));
            QCOMPARE(read.at(i).comment(), written.at(i).comment());
        }
    }
};

QTEST_MAIN(TestLogListFiles)
#include "tst_loglistfiles.moc"
