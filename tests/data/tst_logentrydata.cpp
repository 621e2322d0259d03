/*
 * Checks how log entries and two kinds of marker read and write JSON, and which fields a read or a
 * setter marks as modified. The marks decide what a ModifiedOnly write sends, so a wrong one would
 * overwrite a stored value with junk or lose an edit. golden() compares whole stored bodies,
 * read() feeds small bodies to a prepared entry, and the remaining tests cover setters, operations
 * on lists and the key names that differ between the records. Field numbers such as 3 for the in
 * time stand in the tables as plain numbers and must follow the records' own numbering.
 */
#include "data/markerdata.h"
#include "recordcases.h"

#include <QRegularExpression>
#include <QTest>

using Kelm::LogEntryData;
using Kelm::OldCaptureMarker;
using Kelm::SequenceMarkerData;
using Kelm::SystemData;
using Media::FrameRate;
using Media::Timecode;

namespace {

const FrameRate k25(25, 1, false);
// Numerator, denominator and drop-frame flag: 30000/1001 is about 29.97 frames a second. A
// timecode at this rate ends in "nd" when written, which one at 25/1 does not.
const FrameRate kNtscNonDrop(30000, 1001, false);

// A parse result that is not an object becomes an empty map, so a mistyped body acts like {} and
// not like an error.
QVariantMap map(const QByteArray &json)
{
    return RecordCases::parse(json).toMap();
}

} // namespace

class TestLogEntryData : public QObject
{
    Q_OBJECT

private slots:
    void golden_data()
    {
        QTest::addColumn<QString>("fixture");
        // Selects the record class in golden(): 0 and 1 have their own branches, and any other
        // number gives a SequenceMarkerData.
        QTest::addColumn<int>("kind");
        QTest::newRow("log entry") << "logentry.json" << 0;
        QTest::newRow("capture marker") << "capturemarker.json" << 1;
        QTest::newRow("sequence marker") << "sequencemarker.json" << 2;
    }

    // The full form of a stored body is the body itself: nothing dropped, nothing added.
    void golden()
    {
        QFETCH(QString, fixture);
        QFETCH(int, kind);
        const QByteArray text = RecordCases::fixture(fixture);
        // The records are handled through their common base, so the calls below reach the right
        // fromJSON() and toJSON() by virtual dispatch.
        std::unique_ptr<SystemData> record;
        if (kind == 0)
            record.reset(new LogEntryData);
        else if (kind == 1)
            record.reset(new OldCaptureMarker);
        else
            record.reset(new SequenceMarkerData);
        QVERIFY(record->fromJSON(RecordCases::parse(text)));
        // Both sides are compared as JSON objects, so the order of keys and the white space in the
        // fixture play no part.
        QCOMPARE(RecordCases::wire(record->toJSON(0)), QJsonDocument::fromJson(text).object());
    }

    void fullForm()
    {
        LogEntryData entry;
        // Four keys have defaults that the full form writes; times, ids and names that were not
        // set are left out. The modified form of the same entry is empty, because defaults carry
        // no mark.
        QCOMPARE(entry.toJSON(0).toMap(),
                 (QVariantMap{{"thumbnail", ""}, {"rating", 3}, {"approved", false}, {"source", "user"}}));
        QCOMPARE(entry.toJSON(SystemData::ModifiedOnly).toMap(), QVariantMap());
        entry.setLogEntryID(7);
        QCOMPARE(entry.toJSON(SystemData::ModifiedOnly).toMap(), (QVariantMap{{"log_entry_id", 7}}));
        entry.setInTime(Timecode(10, 0, 0, 0, kNtscNonDrop));
        QCOMPARE(entry.toJSON(SystemData::ModifiedOnly).toMap().value("in_time"),
                 QVariant("10:00:00:00:30000/1001 nd"));
        // An invalid timecode stands for no time. The full form then leaves the key out, where a
        // moment ago it would have held the text.
        entry.setInTime(Timecode());
        QVERIFY(entry.toJSON(SystemData::ModifiedOnly).toMap().value("in_time").isNull());
        QVERIFY(!entry.toJSON(0).toMap().contains("in_time"));
    }

    void read_data()
    {
        // Each row is read into the entry that read() prepares: id 5, in time 01:00:00:00:25/1,
        // event "e", blue, created on 1 January 2020. An expected value equal to one of these
        // means that the stored value was kept.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("field"); // -1: nothing marked
        QTest::addColumn<QString>("warning");

        QTest::newRow("in time") << QByteArray(R"({"in_time": "10:00:00:00:25/1"})") << "in"
                                 << QVariant("10:00:00:00:25/1") << 3 << QString();
        // Null is an order to clear, not junk: the time becomes invalid, which prints as dashes,
        // and the field is marked.
        QTest::newRow("in time null clears") << QByteArray(R"({"in_time": null})") << "in"
                                             << QVariant("--:--:--:--:--") << 3 << QString();
        // Junk must not overwrite the stored time nor be sent back as a change.
        QTest::newRow("in time junk kept") << QByteArray(R"({"in_time": "10:00:00:00"})") << "in"
                                           << QVariant("01:00:00:00:25/1") << -1
                                           << "readTimecode - ignoring unreadable";
        // Fields out of range would be zeroed by the constructor, or kept as a label
        // that does not exist; either way the server's value would be overwritten.
        QTest::newRow("in time minute 61 kept") << QByteArray(R"({"in_time": "10:61:00:00:25/1"})") << "in"
                                                << QVariant("01:00:00:00:25/1") << -1
                                                << "readTimecode - ignoring unreadable";
        // At 25 frames a second the frames run from 0 to 24, so 25 is the first number that does
        // not exist.
        QTest::newRow("in time frame 25 kept") << QByteArray(R"({"in_time": "10:00:00:25:25/1"})") << "in"
                                               << QVariant("01:00:00:00:25/1") << -1
                                               << "readTimecode - ignoring unreadable";
        // Reading keeps the server's 9 as it is. The limit of 1 to 5 belongs to setRating(), as
        // setters() shows.
        QTest::newRow("rating unclamped") << QByteArray(R"({"rating": 9})") << "rating" << QVariant(9) << 8 << QString();
        // Null and text that is no number both leave the default of 3 and set no mark.
        QTest::newRow("rating null") << QByteArray(R"({"rating": null})") << "rating" << QVariant(3) << -1 << QString();
        QTest::newRow("rating junk") << QByteArray(R"({"rating": "many"})") << "rating" << QVariant(3) << -1 << QString();
        // Text "1" and the number 0 both count as booleans. In the 0 row the value equals the
        // default, so the mark is what proves that the key was read; null leaves no mark.
        QTest::newRow("approved text 1") << QByteArray(R"({"approved": "1"})") << "approved" << QVariant(true) << 17 << QString();
        QTest::newRow("approved 0") << QByteArray(R"({"approved": 0})") << "approved" << QVariant(false) << 17 << QString();
        QTest::newRow("approved null") << QByteArray(R"({"approved": null})") << "approved" << QVariant(false) << -1 << QString();
        QTest::newRow("event unchanged still marks") << QByteArray(R"({"event": "e"})") << "event" << QVariant("e") << 14 << QString();
        // Source names are compared with their case: "qc" gives 2 and "QC" gives 0, yet both rows
        // mark the field.
        QTest::newRow("source qc") << QByteArray(R"({"source": "qc"})") << "source" << QVariant(2) << 12 << QString();
        QTest::newRow("source QC") << QByteArray(R"({"source": "QC"})") << "source" << QVariant(0) << 12 << QString();
        QTest::newRow("color name") << QByteArray(R"({"color": "red"})") << "color" << QVariant("#ff0000") << 11 << QString();
        QTest::newRow("color junk kept") << QByteArray(R"({"color": "reddish"})") << "color" << QVariant("#0000ff") << -1
                                         << "readColor - ignoring unreadable";
        QTest::newRow("created junk kept") << QByteArray(R"({"created_date": "soon"})") << "created"
                                           << QVariant(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC)) << -1 << QString();
        // A missing id keeps the 5, but a null or unreadable one replaces it with -1, which stands
        // for none. None of the three marks a field.
        QTest::newRow("id missing kept") << QByteArray(R"({})") << "id" << QVariant(5) << -1 << QString();
        QTest::newRow("id null is none") << QByteArray(R"({"log_entry_id": null})") << "id" << QVariant(-1) << -1 << QString();
        QTest::newRow("id junk is none") << QByteArray(R"({"log_entry_id": "x"})") << "id" << QVariant(-1) << -1 << QString();
        // Unlike the id, a missing uuid is cleared, so reading a partial body into an existing
        // entry costs it its uuid.
        QTest::newRow("uuid missing clears") << QByteArray(R"({})") << "uuid" << QVariant(QUuid()) << -1 << QString();
    }

    void read()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, getter);
        QFETCH(QVariant, value);
        QFETCH(int, field);
        QFETCH(QString, warning);

        LogEntryData entry;
        entry.setLogEntryID(5);
        entry.setUuid(QUuid::createUuid());
        entry.setInTime(Timecode(1, 0, 0, 0, k25));
        entry.setEvent("e");
        entry.setColor(Qt::blue);
        entry.setCreatedDate(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
        // The setters above leave marks of their own. They are cleared so that the set compared at
        // the end holds just what the read marked.
        entry.clearModified();
        // ignoreMessage() must come before the read. It also fails the test when the message does
        // not arrive, so it demands the warning as well as hiding it. escape() makes the text a
        // literal pattern that may match anywhere in the message.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
        QVERIFY(entry.fromJSON(map(json)));

        // Each branch is wrapped in a QVariant because the conditional operator needs one common
        // type. An unknown getter name falls through to the uuid.
        const QVariant actual = getter == "in"         ? QVariant(entry.inTime().toString(Timecode::FormatWithRate))
                                : getter == "rating"   ? QVariant(entry.rating())
                                : getter == "approved" ? QVariant(entry.isApproved())
                                : getter == "event"    ? QVariant(entry.event())
                                : getter == "source"   ? QVariant(entry.source())
                                : getter == "color"    ? QVariant(entry.color().name())
                                : getter == "created"  ? QVariant(entry.createdDate())
                                : getter == "id"       ? QVariant(entry.logEntryID())
                                                       : QVariant(entry.uuid());
        QCOMPARE(actual, value);
        // The whole set is compared, so a row also fails when reading one key marks a second
        // field.
        QCOMPARE(entry.modifiedFields(), field < 0 ? QSet<int>() : QSet<int>{field});
    }

    // A body the server sends with a null custom value of a typed field reads,
    // and the null is never written back (least of all typed "std::nullptr_t").
    void nullCustomValue()
    {
        LogEntryData entry;
        QVERIFY(entry.fromJSON(map(R"({"log_entry_id": 3, "custom": {"take": null, "mood": "calm", "tint": null},
                                        "customtypes": {"take": "int", "mood": "QString", "tint": "QColor"}})")));
        // Values and types must lose the null entries together, so that both maps go on naming the
        // same keys: of take, mood and tint only mood is left.
        const QVariantMap written = entry.toJSON(0).toMap();
        QCOMPARE(written.value("custom").toMap(), (QVariantMap{{"mood", "calm"}}));
        QCOMPARE(written.value("customtypes").toMap(), (QVariantMap{{"mood", "QString"}}));
    }

    void setters()
    {
        LogEntryData entry;
        // 3 is already the default, and setting an equal value leaves no mark.
        entry.setRating(3);
        QVERIFY(!entry.isModified());
        // The setter pulls values into the range 1 to 5: 0 becomes 1 and 9 becomes 5.
        entry.setRating(0);
        QCOMPARE(entry.rating(), 1);
        entry.setRating(9);
        QCOMPARE(entry.rating(), 5);
        entry.clearModified();
        // The second argument false stores the value without marking it, so it would not be sent
        // as a change.
        entry.setName("n", false);
        QCOMPARE(entry.name(), QString("n"));
        QVERIFY(!entry.isModified());

        entry.setLogEntryID(5);
        entry.setCaptureID(6);
        // The entry id and the capture id are not enough; a uuid is required as well.
        QVERIFY(!entry.isValid());
        entry.setUuid(QUuid::createUuid());
        QVERIFY(entry.isValid());

        // Sources are bit flags: 9 is 1 + 8 and lists two names, and 0 lists none.
        // sourceToString() names a single flag, so 3, being 1 + 2, comes out as "unknown".
        QCOMPARE(LogEntryData::sourceNames(9), QStringList({"user", "import"}));
        QCOMPARE(LogEntryData::sourceNames(0), QStringList());
        QCOMPARE(LogEntryData::sourceToString(3), QString("unknown"));
    }

    void listTimes()
    {
        QList<LogEntryData> entries{LogEntryData(Timecode(10, 0, 0, 0, k25), "a", Qt::red),
                                    LogEntryData(Timecode(10, 0, 0, 0, k25), Timecode(), "b", "c", Qt::red)};
        // A zero offset must leave the entries unmarked, or the whole list would be sent as
        // changed.
        LogEntryData::offsetTimes(entries, Timecode(0, 0, 0, 0, k25));
        QVERIFY(!entries[0].isModified());
        LogEntryData::offsetTimes(entries, Timecode(1, 0, 0, 0, k25));
        QCOMPARE(entries[0].inTime(), Timecode(11, 0, 0, 0, k25));
        QCOMPARE(entries[0].modifiedFields(), QSet<int>{3});
        // A missing out time stays missing. Adding the hour to it must not turn it into a time of
        // its own.
        QVERIFY(!entries[1].outTime().isValid());

        QList<LogEntryData> converted{LogEntryData(Timecode(0, 0, 1, 0, k25), "a", Qt::red)};
        // The conversion keeps the clock time and not the frame count: 00:00:01:00 is frame 25 at
        // the old rate and frame 50 at the new one.
        LogEntryData::convertTimes(converted, FrameRate(50, 1, false));
        QCOMPARE(converted[0].inTime(), Timecode(0, 0, 1, 0, FrameRate(50, 1, false)));
    }

    void captureMarker()
    {
        OldCaptureMarker marker;
        // Even the full form of a new marker is empty, where a new log entry writes four defaults.
        QCOMPARE(marker.toJSON(0).toMap(), QVariantMap());
        marker.setTime(Timecode(1, 0, 0, 0, k25));
        QCOMPARE(marker.toJSON(0).toMap(), (QVariantMap{{"time", "01:00:00:00:25/1"}}));

        marker.setMarkerID(12);
        marker.setCaptureID(3);
        marker.setMarkerUuid(QUuid::createUuid());
        marker.clearModified();
        const QVariantMap ids = marker.toJSON(SystemData::ModifiedOnly).toMap();
        // The ids go out although nothing is marked, so a change can be matched to its marker.
        // QVariantMap returns its keys sorted, so the expected list has to be in that order.
        QCOMPARE(ids.keys(), QStringList({"capture_id", "marker_id", "marker_uuid"}));

        // The body has no ids, which resets both to -1, whereas a log entry keeps an id that is
        // missing. The unreadable date is ignored without a mark, but the empty text further down
        // is an order to clear and does set one.
        QVERIFY(marker.fromJSON(QVariantMap{{"modified", "yesterday"}}));
        QCOMPARE(marker.markerID(), -1);
        QCOMPARE(marker.captureID(), -1);
        QVERIFY(!marker.isFieldModified(OldCaptureMarker::ModifiedField));
        QVERIFY(marker.fromJSON(QVariantMap{{"modified", ""}}));
        QVERIFY(marker.isFieldModified(OldCaptureMarker::ModifiedField));
    }

    void sequenceMarker()
    {
        SequenceMarkerData marker;
        marker.setLogEntryID(8);
        marker.setUuid(QUuid::createUuid());
        marker.setInTime(Timecode(0, 0, 1, 0, k25));
        QVERIFY(marker.isValid()); // no capture needed
        QVariantMap json = marker.toJSON(0).toMap();
        // Id and uuid go out under the marker's own names, and the log entry's names must not
        // appear beside them.
        QCOMPARE(json.value("sequence_marker_id"), QVariant(8));
        QVERIFY(json.contains("sequence_marker_uuid"));
        QVERIFY(!json.contains("log_entry_id") && !json.contains("log_entry_uuid") && !json.contains("in_time"));
        QCOMPARE(json.value("time_in_sequence"), QVariant("00:00:01:00:25/1"));

        // Once a sequence entry is set, the time goes out relative to it and under the other key,
        // replacing time_in_sequence.
        marker.setSequenceEntryID(4);
        marker.setTimeInSequence(Timecode(0, 0, 2, 0, k25));
        json = marker.toJSON(0).toMap();
        QVERIFY(!json.contains("time_in_sequence"));
        QCOMPARE(json.value("time_in_sequence_entry"), QVariant("00:00:02:00:25/1"));

        marker.clearModified();
        marker.setSequenceEntryID(5);
        json = marker.toJSON(SystemData::ModifiedOnly).toMap();
        // Just the entry id was changed after the marks were cleared, so the time stays out and
        // the marker's own ids come along.
        QCOMPARE(json.keys(), QStringList({"sequence_entry_id", "sequence_marker_id", "sequence_marker_uuid"}));

        SequenceMarkerData read;
        // The two keys do not overwrite each other: the empty one leaves inTime() invalid, and
        // timeInSequence() returns the ten seconds of the other. The empty text counts as
        // clearing, so field 3 is marked although there was no time before.
        QVERIFY(read.fromJSON(QVariantMap{{"time_in_sequence", ""}, {"time_in_sequence_entry", "00:00:10:00:25/1"}}));
        QVERIFY(!read.inTime().isValid());
        QCOMPARE(read.timeInSequence(), Timecode(0, 0, 10, 0, k25));
        QVERIFY(read.isFieldModified(3));
    }
};

// Runs with a QCoreApplication and no window system. QColor is a plain value class and works
// without one.
QTEST_GUILESS_MAIN(TestLogEntryData)
#include "tst_logentrydata.moc"
