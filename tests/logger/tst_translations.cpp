// The English the program shows is its shipped translation: a text that counts
// something reads "1 log entry" for one and "2 log entries" for two, as the
// translation gives each counted text its singular and its plural.

#include "logger/startup.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

namespace {

// Where the program looks for it by default: beside itself.
const QString programFolder = QStringLiteral(KELM_BINARY_DIR "/src/logger");

} // namespace

// The translation is loaded and installed once, before the first row runs; after that both tests
// only ask for texts and compare them. Each test takes its rows from the function of the same name
// ending in _data.
class TestTranslations : public QObject
{
    Q_OBJECT

    QTranslator m_english;

private slots:
    void initTestCase()
    {
        // Looks for kelm_en_US.qm in the build's folder. If it cannot be loaded the message names
        // that folder, and the tests below are not run, as Qt Test stops when initTestCase fails.
        QVERIFY2(m_english.load(QStringLiteral("kelm_en_US"), programFolder, QString(), QStringLiteral(".qm")),
                 qPrintable(programFolder));
        // Qt keeps a pointer and does not take the translator over, so it has to be a member that
        // lives as long as the tests, not a local of this function.
        QVERIFY(QCoreApplication::installTranslator(&m_english));
    }

    // Two rows cover the English forms: one for exactly 1, and one for other counts, for which 2
    // stands.
    void startupNoticesCountTheirChanges_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("unsent");
        QTest::addColumn<QString>("setAside");
        // More than the noun changes with the count: "or" becomes "and", "was" becomes "were", "It
        // was kept" becomes "They were kept". The whole text is compared, so a form left half
        // singular fails.
        QTest::newRow("one") << 1
                             << "1 log entry, marker or clip edit of an earlier session was not stored: the metadata "
                                "service did not answer.\nIt was kept on this computer and is sent to it now."
                             << "1 log entry, marker or clip edit of an earlier session was kept for another site, "
                                "or for this site before its records were made anew (or its database could not tell "
                                "which): it is not sent here.\nIt stays on this computer in /kept/journal";
        QTest::newRow("two") << 2
                             << "2 log entries, markers and clip edits of an earlier session were not stored: the "
                                "metadata service did not answer.\nThey were kept on this computer and are sent to "
                                "it now."
                             << "2 log entries, markers and clip edits of an earlier session were kept for another "
                                "site, or for this site before its records were made anew (or its database could not "
                                "tell which): they are not sent here.\nThey stay on this computer in /kept/journal";
    }

    void startupNoticesCountTheirChanges()
    {
        QFETCH(int, count);
        QFETCH(QString, unsent);
        QFETCH(QString, setAside);
        QCOMPARE(Startup::unsentChangesNotice(count), unsent);
        // The path is part of the expected text in both rows, so a change here has to be made
        // there as well.
        QCOMPARE(Startup::setAsideChangesNotice(count, QStringLiteral("/kept/journal")), setAside);
    }

    // The other counted texts of the program, under the context each is
    // asked in.
    void countedTextsHaveTheirSingular_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        // Qt's disambiguation, the remark given beside the source text in the call; it takes part
        // in the lookup.
        QTest::addColumn<QString>("comment");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        struct Text
        {
            const char *context;
            const char *source;
            const char *comment;
            const char *one;
            const char *two;
        };
        // Context and source have to match the program's own call letter for letter, as Qt looks a
        // text up by them. Without a match it returns the source with the number put in, "1
        // result(s) found", and the row fails.
        const Text texts[] = {
            { "AssetBrowser", "%n result(s) found", nullptr, "1 result found", "2 results found" },
            { "SearchStore", "%n result(s) found", "%n is number of results (0 or more)", "1 result found",
              "2 results found" },
            { "SearchStore", "Searching: %n result(s) so far", nullptr, "Searching: 1 result so far",
              "Searching: 2 results so far" },
            { "SearchStore", "The search service failed (%1); trying again in %n second(s)", nullptr,
              "The search service failed (%1); trying again in 1 second",
              "The search service failed (%1); trying again in 2 seconds" },
            { "AssetDeleteWorker", "%n Kelm proxy clip(s).\n", "%n number of clips (0 or more)",
              "1 Kelm proxy clip.\n", "2 Kelm proxy clips.\n" },
            { "AssetDeleteWorker", "%n Kelm metadata entries.\n", "%n is number of metadata entries (0 or more)",
              "1 Kelm metadata entry.\n", "2 Kelm metadata entries.\n" },
            { "AssetDeleteWorker", "%n Quillmere online clip(s).\n", "%n is number of online clips (0 or more)",
              "1 Quillmere online clip.\n", "2 Quillmere online clips.\n" },
            { "AssetDeleteWorker", "%n Zuv Disk backup clip(s).\n",
              "%n is number of clips on Zuv disk backup (0 or more)", "1 Zuv Disk backup clip.\n",
              "2 Zuv Disk backup clips.\n" },
            { "AssetDeleteWorker", "%n Zuv Tape backup clip(s).\n",
              "%n is number of clips on Zuv tape backup (0 or more)", "1 Zuv Tape backup clip.\n",
              "2 Zuv Tape backup clips.\n" },
            { "AssetDeleteWorker", "%n Kelm AAF file(s).\n", "%n is number of AAF files (0 or more)",
              "1 Kelm AAF file.\n", "2 Kelm AAF files.\n" },
            { "AssetIO", "Read %n log entries.", "%n is number of log entries (1 or more)", "Read 1 log entry.",
              "Read 2 log entries." },
            { "AssetIO", "Read %n marker(s).", "%n is number of markers (1 or more)", "Read 1 marker.",
              "Read 2 markers." },
            { "LoggingImportDialog", "Read %n log entries", nullptr, "Read 1 log entry", "Read 2 log entries" },
            { "LoggingImportDialog", "Read %n marker(s)", nullptr, "Read 1 marker", "Read 2 markers" },
            { "Logging::Panel",
              "The server refused to delete %n entry(s): your rights do not allow it. The server keeps them, and "
              "they are shown again.",
              nullptr,
              "The server refused to delete 1 entry: your rights do not allow it. The server keeps it, and it is "
              "shown again.",
              "The server refused to delete 2 entries: your rights do not allow it. The server keeps them, and they "
              "are shown again." },
            { "MetaDataUpdateDialog::MetaDataUpdateDialogPrivate",
              "Set the following metadata values on %n asset(s)?", "%n is the number of assets (0 or more)",
              "Set the following metadata values on 1 asset?", "Set the following metadata values on 2 assets?" },
            { "ProjectView", "Delete %n Item(s)", nullptr, "Delete 1 Item", "Delete 2 Items" },
            { "WriteBackStatus",
              "The server refused %n change(s); they are not stored, and the window shows what the server keeps:",
              nullptr, "The server refused 1 change; it is not stored, and the window shows what the server keeps:",
              "The server refused 2 changes; they are not stored, and the window shows what the server keeps:" },
            { "Zuv::ZuvPage", "Restore of %n clip(s)", "%n is number of clips (0 or more)", "Restore of 1 clip",
              "Restore of 2 clips" },
        };
        for (const Text &text : texts) {
            for (int count : { 1, 2 }) {
                // Context and count are in the row name because the same source occurs more than
                // once. The source is passed as an argument, so its %n is not read as a format;
                // trimming takes off the line break some texts end in, which would split the name.
                QTest::addRow("%s %d: %s", text.context, count, QByteArray(text.source).trimmed().constData())
                    << QString::fromLatin1(text.context) << QString::fromLatin1(text.source)
                    << QString::fromLatin1(text.comment) << count
                    << QString::fromLatin1(count == 1 ? text.one : text.two);
            }
        }
    }

    void countedTextsHaveTheirSingular()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, comment);
        QFETCH(int, count);
        QFETCH(QString, expected);
        // The lookup takes char pointers, so the bytes are held in named arrays until it returns.
        // The texts are plain ASCII, so the way through Latin-1 loses nothing.
        const QByteArray contextText = context.toLatin1();
        const QByteArray sourceText = source.toLatin1();
        const QByteArray commentText = comment.toLatin1();
        // The count picks the form and replaces %n: with 2, "Read %n marker(s)" gives "Read 2
        // markers". A %1 is left in place, as no argument is filled in here; the expected texts
        // keep it too.
        QCOMPARE(QCoreApplication::translate(contextText.constData(), sourceText.constData(),
                                             comment.isEmpty() ? nullptr : commentText.constData(), count),
                 expected);
    }
};

// No widget is made, so a QCoreApplication is enough; it has to exist for the translator to be
// installed on.
QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
