// The nine marker and log-entry messages reach the marker register as one
// signal each, with exactly the ids the table names; malformed ids emit
// nothing, and keys are matched exactly.

#include "markers/markerregister.h"
#include "markers/markersmessagehandler.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// One row of the message table: the key, the names of its two ids and the signal it must cause. A
// row is known by its index, which table() receives as kind and expectedArguments() switches on.
struct Kind
{
    const char *key;
    const char *firstId;
    const char *secondId;
    const char *signal;
    // Which ids must be valid for the signal: 1 the first, 2 the second, 3 both.
    int needs;
};

// The order counts: expectedArguments() goes by index, so moving a row means changing the cases
// there, and a new row also raises the 9 in table_data(). An added sequence marker needs just its
// sequence id; its update and deletion need just the marker id.
const Kind kinds[] = {
    { "sequence:marker:added", "sequence_id", "sequence_marker_id", SIGNAL(sequenceMarkerAdded(int, int, bool)), 1 },
    { "sequence:marker:updated", "sequence_id", "sequence_marker_id", SIGNAL(sequenceMarkerUpdated(int, bool)), 2 },
    { "sequence:marker:deleted", "sequence_id", "sequence_marker_id", SIGNAL(sequenceMarkerDeleted(int, bool)), 2 },
    { "capture:marker:added", "capture_id", "marker_id", SIGNAL(clipMarkerAdded(int, bool)), 3 },
    { "capture:marker:updated", "capture_id", "marker_id", SIGNAL(clipMarkerUpdated(int, bool)), 3 },
    { "capture:marker:deleted", "capture_id", "marker_id", SIGNAL(clipMarkerDeleted(int, bool)), 3 },
    { "capture:logging:added", "capture_id", "log_entry_id", SIGNAL(clipLogEntryAdded(int, int)), 3 },
    { "capture:logging:updated", "capture_id", "log_entry_id", SIGNAL(clipLogEntryUpdated(int, int)), 3 },
    { "capture:logging:deleted", "capture_id", "log_entry_id", SIGNAL(clipLogEntryDeleted(int, int)), 3 },
};

//! The arguments the table says each signal carries for ids 11 and 22.
QVariantList expectedArguments(int index)
{
    // The false flag marks a change made by another client. An added clip marker (case 3) names
    // its capture, 11, while its update and deletion name the marker, 22.
    switch (index) {
    case 0:
        return { 11, 22, false };
    case 1:
    case 2:
        return { 22, false };
    case 3:
        return { 11, false };
    case 4:
    case 5:
        return { 22, false };
    default:
        return { 11, 22 };
    }
}

} // namespace

// The test functions make their own handlers, but the signals come from the one shared register. A
// spy counts from its creation, so signals of earlier rows do not show up in later ones.
class TestMarkerMessages : public QObject
{
    Q_OBJECT

private slots:
    void table_data()
    {
        QTest::addColumn<int>("kind");
        // QVariant columns let a row pass an id as number, text or double, or leave it invalid to
        // stand for a missing one.
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<bool>("emitted");
        for (int i = 0; i < 9; ++i) {
            const Kind &kind = kinds[i];
            const QByteArray name = kind.key;
            QTest::newRow(name + " valid") << i << QVariant(11) << QVariant(22) << true;
            QTest::newRow(name + " valid as text and double") << i << QVariant("11") << QVariant(22.0) << true;
            // The value of needs is used as a bit mask. With needs 1, a first id of 0 gives !(1 &
            // 1), no signal, while a second id of 0 gives !(1 & 2), still a signal.
            QTest::newRow(name + " first 0") << i << QVariant(0) << QVariant(22) << !(kind.needs & 1);
            QTest::newRow(name + " second 0") << i << QVariant(11) << QVariant(0) << !(kind.needs & 2);
            QTest::newRow(name + " first missing") << i << QVariant() << QVariant(22) << !(kind.needs & 1);
            QTest::newRow(name + " second missing") << i << QVariant(11) << QVariant() << !(kind.needs & 2);
            // 4294967307 is 2^32 + 11, so cutting it to 32 bits would yield the valid id 11. The
            // row demands that it be refused instead.
            QTest::newRow(name + " first beyond 32 bits") << i << QVariant(4294967307.0) << QVariant(22)
                                                          << !(kind.needs & 1);
            QTest::newRow(name + " negative second") << i << QVariant(11) << QVariant(-22) << !(kind.needs & 2);
        }
    }

    void table()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        QFETCH(bool, emitted);
        MarkersMessageHandler handler;
        QList<QSignalSpy *> spies;
        // All nine signals are watched for each row, so a message that emits the wrong signal
        // fails as well as one that emits none.
        for (const Kind &each : kinds)
            spies.append(new QSignalSpy(Markers::MarkerRegister::instance(), each.signal));
        QVariantMap value;
        // An invalid variant leaves the key out of the map altogether, which is what the "missing"
        // rows test.
        if (first.isValid())
            value.insert(QLatin1String(kinds[kind].firstId), first);
        if (second.isValid())
            value.insert(QLatin1String(kinds[kind].secondId), second);
        // The result tells whether the key is known, not whether a signal went out: it is true for
        // malformed ids too.
        QVERIFY(handler.handleMessage(QLatin1String(kinds[kind].key), value));
        for (int i = 0; i < spies.size(); ++i)
            QCOMPARE(spies.at(i)->count(), i == kind && emitted ? 1 : 0);
        if (emitted && kind == 0) {
            // An added sequence marker announces its sequence whatever its own id.
            QCOMPARE(spies.at(kind)->first().value(0).toInt(), 11);
            // The second id may be malformed here, so the expected number is taken from the
            // handler's own conversion rather than fixed at 22.
            QCOMPARE(spies.at(kind)->first().value(1).toInt(), MarkersMessageHandler::idFrom(second));
        } else if (emitted) {
            QCOMPARE(spies.at(kind)->first(), expectedArguments(kind));
        }
        qDeleteAll(spies);
    }

    void otherKeysAreNotHandled_data()
    {
        QTest::addColumn<QString>("key");
        // Each near miss would pass under a looser match: ignoring case, trimming spaces or
        // comparing only the start.
        QTest::newRow("case") << "Sequence:marker:added";
        QTest::newRow("upper") << "CAPTURE:LOGGING:DELETED";
        QTest::newRow("prefix") << " sequence:marker:updated";
        QTest::newRow("suffix") << "capture:marker:added:";
        QTest::newRow("other") << "file:added";
        QTest::newRow("empty") << "";
    }

    void otherKeysAreNotHandled()
    {
        QFETCH(QString, key);
        MarkersMessageHandler handler;
        QSignalSpy spy(Markers::MarkerRegister::instance(), SIGNAL(sequenceMarkerAdded(int, int, bool)));
        // Valid ids for all the messages are present, so the key alone can be the reason for the
        // refusal.
        const QVariantMap value{ { "sequence_id", 1 }, { "sequence_marker_id", 2 }, { "capture_id", 3 },
                                 { "marker_id", 4 }, { "log_entry_id", 5 } };
        QVERIFY(!handler.handleMessage(key, value));
        QCOMPARE(spy.count(), 0);
    }

    void valueThatIsNoMap()
    {
        MarkersMessageHandler handler;
        QSignalSpy spy(Markers::MarkerRegister::instance(), SIGNAL(sequenceMarkerAdded(int, int, bool)));
        // A known key counts as handled even when its value is a list or a string; there are just
        // no ids to announce.
        QVERIFY(handler.handleMessage(QStringLiteral("sequence:marker:added"), QVariantList{ 1, 2 }));
        QVERIFY(handler.handleMessage(QStringLiteral("sequence:marker:added"), QStringLiteral("{}")));
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_MAIN(TestMarkerMessages)
#include "tst_markermessages.moc"
