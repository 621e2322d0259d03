// Properties every record type keeps, checked over a full sample body of each:
// the written form reads back to the same record, reading a body twice changes
// nothing, and a ModifiedOnly write carries exactly the keys that were marked.

#include "recordcases.h"
#include "recordcases_storage.h"
#include "support/messagelog.h"

#include "media/timecode.h"

#include <QRegularExpression>
#include <QUuid>
#include <QSet>
#include <QTest>

using RecordCases::Case;
using RecordCases::wire;

namespace {

// Sets allow the difference and intersection used on key lists below. The list is held in a
// variable because begin and end must come from the same container; two calls of keys() would give
// two.
QSet<QString> keysOf(const QJsonObject &object)
{
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// QSet has no fixed order; sorting keeps the failure messages the same from run to run.
QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

} // namespace

// The tests with a _data slot run once per record case. The cases are gathered when the object is
// constructed and not changed afterwards, so the references that tests take into m_cases stay
// valid.
class TestRecordProperties : public QObject
{
    Q_OBJECT

    QVector<Case> m_cases = RecordCases::all() + RecordCases::storageAndUsers();

    // Rows carry an index instead of the case, so Case need not be a metatype. The case name
    // becomes the row name and so shows in failures.
    void addRows()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < m_cases.size(); ++i)
            QTest::newRow(qPrintable(m_cases.at(i).name)) << i;
    }

private slots:
    // QtTest runs this before the other tests and skips them if it fails, so a sample that does
    // not parse is reported as that and not as a failure of its record.
    void initTestCase()
    {
        for (const Case &c : qAsConst(m_cases))
            QVERIFY2(RecordCases::parse(c.body).isValid(), qPrintable(c.name));
    }

    void roundTrip_data() { addRows(); }
    void roundTrip()
    {
        QFETCH(int, index);
        const Case &c = m_cases.at(index);
        auto first = c.make();
        QVERIFY(first->fromJSON(RecordCases::parse(c.body)));
        const QJsonObject written = wire(first->toJSON(0));
        auto second = c.make();
        QVERIFY(second->fromJSON(written.toVariantMap()));
        // Compared with the first write, not with the sample body, so a value the reader
        // normalises is accepted as long as it is stable from then on.
        QCOMPARE(wire(second->toJSON(0)), written);
        // A copy carries the same record and the same marks.
        auto copy = c.copy(*first);
        QCOMPARE(wire(copy->toJSON(0)), written);
        QCOMPARE(copy->modifiedFields(), first->modifiedFields());
    }

    void readTwice_data() { addRows(); }
    void readTwice()
    {
        QFETCH(int, index);
        const Case &c = m_cases.at(index);
        const QVariant body = RecordCases::parse(c.body);
        auto record = c.make();
        QVERIFY(record->fromJSON(body));
        const QJsonObject once = wire(record->toJSON(0));
        const QSet<int> marks = record->modifiedFields();
        // The same object reads the body again. Lists that append instead of replacing, or marks
        // set only by the second reading, would show here.
        QVERIFY(record->fromJSON(body));
        QCOMPARE(wire(record->toJSON(0)), once);
        QCOMPARE(record->modifiedFields(), marks);
    }

    void modifiedOnlyWritesMarkedKeys_data() { addRows(); }
    void modifiedOnlyWritesMarkedKeys()
    {
        QFETCH(int, index);
        const Case &c = m_cases.at(index);
        if (!c.tracksMarks)
            QSKIP("the record's own keys do not depend on marks");
        // The full write supplies the keys to try. Each is then read alone, or with its group,
        // into a new record.
        auto full = c.make();
        QVERIFY(full->fromJSON(RecordCases::parse(c.body)));
        const QJsonObject written = wire(full->toJSON(0));
        for (const QString &key : written.keys()) {
            // A key stands alone unless the case lists it in a group of keys that belong together.
            // If several groups name it, the last one counts.
            QStringList group{key};
            for (const QStringList &g : c.groups) {
                if (g.contains(key))
                    group = g;
            }
            // A group may name keys that this sample does not write; those are left out of the
            // body.
            QJsonObject single;
            for (const QString &k : qAsConst(group)) {
                if (written.contains(k))
                    single.insert(k, written.value(k));
            }
            auto record = c.make();
            QVERIFY(record->fromJSON(single.toVariantMap()));
            // Same values but no marks: what this copy still writes under ModifiedOnly is written
            // regardless of marks and must not count as an effect of the key.
            auto clean = c.copy(*record);
            clean->clearModified();
            QVERIFY(!clean->isModified());
            const QSet<QString> always = keysOf(wire(clean->toJSON(Kelm::SystemData::ModifiedOnly)));
            const QSet<QString> extra = keysOf(wire(record->toJSON(Kelm::SystemData::ModifiedOnly))) - always;
            // Stays empty for keys the case lists as unmarked. Otherwise it is the group's written
            // keys minus the constant ones: with group a, b and a constant id, the record writes
            // a, b and id, and both sides come to a, b. For the key id itself both sides are
            // empty.
            QSet<QString> expected;
            if (!c.unmarked.contains(key))
                expected = (QSet<QString>(group.begin(), group.end()) & keysOf(written)) - always;
            QVERIFY2(extra == expected, qPrintable(QStringLiteral("key %1: wrote %2, expected %3")
                                                       .arg(key, sorted(extra).join(','), sorted(expected).join(','))));
        }
    }

    void wrongBodyFails_data() { addRows(); }
    void wrongBodyFails()
    {
        QFETCH(int, index);
        const Case &c = m_cases.at(index);
        auto record = c.make();
        QVERIFY(record->fromJSON(RecordCases::parse(c.body)));
        const QJsonObject before = wire(record->toJSON(0));
        // No value at all, a list, and a text that merely looks like an object: the string is not
        // parsed, so it fails too.
        for (const QVariant &wrong : {QVariant(), QVariant(QVariantList{1, 2}), QVariant(QStringLiteral("{}"))}) {
            // One call covers one message, so it is repeated for each body.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("body is not an object"));
            QVERIFY(!record->fromJSON(wrong));
        }
        // An error reply is an object too, but no record: read as one it would
        // reset every field its reader resets.
        for (const QByteArray &reply : {QByteArray(R"({"error": "no such record"})"),
                                        QByteArray(R"({"error": {"code": 404}, "message": "not found", "status": 404})")}) {
            // A new log for each reply, so the warning of the first cannot satisfy the check for
            // the second.
            TestSupport::MessageLog log;
            QVERIFY(!record->fromJSON(RecordCases::parse(reply)));
            QVERIFY2(log.contains(QtWarningMsg, QStringLiteral("body is an error reply")), qPrintable(log.warningText()));
        }
        // Compared once after the five refused bodies: a reader that changes fields before it
        // refuses would show here.
        QCOMPARE(wire(record->toJSON(0)), before);
    }

    // A uuid or timecode text that does not parse is not taken and not marked: it
    // reads as if the key were missing, or leaves the value as it was, but never
    // becomes a value of its own that an update would send over the server's.
    void unreadableValuesChangeNothing_data() { addRows(); }
    void unreadableValuesChangeNothing()
    {
        QFETCH(int, index);
        const Case &c = m_cases.at(index);
        auto full = c.make();
        QVERIFY(full->fromJSON(RecordCases::parse(c.body)));
        // Marks from the full body would otherwise hide a mark set by the unreadable value.
        full->clearModified();
        const QJsonObject written = wire(full->toJSON(0));
        int checked = 0;
        for (const QString &key : written.keys()) {
            const QString text = written.value(key).toString();
            // Stays empty, and the key untested, unless its current value is a readable uuid or
            // timecode. The bad timecodes are well formed but out of range: minute 61, and frame
            // 25 at 25 frames per second, where frames run from 0 to 24.
            QStringList junk;
            const bool uuidKey = key.contains(QLatin1String("uuid")) || key == QLatin1String("recording_id");
            if (uuidKey && !QUuid(text).isNull())
                junk = QStringList{QStringLiteral("not-a-uuid"), QStringLiteral("{12345678-1234}")};
            else if (Media::Timecode::fromString(text, Media::Timecode::FormatWithRate, Media::FrameRate()).isValid())
                junk = QStringList{QStringLiteral("10:61:00:00:25/1"), QStringLiteral("10:00:00:25:25/1")};
            for (const QString &bad : qAsConst(junk)) {
                // Shows what reading does when the key is missing, including any resets. The
                // unrelated key keeps the body from being empty.
                auto untouched = c.copy(*full);
                QVERIFY(untouched->fromJSON(QVariantMap{{QStringLiteral("unrelated"), 1}}));
                auto record = c.copy(*full);
                TestSupport::MessageLog log;
                // The result is not checked, since the rule concerns only the value and the marks
                // left behind.
                record->fromJSON(QVariantMap{{QStringLiteral("unrelated"), 1}, {key, bad}});
                const QJsonValue value = wire(record->toJSON(0)).value(key);
                // Two outcomes are allowed: the old value, or the one a missing key leaves.
                QVERIFY2(value == written.value(key) || value == wire(untouched->toJSON(0)).value(key),
                         qPrintable(QStringLiteral("%1 = %2").arg(key, bad)));
                // Marks are compared with the copy that lacked the key and not with an empty set,
                // because reading may set marks for missing keys.
                QVERIFY2(record->modifiedFields() == untouched->modifiedFields(),
                         qPrintable(QStringLiteral("%1 = %2 marked").arg(key, bad)));
                ++checked;
            }
        }
        // Without this, a record that has no such value would pass though nothing had been tested.
        if (checked == 0)
            QSKIP("the record has no uuid or timecode of its own");
    }
};

QTEST_GUILESS_MAIN(TestRecordProperties)
#include "tst_recordproperties.moc"
