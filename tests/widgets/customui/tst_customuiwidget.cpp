// The field-editor family: every editor kind takes a value through the factory
// and gives back exactly what was stored; read-only fields cannot be edited.

#include "widgets/customui/checklistcomboboxcustomui.h"
#include "widgets/customui/comboboxcustomui.h"
#include "widgets/customui/customfield.h"
#include "widgets/customui/customuiwidget.h"
#include "widgets/customui/filesizecustomui.h"
#include "widgets/customui/filesizeedit.h"
#include "widgets/customui/relativedatecustomui.h"
#include "widgets/customui/relativedateedit.h"
#include "widgets/customui/relativedatetimecustomui.h"
#include "widgets/customui/relativedatetimeedit.h"
#include "widgets/checklistcombobox.h"
#include "widgets/int64spinbox.h"
#include "widgets/wrappingtextedit.h"

#include "support/messagelog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <limits>

// The data tables below have columns of type QVariant, so that one table can carry numbers, dates,
// colours and texts alike, and QTest::addColumn accepts only types known to the meta-type system.
Q_DECLARE_METATYPE(QVariant)

namespace {

// With the defaults this gives an editable field without a list of choices, which the fieldEditors
// rows expect to become a plain text editor when the type is QString.
Kelm::CustomField field(int type, Kelm::CustomMetaDataField::Attributes attributes = Kelm::CustomMetaDataField::Editable,
                        const QStringList &values = {}, bool multi = false)
{
    Kelm::CustomMetaDataFieldData data;
    data.setID(7);
    data.setType(type);
    data.setAttributes(attributes);
    data.setMultiSelect(multi);
    QList<Kelm::CustomMetaDataFieldValuesDataValue> list;
    for (const QString &text : values) {
        Kelm::CustomMetaDataFieldValuesDataValue value;
        value.setValue(text);
        list.append(value);
    }
    Kelm::CustomMetaDataFieldValuesData allowed;
    allowed.setValues(list);
    // The allowed values are set even when the list is empty. An empty list therefore has to count
    // as "no restriction" and not as "nothing may be chosen": the "text" row passes one and still
    // expects a free text editor.
    data.setAllowedValues(allowed);
    return Kelm::CustomField(data);
}

// Kept as an int because a value streamed into a test row must have exactly the type of its
// column, and "type" is an int column. The QMetaType enumerators are wrapped in int() for the same
// reason.
const int FileSize = CustomUIWidget::FileSizeType;

} // namespace

// QTest runs each private slot as a test, and a slot with a _data partner once per row of the
// table that the partner fills. The class has no members: each test builds its own editors, so the
// tests can run in any order or alone.
class TestCustomUIWidget : public QObject
{
    Q_OBJECT

private slots:
    // Each row: an editor from the factory is given a stored value and must read
    // back exactly that value (or, where noted, the value it normalises to).
    void roundTrip_data()
    {
        QTest::addColumn<int>("type");
        // Picks the second kind of editor for a type. In the rows below it is true only for QDate
        // and QDateTime, where the value is a period and not a point in time.
        QTest::addColumn<bool>("alternative");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("readBack");

        // Larger than 4294967296, the number of values 32 bits can hold, so an editor that went
        // through a 32-bit integer would lose the upper part.
        const qlonglong big = 5000000000LL;
        QTest::newRow("bool") << int(QMetaType::Bool) << false << QVariant(true) << QVariant(true);
        QTest::newRow("int") << int(QMetaType::Int) << false << QVariant(-123456) << QVariant(-123456);
        QTest::newRow("int64 beyond 32 bits") << int(QMetaType::LongLong) << false << QVariant(big) << QVariant(big);
        QTest::newRow("int64 min") << int(QMetaType::LongLong) << false
                                   << QVariant(std::numeric_limits<qlonglong>::min())
                                   << QVariant(std::numeric_limits<qlonglong>::min());
        // 18446744073709551615 fits neither a signed 64-bit integer nor a double, which would
        // round it up by one. The row passes only if the value stays unsigned all the way.
        QTest::newRow("uint64 max") << int(QMetaType::ULongLong) << false
                                    << QVariant(std::numeric_limits<qulonglong>::max())
                                    << QVariant(std::numeric_limits<qulonglong>::max());
        // 4000000000 is above 2147483647, the limit of a signed 32-bit spin box, so unsigned
        // 32-bit values need a wider editor than int does.
        QTest::newRow("uint32 above int range") << int(QMetaType::UInt) << false << QVariant(4000000000u)
                                                << QVariant(4000000000u);
        QTest::newRow("double") << int(QMetaType::Double) << false << QVariant(2.5) << QVariant(2.5);
        // Surrounding blanks are dropped on reading, so stored and expected values differ here.
        // The second pass in roundTrip then stores "x" and must get "x" again.
        QTest::newRow("text trimmed") << int(QMetaType::QString) << false << QVariant("  x ") << QVariant("x");
        QTest::newRow("link as text") << int(QMetaType::QUrl) << false << QVariant("example.org")
                                      << QVariant("example.org");
        QTest::newRow("date") << int(QMetaType::QDate) << false << QVariant(QDate(2021, 2, 28))
                              << QVariant(QDate(2021, 2, 28));
        QTest::newRow("time") << int(QMetaType::QTime) << false << QVariant(QTime(13, 14, 15))
                              << QVariant(QTime(13, 14, 15));
        // The UTC time specification keeps the row independent of the time zone of the machine
        // that runs it.
        const QDateTime dt(QDate(2020, 5, 6), QTime(7, 8, 9), Qt::UTC);
        QTest::newRow("date-time") << int(QMetaType::QDateTime) << false << QVariant(dt) << QVariant(dt);
        QTest::newRow("colour in palette") << int(QMetaType::QColor) << false << QVariant(QColor(Qt::blue))
                                           << QVariant(QColor(Qt::blue));
        // A colour may be stored as a name but is read back as a QColor; #800000 is Qt::darkRed.
        // Since roundTrip stores the read value again, this row covers both input forms.
        QTest::newRow("colour by name") << int(QMetaType::QColor) << false << QVariant("#800000")
                                        << QVariant(QColor(Qt::darkRed));
        // The table is stored as JSON text, one inner array per row. The comparison is between
        // texts, so the editor has to write the compact form without blanks.
        QTest::newRow("subject table") << int(QMetaType::QVariantMap) << false
                                       << QVariant(R"([["a","b"],["c","d"]])") << QVariant(R"([["a","b"],["c","d"]])");
        QTest::newRow("subject table empty") << int(QMetaType::QVariantMap) << false << QVariant(QString())
                                             << QVariant(QString());
        // Sizes: the largest unit that divides the size, and the whole size back.
        QTest::newRow("size 3 MB") << FileSize << false << QVariant(qulonglong(3145728)) << QVariant(qulonglong(3145728));
        // 1536 is one and a half times 1024, so no unit above the byte divides it. Rounding to a
        // larger unit would change the stored size.
        QTest::newRow("size 1536 B") << FileSize << false << QVariant(qulonglong(1536)) << QVariant(qulonglong(1536));
        // 20000000 / 1024 is 19531.25, so this size too can only be kept exactly as a count of
        // bytes.
        QTest::newRow("size 20000000") << FileSize << false << QVariant(qulonglong(20000000))
                                       << QVariant(qulonglong(20000000));
        QTest::newRow("size 0") << FileSize << false << QVariant(qulonglong(0)) << QVariant(qulonglong(0));
        // 2 << 60 is 2305843009213693952. The cast comes before the shift because shifting a plain
        // int by 60 bits is undefined.
        QTest::newRow("size 2 EB") << FileSize << false << QVariant(qulonglong(2) << 60) << QVariant(qulonglong(2) << 60);
        // Periods, in the stored encoding counted from 1 January 1900.
        QTest::newRow("10 days") << int(QMetaType::QDate) << true << QVariant(QDate(1900, 1, 11))
                                 << QVariant(QDate(1900, 1, 11));
        // January has 31 days, so day 45 after 1 January is 31 + 14 days on: 15 February.
        QTest::newRow("45 days") << int(QMetaType::QDate) << true << QVariant(QDate(1900, 2, 15))
                                 << QVariant(QDate(1900, 2, 15));
        // 1 March is two months after the start, but also 59 days (31 + 28, as 1900 was no leap
        // year). Both readings encode to the same date, so the round trip holds whichever unit is
        // shown.
        QTest::newRow("2 months") << int(QMetaType::QDate) << true << QVariant(QDate(1900, 3, 1))
                                  << QVariant(QDate(1900, 3, 1));
        QTest::newRow("14 months") << int(QMetaType::QDate) << true << QVariant(QDate(1901, 3, 1))
                                   << QVariant(QDate(1901, 3, 1));
        QTest::newRow("100 years") << int(QMetaType::QDate) << true << QVariant(QDate(2000, 1, 1))
                                   << QVariant(QDate(2000, 1, 1));
        // A period of zero is the starting date itself, which is a valid date and must not be
        // taken for a missing value.
        QTest::newRow("zero period") << int(QMetaType::QDate) << true << QVariant(QDate(1900, 1, 1))
                                     << QVariant(QDate(1900, 1, 1));
        // Short periods are stored as a QTime counted from midnight, although the editor is
        // requested with the QDateTime type.
        QTest::newRow("5 hours") << int(QMetaType::QDateTime) << true << QVariant(QTime(5, 0)) << QVariant(QTime(5, 0));
        QTest::newRow("90 minutes") << int(QMetaType::QDateTime) << true << QVariant(QTime(1, 30))
                                    << QVariant(QTime(1, 30));
        // 10 minutes and 5 seconds are 605 seconds, which is no whole number of minutes, so the
        // seconds must survive.
        QTest::newRow("mixed seconds") << int(QMetaType::QDateTime) << true << QVariant(QTime(0, 10, 5))
                                       << QVariant(QTime(0, 10, 5));
        QTest::newRow("zero time") << int(QMetaType::QDateTime) << true << QVariant(QTime(0, 0)) << QVariant(QTime(0, 0));
    }
    void roundTrip()
    {
        QFETCH(int, type);
        QFETCH(bool, alternative);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, readBack);
        QScopedPointer<CustomUIWidget> editor(CustomUIWidget::createFor(type, alternative));
        // The factory reports failure with a null pointer, so this check has to precede the first
        // use of the editor.
        QVERIFY(editor);
        QVERIFY(editor->widget());
        editor->setValue(stored);
        const QVariant value = editor->value();
        QCOMPARE(value, readBack);
        // Giving the read value back changes nothing: the stored form is stable.
        editor->setValue(value);
        QCOMPARE(editor->value(), readBack);
    }

    void sizeAndPeriodWidgetsShowWholeUnits()
    {
        FileSizeCustomUI size;
        // 3145728 is 3 * 1024 * 1024, so the widget must show 3 with the unit MB and not 3072 with
        // the next smaller unit.
        size.setValue(qulonglong(3145728));
        QCOMPARE(size.edit()->spinBox()->unsignedValue(), quint64(3));
        QCOMPARE(size.edit()->comboBox()->currentText(), QStringLiteral("MB"));

        RelativeDateCustomUI date;
        date.setValue(QDate(1900, 2, 15));
        QCOMPARE(date.edit()->spinBox()->value(), 45);
        // The index is compared with the enum value, so the entries of the unit box must stay in
        // the order of the enum.
        QCOMPARE(date.edit()->comboBox()->currentIndex(), int(RelativeDateEdit::Days));
        // The same widget is reused, so the unit has to switch from days to months. The date is 12
        // + 2 months after the start and is shown as 14 months, not as 424 days.
        date.setValue(QDate(1901, 3, 1));
        QCOMPARE(date.edit()->spinBox()->value(), 14);
        QCOMPARE(date.edit()->comboBox()->currentIndex(), int(RelativeDateEdit::Months));

        RelativeDateTimeCustomUI time;
        // One and a half hours is no whole number of hours, so the next smaller unit is used: 90
        // minutes.
        time.setValue(QTime(1, 30));
        QCOMPARE(time.edit()->spinBox()->value(), 90);
        QCOMPARE(time.edit()->comboBox()->currentIndex(), int(RelativeDateTimeEdit::Minutes));
        time.setValue(QTime()); // invalid: the widget keeps what it showed
        QCOMPARE(time.edit()->spinBox()->value(), 90);
    }

    void unknownTypeGivesNoEditor()
    {
        // Created before the factory call, so that the warning raised by that call is recorded.
        TestSupport::MessageLog log;
        QVERIFY(!CustomUIWidget::createFor(12345, false));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("CustomUIWidget::createFor: failed to create widget for type")));
    }

    // Fields with their attributes and allowed values, as the panels build them.
    void fieldEditors_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("attributes");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("multi");
        // The expected class shows which editor the factory chose; "changeable" tells whether the
        // user may edit the value in it.
        QTest::addColumn<QString>("editorClass");
        QTest::addColumn<bool>("changeable");
        const int ro = Kelm::CustomMetaDataField::ReadOnly;
        const int ed = Kelm::CustomMetaDataField::Editable;
        const int wo = Kelm::CustomMetaDataField::WriteOnce;
        QTest::newRow("text") << int(QMetaType::QString) << ed << QStringList() << false << "WrappingEditCustomUI" << true;
        QTest::newRow("read-only text") << int(QMetaType::QString) << ro << QStringList() << false
                                        << "WrappingEditCustomUI" << false;
        // Write-once fields are expected to be locked just like read-only ones when createForField
        // gets false as its second argument, as it does in this test.
        QTest::newRow("write-once text") << int(QMetaType::QString) << wo << QStringList() << false
                                         << "WrappingEditCustomUI" << false;
        QTest::newRow("read-only date") << int(QMetaType::QDate) << ro << QStringList() << false << "DateCustomUI" << false;
        // The type is still QString: it is the list of allowed values that turns the text editor
        // into a combo box, and the multi flag in a later row that turns it into a check list.
        QTest::newRow("choice") << int(QMetaType::QString) << ed << QStringList{"a", "b"} << false << "ComboBoxCustomUI"
                                << true;
        QTest::newRow("read-only choice") << int(QMetaType::QString) << ro << QStringList{"a", "b"} << false
                                          << "ComboBoxCustomUI" << false;
        QTest::newRow("multi choice") << int(QMetaType::QString) << ed << QStringList{"a", "b"} << true
                                      << "CheckListComboBoxCustomUI" << true;
        QTest::newRow("64-bit") << int(QMetaType::LongLong) << ed << QStringList() << false << "LongSpinBoxCustomUI" << true;
    }
    void fieldEditors()
    {
        QFETCH(int, type);
        QFETCH(int, attributes);
        QFETCH(QStringList, values);
        QFETCH(bool, multi);
        QFETCH(QString, editorClass);
        QFETCH(bool, changeable);
        QScopedPointer<CustomUIWidget> editor(CustomUIWidget::createForField(
            field(type, Kelm::CustomMetaDataField::Attributes(attributes), values, multi), false));
        QVERIFY(editor);
        // metaObject() is virtual, so it names the class actually created. This relies on every
        // editor class having its own Q_OBJECT; without it the name of a base class would appear.
        QCOMPARE(QString::fromLatin1(editor->metaObject()->className()), editorClass);
        QWidget *w = editor->widget();
        // An editor can be locked in two ways: by disabling the widget, or, for text edits, by
        // making them read-only while they stay enabled. Either one counts as not changeable.
        bool canChange = w->isEnabled();
        if (auto text = qobject_cast<QTextEdit *>(w))
            canChange = canChange && !text->isReadOnly();
        QCOMPARE(canChange, changeable);
    }

    void readOnlyTextKeepsItsValue()
    {
        QScopedPointer<CustomUIWidget> editor(
            CustomUIWidget::createForField(field(QMetaType::QString, Kelm::CustomMetaDataField::ReadOnly), false));
        auto edit = qobject_cast<WrappingTextEdit *>(editor->widget());
        QVERIFY(edit);
        // Read-only stops the user, not the program: setValue must still fill the editor, while
        // the keys typed below must leave the text alone.
        editor->setValue(QStringLiteral("stored"));
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("typed"));
        QCOMPARE(editor->value().toString(), QStringLiteral("stored"));
    }

    void checkListShapesItsValue()
    {
        // With the type QString the shape of the value depends on how many entries are checked:
        // one gives a plain string, two give a string list.
        CheckListComboBoxCustomUI textList({{"a", QImage()}, {"b", QImage()}}, QMetaType::QString);
        textList.setValue(QStringList{"a"});
        QCOMPARE(textList.value(), QVariant(QStringLiteral("a")));
        textList.setValue(QStringList{"a", "b"});
        QCOMPARE(textList.value(), QVariant(QStringList{"a", "b"}));
        // With the type QStringList a single entry stays a list. The value may still be set from a
        // plain string, here "b", which comes back as a list of one.
        CheckListComboBoxCustomUI list({{"a", QImage()}, {"b", QImage()}}, QMetaType::QStringList);
        list.setValue(QStringLiteral("b"));
        QCOMPARE(list.value(), QVariant(QStringList{"b"}));
    }

    void comboDefaultsAndMissingValue()
    {
        // An entry may consist of a picture alone; it keeps its empty text and must still show an
        // icon.
        ComboBoxCustomUI combo({{"x", QImage()}, {QString(), QImage(4, 4, QImage::Format_ARGB32)}});
        QCOMPARE(combo.comboBox()->itemText(1), QString());
        QVERIFY(!combo.comboBox()->itemIcon(1).isNull());
        // Replaces the entries given to the constructor. Labels are matched to values by position,
        // and a value without a label is shown as itself: v1 appears as "Label 1", v3 as "v3".
        combo.setDefaults({"v1", "v2", "v3"}, {"Label 1"});
        QCOMPARE(combo.defaults(), (QStringList{"v1", "v2", "v3"}));
        QCOMPARE(combo.comboBox()->itemText(0), QStringLiteral("Label 1"));
        QCOMPARE(combo.comboBox()->itemText(2), QStringLiteral("v3"));
        combo.setValue(QStringLiteral("v2"));
        QCOMPARE(combo.displayValue().toString(), QStringLiteral("v2"));
        TestSupport::MessageLog log;
        combo.setValue(QStringLiteral("nope"));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("couldn't find value")));
        // A stored value the list does not offer is kept, shown as an entry of its own.
        QCOMPARE(combo.value(), QVariant(QStringLiteral("nope")));
        QCOMPARE(combo.displayValue().toString(), QStringLiteral("nope"));
        // The entry added for the unknown value is not one of the defaults, so callers still get
        // only the values that were offered.
        QCOMPARE(combo.defaults(), (QStringList{"v1", "v2", "v3"}));
        combo.setValue(QStringLiteral("v1"));
        // Choosing an offered value removes the extra entry again, which brings the count from
        // four back to three. Otherwise unknown values would pile up in the list.
        QCOMPARE(combo.comboBox()->count(), 3);
        combo.setValue(QVariant());
        QCOMPARE(combo.value(), QVariant(QString()));
    }

    void checkBoxAnnouncesSetValue()
    {
        QScopedPointer<CustomUIWidget> editor(CustomUIWidget::createFor(QMetaType::Bool, false));
        // The spy is connected before the first setValue. The box starts unchecked, so setting
        // true is a change and is announced once; setting true again changes nothing and must stay
        // silent.
        QSignalSpy spy(editor.data(), &CustomUIWidget::valueChanged);
        editor->setValue(true);
        QCOMPARE(spy.count(), 1);
        editor->setValue(true);
        QCOMPARE(spy.count(), 1);
    }

    void editorDiesWithItsWidget()
    {
        // A QPointer only watches the editor. A scoped pointer would delete it a second time,
        // since the editor goes away together with its widget.
        QPointer<CustomUIWidget> editor(CustomUIWidget::createFor(QMetaType::Int, false));
        delete editor->widget();
        // The widget pointer must be cleared at once, while the editor itself may be deleted later
        // from the event loop. That is why the next check keeps processing events until the editor
        // is gone.
        QVERIFY(!editor->widget());
        QTRY_VERIFY(editor.isNull());
    }

    void int64SpinBoxRefusesOutOfRange()
    {
        Int64SpinBox box;
        // The upper limit is 4294967295. A value outside the range is refused with false, a number
        // given as text is accepted, and a step up from the limit stays there and does not wrap to
        // 0.
        box.setUnsignedRange(std::numeric_limits<quint32>::max());
        QVERIFY(!box.setVariantValue(QVariant(qlonglong(-1))));
        QVERIFY(box.setVariantValue(QStringLiteral("4294967295")));
        QCOMPARE(box.unsignedValue(), quint64(4294967295u));
        box.stepBy(1);
        QCOMPARE(box.unsignedValue(), quint64(4294967295u));
    }
};

// Supplies main() with the application object that widgets need. The moc include follows because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCustomUIWidget)
#include "tst_customuiwidget.moc"
