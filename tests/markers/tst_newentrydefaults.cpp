/*
 * Inserts one log entry into a logging model for each data row and checks the colour and comment
 * that the stored entry ends up with. The defaults are set through static setters on the marker
 * list, not on the model, so they must be in place before the insert. Each row states what the
 * entry brings along and what should come out, which shows that colour and comment are defaulted
 * independently of each other.
 */
#include "assets/sequence.h"
#include "logging/loglistentry.h"
#include "logging/loggingmodel.h"
#include "markers/markerlist.h"

#include <QtTest>

using Logging::LogListEntry;
using Logging::LoggingModel;

//! The colour and text chosen for new markers in the settings are what new log
//! entries start with, whichever way the entry comes in.
class TestNewEntryDefaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newEntriesTakeTheNewMarkerDefaults_data();
    void newEntriesTakeTheNewMarkerDefaults();
};

void TestNewEntryDefaults::initTestCase()
{
    // No template: the model's columns are the fixed ones, and nothing asks a
    // metadata service for fields.
    LoggingModel::setDefaultFieldSource([] { return QList<Kelm::CustomMetaDataFieldData>(); });
}

void TestNewEntryDefaults::newEntriesTakeTheNewMarkerDefaults_data()
{
    // An invalid QColor or a null QString in the "given" columns means that the entry is left
    // without that value.
    QTest::addColumn<QColor>("given");
    QTest::addColumn<QString>("givenComment");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<QString>("expectedComment");

    QTest::newRow("nothing given") << QColor() << QString() << QColor(Qt::blue) << QStringLiteral("from settings");
    QTest::newRow("own colour kept") << QColor(Qt::yellow) << QString() << QColor(Qt::yellow)
                                     << QStringLiteral("from settings");
    QTest::newRow("own comment kept") << QColor() << QStringLiteral("typed") << QColor(Qt::blue)
                                      << QStringLiteral("typed");
}

void TestNewEntryDefaults::newEntriesTakeTheNewMarkerDefaults()
{
    QFETCH(QColor, given);
    QFETCH(QString, givenComment);
    QFETCH(QColor, expected);
    QFETCH(QString, expectedComment);

    const Media::FrameRate rate(25, 1, false);
    Markers::MarkerList::setNewMarkerColour(QColor(Qt::blue));
    Markers::MarkerList::setNewMarkerComment(QStringLiteral("from settings"));

    LoggingModel model;
    Kelm::SequencePtr sequence(new Kelm::Sequence(QList<int>{ 7 }, Kelm::Sequence::SEQUENCE_LOGGING));
    // The sequence runs from 10:00:00:00 to 11:00:00:00 at 25 frames per second, so the entry's in
    // time of 10:00:05:00 lies inside it.
    sequence->setTimecodeStart(Media::Timecode(10, 0, 0, 0, rate));
    sequence->setTimecodeEnd(Media::Timecode(11, 0, 0, 0, rate));
    model.setSequences({ sequence });

    LogListEntry entry;
    entry.setInTime(Media::Timecode(10, 0, 5, 0, rate));
    if (given.isValid())
        entry.setColor(given);
    // Tests for null, not empty: an empty but non-null string would still be passed to
    // setComment().
    if (!givenComment.isNull())
        entry.setComment(givenComment);
    const int id = model.insertEntry(entry, -1);
    QVERIFY(id >= 0);
    // The entry is looked up again by its returned id, so the checks read the model's record and
    // not the local one.
    const LogListEntry *added = model.entryAt(model.indexOfEntry(id, LoggingModel::InColumn));
    QVERIFY(added);
    QCOMPARE(added->color(), expected);
    QCOMPARE(added->comment(), expectedComment);
}

QTEST_MAIN(TestNewEntryDefaults)
#include "tst_newentrydefaults.moc"
