// The logging table's cells: the rating's picture beside its number, and the
// in-place editors, which write back only what the user changed.

#include "widgets/customui/customfield.h"
#include "widgets/customui/customuiwidget.h"

#include "logging/loggingmodel.h"
#include "logging/loggingmodelitemdelegate.h"
#include "logging/loggingsortmodel.h"
#include "logging/panel.h"
#include "stillpreview.h"
#include "support/messagelog.h"
#include "support/windowwait.h"
#include "widgets/checklistcombobox.h"
#include "widgets/colorbutton.h"
#include "widgets/coloreditor.h"
#include "widgets/dropindicatortableview.h"
#include "widgets/colorpopup.h"
#include "widgets/kelmundostack.h"
#include "widgets/metadatatable.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(QVariant)

using Logging::LoggingModel;

namespace {

// One key serves for the whole test: the field definition is made with it, the column is looked up
// by it, and the entry's value is read and written under it.
const QString fieldKey = QStringLiteral("probe");

// Builds the one custom field a test row works on: a field of logs, editable, with the value type
// and choices of that row. An empty allowed list gives a field without choices; multi decides
// whether several of them may be held at once.
Kelm::CustomMetaDataFieldData fieldOf(int type, const QStringList &allowed, bool multi)
{
    Kelm::CustomMetaDataFieldData data;
    data.setID(41);
    data.setDbKey(fieldKey);
    data.setName(QStringLiteral("Probe"));
    data.setType(type);
    data.setExtends(Kelm::CustomMetaDataField::Logs);
    data.setAttributes(Kelm::CustomMetaDataField::Editable);
    data.setMultiSelect(multi);
    QList<Kelm::CustomMetaDataFieldValuesDataValue> values;
    // Each allowed text becomes a value of its own, in the order given, so a text with a comma in
    // it, like "Wide, low", stays one choice.
    for (const QString &text : allowed) {
        Kelm::CustomMetaDataFieldValuesDataValue value;
        value.setValue(text);
        values.append(value);
    }
    Kelm::CustomMetaDataFieldValuesData list;
    list.setValues(values);
    data.setAllowedValues(list);
    return data;
}

// Gives 10:00 and the given seconds at 25 frames a second, so at(5) is five seconds after the
// sequence start at(0). The seconds are passed on as they are, with no carry into minutes.
Media::Timecode at(int seconds)
{
    return Media::Timecode(10, 0, seconds, 0, Media::FrameRate(25, 1, false));
}

//! What a user does in the editor to give it \a value: types a number, picks a
//! date, an entry or a colour, fills the subject table.
bool userSets(QWidget *editor, const QVariant &value)
{
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        spin->setFocus();
        // With the old text selected the first key typed replaces it; otherwise the digits would
        // be added to the number already there.
        spin->selectAll();
        // Typed as it is read, grouped in thousands where the locale groups them.
        QTest::keyClicks(spin, spin->locale().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest));
        return true;
    }
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->selectAll();
        QTest::keyClicks(spin, value.toString());
        return true;
    }
    // Asked ahead of the plain QComboBox branch, so a list of several values is set whole; that
    // branch takes just the first text of a string list.
    if (auto *list = qobject_cast<CheckListComboBox *>(editor)) {
        list->setCheckedValues(value.toStringList());
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const QString text = value.userType() == QMetaType::QStringList ? value.toStringList().value(0) : value.toString();
        // findText gives -1 for a text the box doesn't hold. The false returned then makes the
        // caller fail with the editor's class name, where otherwise an empty choice would be left
        // unnoticed.
        const int entry = combo->findText(text);
        combo->setCurrentIndex(entry);
        return entry >= 0;
    }
    if (auto *edit = qobject_cast<QDateTimeEdit *>(editor)) {
        // The type of the value picks the setter, so a bare date or time is set as such and isn't
        // first turned into a date-time.
        if (value.userType() == QMetaType::QTime)
            edit->setTime(value.toTime());
        else if (value.userType() == QMetaType::QDate)
            edit->setDate(value.toDate());
        else
            edit->setDateTime(value.toDateTime());
        return true;
    }
    if (auto *button = qobject_cast<ColorButton *>(editor)) {
        // The pick is handed straight to the button's handler for a closing popup, so no popup has
        // to be opened and clicked.
        button->onPopupAboutToClose(value.value<QColor>());
        return true;
    }
    if (auto *table = qobject_cast<MetaDataTable *>(editor)) {
        // The value passed in is not used here: the table gets the fixed row x, y, and a data row
        // that changes a subject table has to expect just that.
        table->setSubject({ Subject(QStringLiteral("x"), QStringLiteral("y")) });
        return true;
    }
    // An editor of a kind not handled above counts as a failure, so a new editor type needs its
    // own branch before a change can be tested with it.
    return false;
}

//! The same value of the same type: 2.38 is not 2.375, "" is not an empty value.
bool same(const QVariant &a, const QVariant &b)
{
    // The type is compared first because QVariant's own == finds the int 42 and the double 42.0
    // equal. Comparing the null state as well keeps an absent value apart from one that is merely
    // empty.
    if (a.userType() != b.userType() || a.isNull() != b.isNull())
        return false;
    if (a.userType() == QMetaType::Double) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        // NaN is unequal even to itself, so without this a stored NaN that was left alone would
        // look changed.
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) && std::isnan(y);
        // Plain == on the doubles lets no rounding pass: 0.3 and 0.30000000000000004 differ. It
        // does hold -0.0 and 0.0 equal, so the sign bit is compared too.
        return x == y && std::signbit(x) == std::signbit(y);
    }
    // QDateTime's == compares the moment only, so a UTC time rewritten as the same moment in local
    // time would pass without the check of the time spec.
    if (a.userType() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime() && a.toDateTime().timeSpec() == b.toDateTime().timeSpec();
    return a == b;
}

//! How the user leaves an open editor.
enum class Leave {
    Committed, //!< a click on an empty part of the table, as the delegate hears it
    Escape,
    Tab,
    Enter,
    ClickAway, //!< a click on an empty part of the table, as events
    OtherWindow, //!< the focus going to another window
    RemoteChange, //!< another user's value arrives, then the editor is left
    RowRemoved, //!< the entry is removed while the editor is open
};

//! What the editor shows: the text of a number, date, time or text editor.
QString editorText(QWidget *editor)
{
    // QDateTimeEdit is a QAbstractSpinBox too, so this branch reads numbers, dates and times
    // alike. Trimming makes an editor that shows only blanks count as empty, which the rows write
    // as "".
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor))
        return spin->text().trimmed();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    // No row expects this text, so asking for the text of another kind of editor fails the
    // comparison.
    return QStringLiteral("(no text)");
}

//! Typed as a user types: "\b" is a backspace.
void typeInto(QWidget *editor, const QString &keys)
{
    // Selecting everything makes the first key replace the old number, and a single "\b" clear it.
    // A line edit is not selected, so there the keys go in at the cursor. With no keys the
    // editor's content stays as it was.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor))
        spin->selectAll();
    for (const QChar c : keys) {
        if (c == QLatin1Char('\b'))
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            QTest::keyClicks(editor, QString(c));
    }
}

//! The first section of a date or time editor as it shows now: typing it into
//! an empty editor gives the very value the editor starts from.
QString firstSectionOfNow(QWidget *editor)
{
    // An editor without date or time sections gives a null string, so nothing is typed into it.
    auto *edit = qobject_cast<QDateTimeEdit *>(editor);
    if (!edit)
        return QString();
    const QString text = QDateTime::currentDateTime().toString(edit->displayFormat());
    int end = 0;
    // Stops at the first character that is neither letter nor digit: on 6 May 2024 a format of
    // yyyy-MM-dd gives "2024" and one of dd.MM.yyyy gives "06".
    while (end < text.size() && text.at(end).isLetterOrNumber())
        ++end;
    return text.left(end);
}

// QDebug writes a QVariant together with its type, as in QVariant(double, 2.375), so a failure
// message tells the int 7 from the double 7, which same() holds to be different.
QString shown(const QVariant &value)
{
    QString text;
    QDebug(&text) << value;
    return text;
}

} // namespace

// Drives the delegate in two ways. The editor tests build a real panel with a sequence and one log
// entry, open a cell's editor in its table, and then compare the stored value and the length of
// the undo stack. The painting and text tests use a bare delegate, with a small standard model
// where a cell is needed. The undo stack, the LogList instance and the default field source are
// shared by the whole process, so each panel test sets them up itself and takes its own panel and
// fields out again at its end.
class TestLoggingModelItemDelegate : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data: that one fills the
    // table, and the test then runs once for each row, with init and cleanup done inside the test
    // itself.
    void editorsWriteOnlyWhatTheUserChanged_data();
    void editorsWriteOnlyWhatTheUserChanged();
    void dismissedColourPickerKeepsTheEntrysColour();
    void subjectTableEditorHasRoomInARow();
    void decimalsAreShownWhole_data();
    void decimalsAreShownWhole();
    void ratingCellShowsItsPicture_data();
    void ratingCellShowsItsPicture();
    void keepsPicture();
};

// Each row: a log field of a type holding a stored value; its editor opened
// from the table and left (change invalid) stores nothing and keeps the value
// as it was, type and all; given a change, stores exactly that value.
void TestLoggingModelItemDelegate::editorsWriteOnlyWhatTheUserChanged_data()
{
    // The helpers below stream their values in the order of these columns and with exactly these
    // types; a new column has to be added to each of them, and to the QFETCH lines of the test.
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("change");
    QTest::addColumn<QString>("keys");
    // A Leave carried as an int, which needs no metatype of its own; the test casts it back.
    QTest::addColumn<int>("how");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("text");
    // An invalid QVariant. As stored it means the entry has no value for the field, as change that
    // nothing is set, and as expected that the entry must still have no value.
    const QVariant none;
    const int list = QMetaType::QStringList;
    const QStringList shots{ "Wide", "Medium", "Close-up", "Insert" };
    const QStringList takes{ "a", "b" };
    // A null string, which the test tells from "": null skips the look at the editor's text, while
    // "" demands that the editor shows nothing.
    const QString unchecked;
    const int committed = int(Leave::Committed);
    // The stored value is also the expected one, so the row asks for no undo step and for the same
    // type as before.
    auto left = [&](const char *name, int type, const QStringList &allowed, bool multi, const QVariant &stored) {
        QTest::newRow(name) << type << allowed << multi << stored << none << QString() << committed << stored
                            << unchecked;
    };
    // The change is also the expected value and is compared by type, so a row has to give it in
    // the type that the editor stores.
    auto changed = [&](const char *name, int type, const QStringList &allowed, bool multi, const QVariant &stored,
                       const QVariant &change) {
        QTest::newRow(name) << type << allowed << multi << stored << change << QString() << committed << change
                            << unchecked;
    };
    // Left as it was, showing \a text.
    auto shows = [&](const char *name, int type, const QVariant &stored, const QString &text, Leave how) {
        QTest::newRow(name) << type << QStringList() << false << stored << none << QString() << int(how) << stored
                            << text;
    };
    // Keys typed, then left: \a expected is stored.
    auto typed = [&](const char *name, int type, const QVariant &stored, const QString &keys, Leave how,
                     const QVariant &expected) {
        QTest::newRow(name) << type << QStringList() << false << stored << none << keys << int(how) << expected
                            << unchecked;
    };
    // The user's change, or the remote value, then left in a way of its own.
    auto leaves = [&](const char *name, int type, const QVariant &stored, const QVariant &change, Leave how,
                      const QVariant &expected) {
        QTest::newRow(name) << type << QStringList() << false << stored << change << QString() << int(how)
                            << expected << unchecked;
    };
    left("list of one, left", list, shots, false, QStringList{ "Wide" });
    // "Gone" is not among the choices. Leaving the editor must neither drop it nor put the first
    // allowed value in its place.
    left("list value no longer allowed, left", list, shots, false, QStringList{ "Gone" });
    left("list of two, left", list, shots, true, QStringList{ "Wide", "Insert" });
    left("list of two with one no longer allowed, left", list, shots, true, QStringList{ "Wide", "Gone" });
    // No value and an empty list are different to same(), so an editor that writes back an empty
    // QStringList fails here.
    left("empty list, left", list, shots, false, none);
    left("empty list without allowed values, left", list, {}, false, none);
    changed("list, another value", list, shots, false, QStringList{ "Wide" }, QStringList{ "Medium" });
    changed("list value no longer allowed, an allowed one", list, shots, false, QStringList{ "Gone" },
            QStringList{ "Close-up" });
    changed("empty list, a value", list, shots, false, none, QStringList{ "Insert" });
    changed("multi list, two values", list, shots, true, QStringList{ "Wide" }, QStringList{ "Medium", "Insert" });
    left("choice no longer allowed, left", int(QMetaType::QString), takes, false, QStringLiteral("old"));
    left("choice, left", int(QMetaType::QString), takes, false, QStringLiteral("b"));
    changed("choice no longer allowed, an allowed one", int(QMetaType::QString), takes, false, QStringLiteral("old"),
            QStringLiteral("a"));
    // Fails if the editor trims the text on its way in or out.
    left("text with spaces, left", int(QMetaType::QString), {}, false, QStringLiteral("  padded "));
    left("empty text, left", int(QMetaType::QString), {}, false, none);
    // An editor of two decimals would show 2.38 and write that back; the stored 2.375 has to
    // survive.
    left("decimal of three places, left", int(QMetaType::Double), {}, false, 2.375);
    left("decimal beyond 32 bits, left", int(QMetaType::Double), {}, false, 98765432101.5);
    // With any usual fixed number of decimals this would become zero, and the next row is the
    // largest finite double, where a limited range would cut the number down.
    left("tiny decimal, left", int(QMetaType::Double), {}, false, -1.25e-300);
    left("huge decimal, left", int(QMetaType::Double), {}, false, 1.7976931348623157e308);
    left("empty decimal, left", int(QMetaType::Double), {}, false, none);
    changed("decimal, three places typed", int(QMetaType::Double), {}, false, 1.5, 2.375);
    changed("decimal, beyond 32 bits typed", int(QMetaType::Double), {}, false, 2.0, 98765432101.5);
    changed("empty decimal, one typed", int(QMetaType::Double), {}, false, none, 0.1);
    left("whole number, left", int(QMetaType::Int), {}, false, 42);
    left("date, left", int(QMetaType::QDate), {}, false, QDate(2021, 2, 28));
    left("empty date, left", int(QMetaType::QDate), {}, false, none);
    left("empty time, left", int(QMetaType::QTime), {}, false, none);
    left("empty date-time, left", int(QMetaType::QDateTime), {}, false, none);
    left("date-time in UTC, left", int(QMetaType::QDateTime), {}, false,
         QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9), Qt::UTC));
    changed("empty date, a date", int(QMetaType::QDate), {}, false, none, QDate(2024, 5, 6));
    changed("empty time, a time", int(QMetaType::QTime), {}, false, none, QTime(13, 14, 15));
    // Midnight is a valid QTime and not a null one, so it must be stored as a value and not taken
    // for an empty field.
    changed("time, midnight", int(QMetaType::QTime), {}, false, QTime(9, 0), QTime(0, 0));
    changed("empty date-time, one", int(QMetaType::QDateTime), {}, false, none,
            QDateTime(QDate(2024, 5, 6), QTime(13, 14, 15)));
    left("empty colour, left", int(QMetaType::QColor), {}, false, none);
    left("colour outside the palette, left", int(QMetaType::QColor), {}, false, QColor(0x12, 0x34, 0x56));
    // The colour is held here as text, and it must come back as text: a QColor of the same shade
    // has another type and fails.
    left("colour by name, left", int(QMetaType::QColor), {}, false, QStringLiteral("#123456"));
    changed("colour outside the palette, another", int(QMetaType::QColor), {}, false, QColor(0x12, 0x34, 0x56),
            QColor(Qt::red));
    left("empty subject table, left", int(QMetaType::QVariantMap), {}, false, none);
    left("subject table, left", int(QMetaType::QVariantMap), {}, false, QStringLiteral(R"([["a","b"]])"));
    // The rows are stored as JSON text. The text here has to match the fixed row that userSets
    // puts into the table.
    changed("empty subject table, a row", int(QMetaType::QVariantMap), {}, false, none,
            QStringLiteral(R"([["x","y"]])"));

    // Numbers show what is stored, empty as empty, whole, over their whole range.
    const int whole = QMetaType::Int;
    const int decimal = QMetaType::Double;
    const int wide = QMetaType::LongLong;
    const double infinity = std::numeric_limits<double>::infinity();
    shows("empty whole number shows empty", whole, none, "", Leave::Committed);
    shows("empty decimal shows empty", decimal, none, "", Leave::Committed);
    shows("empty 64-bit number shows empty", wide, none, "", Leave::Committed);
    // 5000000000 is past the 32-bit maximum of 2147483647. The value is held as a 64-bit integer
    // although the field is a 32-bit one, and must keep both its digits and its type.
    shows("whole number beyond 32 bits in a 32-bit field", whole, QVariant(5000000000LL), "5000000000",
          Leave::Committed);
    shows("least 64-bit number in a 32-bit field", whole, QVariant(std::numeric_limits<qlonglong>::min()),
          "-9223372036854775808", Leave::Committed);
    // Twice the signed 64-bit maximum plus one, so reading it as a signed number would show -1.
    shows("greatest unsigned 64-bit number", wide, QVariant(std::numeric_limits<qulonglong>::max()),
          "18446744073709551615", Leave::Committed);
    // All 17 digits are needed here: 0.3 and 0.30000000000000004 are neighbouring doubles, and a
    // shorter text would read back as the other one.
    shows("decimal of 17 digits", decimal, 0.30000000000000004, "0.30000000000000004", Leave::Committed);
    shows("decimal of 1e308", decimal, 1e308, "1e+308", Leave::Committed);
    shows("negative zero", decimal, -0.0, "-0", Leave::Committed);
    shows("infinite decimal", decimal, infinity, "inf", Leave::Committed);
    shows("decimal that is not a number", decimal, std::numeric_limits<double>::quiet_NaN(), "nan",
          Leave::Committed);
    typed("empty whole number, 7 typed", whole, none, "7", Leave::Committed, 7);
    // A typed 0 is a value and must be stored, so the editor may not treat it as the same as
    // empty. The entry goes from no value to the int 0 in one undo step.
    typed("empty whole number, 0 typed", whole, none, "0", Leave::Committed, 0);
    typed("empty decimal, 0 typed", decimal, none, "0", Leave::Committed, 0.0);
    // Written as 0LL because the type counts: a plain 0 is an int and would not match what a
    // 64-bit field stores.
    typed("empty 64-bit number, 0 typed", wide, none, "0", Leave::Committed, QVariant(0LL));
    typed("whole number beyond 32 bits, the next typed", whole, QVariant(5000000000LL), "5000000001",
          Leave::Committed, QVariant(5000000001LL));
    // The two zeros are equal as numbers, yet this counts as a change: same() tells them apart by
    // sign, and one undo step is expected.
    typed("negative zero, 0 typed", decimal, -0.0, "0", Leave::Committed, 0.0);
    typed("decimal of 17 digits, 0.3 typed", decimal, 0.30000000000000004, "0.3", Leave::Committed, 0.3);
    // The typed number is the very next double after the stored one, so a comparison with any
    // tolerance would lose the edit.
    typed("decimal of 17 digits, one more typed", decimal, 0.30000000000000004, "0.30000000000000009",
          Leave::Committed, 0.30000000000000009);
    typed("infinite decimal, 2 typed", decimal, infinity, "2", Leave::Committed, 2.0);
    // Clearing a number is no value: the editor goes back to the number it held
    // and nothing is written.
    typed("whole number cleared", whole, 42, "\b", Leave::Committed, 42);
    typed("decimal cleared", decimal, 2.375, "\b", Leave::Committed, 2.375);
    typed("64-bit number cleared", wide, QVariant(5000000000LL), "\b", Leave::Committed, QVariant(5000000000LL));
    typed("empty whole number cleared", whole, none, "\b", Leave::Committed, none);
    typed("empty decimal cleared", decimal, none, "\b", Leave::Committed, none);
    typed("whole number cleared, Enter", whole, 42, "\b", Leave::Enter, 42);
    typed("decimal cleared, Tab", decimal, 2.375, "\b", Leave::Tab, 2.375);
    // A date or time typed into an empty editor is stored, even the very one it
    // starts from (today, now).
    typed("empty date, today's first section typed", int(QMetaType::QDate), none, "<now>", Leave::Committed,
          QDate::currentDate());
    // The moment that gets stored can't be known when the table is filled, so the expected value
    // is a marker too: the test then asks for a value of the field's type that is not null.
    typed("empty date-time, today's first section typed", int(QMetaType::QDateTime), none, "<now>",
          Leave::Committed, QStringLiteral("<now>"));
    typed("empty time, the hour of now typed", int(QMetaType::QTime), none, "<now>", Leave::Committed,
          QStringLiteral("<now>"));
    // Every way of leaving: Escape drops the edit, the others keep it; leaving
    // unchanged writes nothing.
    typed("whole number, 43 typed, Escape", whole, 42, "43", Leave::Escape, 42);
    typed("whole number, 43 typed, Tab", whole, 42, "43", Leave::Tab, 43);
    typed("whole number, 43 typed, Enter", whole, 42, "43", Leave::Enter, 43);
    typed("whole number, 43 typed, click away", whole, 42, "43", Leave::ClickAway, 43);
    typed("whole number, 43 typed, another window", whole, 42, "43", Leave::OtherWindow, 43);
    typed("decimal, 2.5 typed, Escape", decimal, 2.375, "2.5", Leave::Escape, 2.375);
    typed("empty date, today's first section typed, Escape", int(QMetaType::QDate), none, "<now>", Leave::Escape,
          none);
    for (const Leave how : { Leave::Escape, Leave::Tab, Leave::Enter, Leave::ClickAway, Leave::OtherWindow }) {
        // Indexed by the value of Leave, from Escape at 1 to OtherWindow at 5; the empty text
        // stands in the place of Committed. The order of the enum and of this list have to stay
        // the same.
        static const char *const names[] = { "", "Escape", "Tab", "Enter", "click away", "another window" };
        const QByteArray name = names[int(how)];
        // The joined name lives only to the end of this statement, which is enough because newRow
        // copies it.
        shows(QByteArray("decimal of 17 digits, " + name).constData(), decimal, 0.30000000000000004,
              "0.30000000000000004", how);
        shows(QByteArray("empty whole number, " + name).constData(), whole, none, "", how);
        shows(QByteArray("empty date, " + name).constData(), int(QMetaType::QDate), none, "", how);
        shows(QByteArray("empty time, " + name).constData(), int(QMetaType::QTime), none, "", how);
        shows(QByteArray("whole number beyond 32 bits, " + name).constData(), whole, QVariant(5000000000LL),
              "5000000000", how);
    }
    // The editor shows whole seconds, but leaving it must not cut the stored 345 milliseconds.
    shows("time with milliseconds, Tab", int(QMetaType::QTime), QTime(10, 11, 12, 345), "10:11:12", Leave::Tab);
    // This and the next two rows are about dates that an editor's range might pull in.
    // QDateTimeEdit's own default range starts in 1752, for one, so the year 50 would be moved if
    // it were written back from there.
    shows("date before 1970, Tab", int(QMetaType::QDate), QDate(1901, 2, 3), unchecked, Leave::Tab);
    shows("date after 9999, Tab", int(QMetaType::QDate), QDate(12000, 1, 1), unchecked, Leave::Tab);
    shows("date before the year 100, Tab", int(QMetaType::QDate), QDate(50, 6, 7), unchecked, Leave::Tab);
    shows("text with spaces, Tab", int(QMetaType::QString), QStringLiteral("  padded "), unchecked, Leave::Tab);
    // A colour chosen from opaque ones would lose the alpha of 0x80, and QColor's == does compare
    // alpha.
    shows("colour with alpha, left", int(QMetaType::QColor), QColor(0xff, 0, 0, 0x80), unchecked,
          Leave::Committed);
    // The text is one value with a comma inside. Joining the list with commas and splitting it
    // again would make "Wide" and "low" of it.
    left("list value with a comma, left", list, QStringList{ "Wide, low", "Medium" }, false,
         QStringList{ "Wide, low" });
    changed("list, a value with a comma", list, QStringList{ "Wide, low", "Medium" }, false, QStringList{ "Medium" },
            QStringList{ "Wide, low" });
    // Another user's value arriving while the editor is open stays when it is left.
    leaves("decimal, a remote value, left", decimal, 2.375, 7.5, Leave::RemoteChange, 7.5);
    leaves("empty whole number, a remote value, left", whole, none, 9, Leave::RemoteChange, 9);
    leaves("date, a remote value, left", int(QMetaType::QDate), QDate(2021, 2, 28), QDate(2022, 3, 4),
           Leave::RemoteChange, QDate(2022, 3, 4));
    leaves("list, a remote value, left", list, QStringList{ "Wide" }, QStringList{ "Insert" }, Leave::RemoteChange,
           QStringList{ "Insert" });
    // What the user typed stays in the editor when another user's value arrives,
    // and leaving stores it over that value.
    auto typedThenRemote = [&](const char *name, int type, const QVariant &stored, const QString &keys,
                               const QVariant &remote, const QVariant &expected) {
        // The test types the keys first and sets the remote value after that. With 2.375 stored,
        // 4.5 typed and 7.5 arriving, leaving stores 4.5, and undo goes back to 7.5, not to 2.375.
        QTest::newRow(name) << type << QStringList() << false << stored << remote << keys
                            << int(Leave::RemoteChange) << expected << unchecked;
    };
    typedThenRemote("decimal, typed, then a remote value, left", decimal, 2.375, "4.5", 7.5, 4.5);
    typedThenRemote("empty whole number, typed, then a remote value, left", whole, none, "7", 9, 7);
    typedThenRemote("empty text, typed, then a remote value, left", int(QMetaType::QString), none,
                    QStringLiteral("mine"), QStringLiteral("theirs"), QStringLiteral("mine"));
    // The entry gone while its editor is open: nothing is written, nothing breaks.
    leaves("decimal, its entry removed", decimal, 2.375, none, Leave::RowRemoved, none);
    // The test ends once the entry is found to be gone, so the expected value of these two rows is
    // not looked at.
    leaves("empty date, its entry removed", int(QMetaType::QDate), none, none, Leave::RowRemoved, none);

}

// Runs one row from end to end: store the value, open the editor, check its text, type or set the
// change, leave, then compare the stored value and the number of undo steps. If a step was made,
// undo and redo must restore both values exactly.
void TestLoggingModelItemDelegate::editorsWriteOnlyWhatTheUserChanged()
{
    QFETCH(int, type);
    QFETCH(QStringList, allowed);
    QFETCH(bool, multi);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, change);
    QFETCH(QString, keys);
    QFETCH(int, how);
    QFETCH(QVariant, expected);
    QFETCH(QString, text);
    const Leave leave = Leave(how);
    const Kelm::CustomMetaDataFieldData field = fieldOf(type, allowed, multi);
    // Set before the panel is made. The field is captured by copy, so the source, which is shared
    // by the process, doesn't depend on this function's locals.
    LoggingModel::setDefaultFieldSource([field] { return QList<Kelm::CustomMetaDataFieldData>{ field }; });
    KelmUndoStack::instance()->clear();
    QWidget container;
    container.resize(900, 500);
    Logging::Panel panel(&container);
    Logging::LogList::setInstance(&panel);
    StillPreview preview;
    // Five seconds into the sequence, which runs from 10:00:00 to 11:00:00.
    preview.now = at(5);
    Kelm::SequencePtr sequence(new Kelm::Sequence(QList<int>{ 7 }, Kelm::Sequence::SEQUENCE_LOGGING));
    sequence->setTimecodeStart(at(0));
    sequence->setTimecodeEnd(Media::Timecode(11, 0, 0, 0, Media::FrameRate(25, 1, false)));
    panel.setInterface(&preview);
    panel.setSequence(sequence);
    container.show();
    QVERIFY(TestSupport::exposed(&container));
    container.activateWindow();
    // The focus check and the typing further down need an active window; without the wait they
    // would depend on how quickly the window system answers.
    QVERIFY(QTest::qWaitForWindowActive(&container, TestSupport::windowWaitMs));
    // Runs on a failed QVERIFY as well, since that simply returns. Being declared after the panel
    // and the preview it runs before they are destroyed, so nothing shared is left pointing at
    // them when the next row starts.
    auto cleanup = qScopeGuard([&] {
        KelmUndoStack::instance()->clear();
        panel.setInterface(nullptr);
        Logging::LogList::setInstance(nullptr);
        LoggingModel::setDefaultFieldSource([] { return QList<Kelm::CustomMetaDataFieldData>(); });
    });

    panel.selectEntry(-1);
    panel.nextEntry(false);
    const int id = panel.currentEntry().id();
    // The two calls above must have left a current entry; without a real id the reads and writes
    // that follow would not be about any entry.
    QVERIFY(id > 0);
    // An empty value is not written at all, so the field stays absent as in an entry never filled
    // in.
    if (stored.isValid())
        panel.setCustomData(fieldKey, stored, id);
    // Shows that the panel holds the value exactly, type included, before an editor is involved; a
    // difference found later is then the editor's doing.
    QVERIFY(same(panel.customData(fieldKey, id), stored));
    // Counted after the value is stored, so that setting up the row is not taken for an edit.
    const int steps = KelmUndoStack::instance()->count();

    QTableView *table = panel.tableView();
    const int column = panel.model()->columnOfField(fieldKey);
    QVERIFY(column >= LoggingModel::FixedColumnCount);
    // The table shows the sort model, so the index has to come from there and not from the logging
    // model behind it.
    const QModelIndex cell = panel.sortModel()->index(0, column);
    table->selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->setCurrentIndex(cell);
    table->edit(cell);
    // For a cell being edited indexWidget gives the open editor, and null if none was opened.
    QWidget *editor = table->indexWidget(cell);
    QVERIFY2(editor, "no editor opened");
    auto *delegate = qobject_cast<QAbstractItemDelegate *>(table->itemDelegate());
    QVERIFY(delegate);
    // The focus may be on a child, such as the line edit inside a spin box or the table inside the
    // subject editor, so either counts.
    QTRY_VERIFY(editor->hasFocus() || editor->isAncestorOf(QApplication::focusWidget()));
    if (!text.isNull())
        QCOMPARE(editorText(editor), text);
    // Worked out only now because it depends on the display format of the editor that was opened.
    if (keys == QLatin1String("<now>"))
        keys = firstSectionOfNow(editor);
    // Typing comes before the remote value is set, so the value arrives while the editor already
    // holds the user's keys.
    typeInto(editor, keys);
    // A remote value goes to the entry directly and not through the editor. The count further down
    // allows no undo step for it.
    if (change.isValid() && leave == Leave::RemoteChange)
        panel.setCustomData(fieldKey, change, id);
    else if (change.isValid())
        QVERIFY2(userSets(editor, change), editor->metaObject()->className());
    // Turns null when the editor is deleted, so the wait below can ask about it without touching a
    // dead widget.
    QPointer<QWidget> open(editor);
    // Declared before the switch because a case label may not jump past the construction of an
    // object, and so that the window stays open during the checks that follow.
    QWidget other;
    switch (leave) {
    case Leave::Committed:
    case Leave::RemoteChange:
        // Leaving the editor (a click on an empty part of the table) commits it and closes it.
        emit delegate->commitData(editor);
        // Closing comes after the commit: once the view has closed the editor there is nothing
        // left to read the value from.
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        break;
    case Leave::Escape:
        QTest::keyClick(editor, Qt::Key_Escape);
        break;
    case Leave::Tab:
        QTest::keyClick(editor, Qt::Key_Tab);
        break;
    case Leave::Enter:
        QTest::keyClick(editor, Qt::Key_Return);
        break;
    case Leave::ClickAway:
        // Five pixels above the lower edge of the viewport, well below the row being edited, so
        // that no cell is hit.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(5, table->viewport()->height() - 5));
        break;
    case Leave::OtherWindow:
        other.show();
        QVERIFY(TestSupport::exposed(&other));
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other, TestSupport::windowWaitMs));
        break;
    case Leave::RowRemoved:
        QVERIFY(panel.removeEntry(id));
        break;
    }
    // The view may hide the editor at once and delete it later, so either state will do. The null
    // test has to stand first.
    QTRY_VERIFY(!open || !open->isVisible());

    if (leave == Leave::RowRemoved) {
        QVERIFY(!panel.entry(id).isValid());
        return;
    }
    const QVariant now = panel.customData(fieldKey, id);
    // For the marker, the stored value itself becomes the expected one once its type is found
    // right. The checks below still have their use: the step from no value must be there, and undo
    // must empty the field again.
    if (expected == QVariant(QStringLiteral("<now>"))) {
        QVERIFY2(now.userType() == type && !now.isNull(), qPrintable(shown(now)));
        expected = now;
    }
    QVERIFY2(same(now, expected),
             qPrintable(QStringLiteral("stored %1, expected %2").arg(shown(now), shown(expected))));
    // What the entry held just before the editor was left: the remote value if one arrived,
    // otherwise the value stored at the start.
    const QVariant before = leave == Leave::RemoteChange ? change : stored;
    // Leaving makes a step only if the value really changes. 42 with 43 typed gives 1, 42 with
    // Escape gives 0, and 2.375 replaced by a remote 7.5 and then left gives 0 as well.
    const int made = same(expected, before) ? 0 : 1;
    QCOMPARE(KelmUndoStack::instance()->count() - steps, made);
    if (!made)
        return;
    // One undo step takes the entry back to the value exactly as it was.
    KelmUndoStack::instance()->undo();
    const QVariant undone = panel.customData(fieldKey, id);
    QVERIFY2(same(undone, before),
             qPrintable(QStringLiteral("undone to %1, was %2").arg(shown(undone), shown(before))));
    KelmUndoStack::instance()->redo();
    // Redo has to bring back the user's value with its type, not just a number that looks the
    // same.
    QVERIFY(same(panel.customData(fieldKey, id), expected));
}

// The entry's own colour: the picker opened and dismissed without a pick.
void TestLoggingModelItemDelegate::dismissedColourPickerKeepsTheEntrysColour()
{
    // No custom fields are needed, since the colour is a fixed column of the entry. The source is
    // then already empty for the next test, so the cleanup leaves it alone.
    LoggingModel::setDefaultFieldSource([] { return QList<Kelm::CustomMetaDataFieldData>(); });
    KelmUndoStack::instance()->clear();
    QWidget container;
    container.resize(900, 500);
    Logging::Panel panel(&container);
    Logging::LogList::setInstance(&panel);
    StillPreview preview;
    preview.now = at(5);
    Kelm::SequencePtr sequence(new Kelm::Sequence(QList<int>{ 7 }, Kelm::Sequence::SEQUENCE_LOGGING));
    sequence->setTimecodeStart(at(0));
    panel.setInterface(&preview);
    panel.setSequence(sequence);
    container.show();
    QVERIFY(TestSupport::exposed(&container));
    auto cleanup = qScopeGuard([&] {
        KelmUndoStack::instance()->clear();
        panel.setInterface(nullptr);
        Logging::LogList::setInstance(nullptr);
    });
    panel.selectEntry(-1);
    panel.nextEntry(false);
    const int id = panel.currentEntry().id();
    panel.setColor(QColor(0xff, 0xff, 0x00), id);
    QCOMPARE(panel.entry(id).color(), QColor(0xff, 0xff, 0x00));
    // Taken after the colour is set, so only what the picker does is counted.
    const int steps = KelmUndoStack::instance()->count();
    QTableView *table = panel.tableView();
    const QModelIndex cell = panel.sortModel()->index(0, LoggingModel::ColorColumn);
    table->selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->setCurrentIndex(cell);
    table->edit(cell);
    auto *editor = qobject_cast<ColorEditor *>(table->indexWidget(cell));
    QVERIFY(editor);
    // The editor has to start from the entry's yellow; if it started from a default colour,
    // closing it could write that one.
    QCOMPARE(editor->color(), QColor(0xff, 0xff, 0x00));
    // Closes the popup with no colour picked. Neither the entry nor the undo stack may notice.
    editor->popup()->close();
    QCOMPARE(panel.entry(id).color(), QColor(0xff, 0xff, 0x00));
    QCOMPARE(KelmUndoStack::instance()->count(), steps);
}

// The subject table opened in a row shows its rows, not only its header and buttons.
void TestLoggingModelItemDelegate::subjectTableEditorHasRoomInARow()
{
    // The QVariantMap type is what brings up the subject table as the editor.
    const Kelm::CustomMetaDataFieldData field = fieldOf(QMetaType::QVariantMap, {}, false);
    LoggingModel::setDefaultFieldSource([field] { return QList<Kelm::CustomMetaDataFieldData>{ field }; });
    KelmUndoStack::instance()->clear();
    QWidget container;
    container.resize(900, 500);
    Logging::Panel panel(&container);
    Logging::LogList::setInstance(&panel);
    StillPreview preview;
    preview.now = at(5);
    Kelm::SequencePtr sequence(new Kelm::Sequence(QList<int>{ 7 }, Kelm::Sequence::SEQUENCE_LOGGING));
    sequence->setTimecodeStart(at(0));
    panel.setInterface(&preview);
    panel.setSequence(sequence);
    container.show();
    QVERIFY(TestSupport::exposed(&container));
    auto cleanup = qScopeGuard([&] {
        KelmUndoStack::instance()->clear();
        panel.setInterface(nullptr);
        Logging::LogList::setInstance(nullptr);
        LoggingModel::setDefaultFieldSource([] { return QList<Kelm::CustomMetaDataFieldData>(); });
    });
    panel.selectEntry(-1);
    panel.nextEntry(false);
    const int id = panel.currentEntry().id();
    panel.setCustomData(fieldKey, QStringLiteral(R"([["a","b"],["c","d"]])"), id);
    QTableView *table = panel.tableView();
    const int column = panel.model()->columnOfField(fieldKey);
    const QModelIndex cell = panel.sortModel()->index(0, column);
    // The field's column comes after the fixed ones and may lie outside the visible part, so it is
    // scrolled into view before the editor is opened and measured.
    table->scrollTo(cell);
    table->setCurrentIndex(cell);
    table->edit(cell);
    auto *editor = qobject_cast<MetaDataTable *>(table->indexWidget(cell));
    QVERIFY(editor);
    QTRY_VERIFY(editor->isVisible());
    QVERIFY2(editor->height() > table->rowHeight(0),
             qPrintable(QStringLiteral("editor %1 high in a row of %2").arg(editor->height()).arg(table->rowHeight(0))));
    QTableView *rows = editor->tableView();
    // Rows count from 0, so row 1 is the second of the two stored rows. With rows 30 px high and
    // no scrolling this is 30 + 30 = 60, the height at which both rows are seen whole.
    const int firstRowBottom = rows->rowViewportPosition(1) + rows->rowHeight(1);
    QVERIFY2(rows->viewport()->height() >= firstRowBottom,
             qPrintable(QStringLiteral("the subject rows get %1 px of %2").arg(rows->viewport()->height()).arg(firstRowBottom)));
    // The editor is a child of the viewport, so its geometry can be compared with the viewport's
    // rect directly. It may be taller than its row but must not be cut off at an edge.
    QVERIFY(table->viewport()->rect().contains(editor->geometry()));
    // Kept in the build's test-artefacts folder to be looked at.
    const QDir folder(QStringLiteral(KELM_BINARY_DIR "/test-artefacts"));
    // mkpath on "." makes the folder itself, with its parents, and also succeeds if it is already
    // there.
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    QVERIFY(table->grab().save(folder.filePath(QStringLiteral("logging-subject-table-editor.png"))));
}

void TestLoggingModelItemDelegate::decimalsAreShownWhole_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("three places") << 2.375 << "2.375";
    // Halves are exact in binary at this size, so the expected text is the whole number and not a
    // rounded one.
    QTest::newRow("beyond 32 bits") << 98765432101.5 << "98765432101.5";
    QTest::newRow("32-bit maximum") << 2147483647.0 << "2147483647";
    QTest::newRow("a tenth") << 0.1 << "0.1";
    QTest::newRow("negative") << -12.5 << "-12.5";
    // The largest finite double, where the text goes over to an exponent instead of more than 300
    // digits.
    QTest::newRow("huge") << 1.7976931348623157e308 << "1.7976931348623157e+308";
}

void TestLoggingModelItemDelegate::decimalsAreShownWhole()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    Logging::LoggingModelItemDelegate delegate;
    // The C locale fixes the decimal point and leaves out the grouping of thousands, so the
    // expected texts hold whatever the locale of the machine.
    QCOMPARE(delegate.displayText(value, QLocale::c()), text);
}

void TestLoggingModelItemDelegate::ratingCellShowsItsPicture_data()
{
    QTest::addColumn<int>("rating");
    // The lit and the dim bars add up to five for a rating from 1 to 5. Both are 0 where no
    // picture may be drawn.
    QTest::addColumn<int>("lit");
    QTest::addColumn<int>("dim");
    QTest::newRow("1") << 1 << 1 << 4;
    QTest::newRow("3") << 3 << 3 << 2;
    QTest::newRow("5") << 5 << 5 << 0;
    QTest::newRow("0: no picture") << 0 << 0 << 0;
    // A rating above the range is not cut down to 5: no bar at all may appear.
    QTest::newRow("6: no picture") << 6 << 0 << 0;
}

void TestLoggingModelItemDelegate::ratingCellShowsItsPicture()
{
    QFETCH(int, rating);
    QFETCH(int, lit);
    QFETCH(int, dim);
    // One column more than the index of the rating, so that the rating is the last column of the
    // single row.
    QStandardItemModel model(1, Logging::LoggingModel::RatingColumn + 1);
    const QModelIndex cell = model.index(0, Logging::LoggingModel::RatingColumn);
    // The rating is given twice, as a number under UserRole and as text under DisplayRole, and the
    // test looks for both a picture and a number in the cell.
    model.setData(cell, rating, Qt::UserRole);
    model.setData(cell, QString::number(rating), Qt::DisplayRole);
    Logging::LoggingModelItemDelegate delegate;

    // Pure blue is far from both bar colours, so a pixel left unpainted counts as neither a lit
    // nor a dim bar.
    const QColor ground(0, 0, 255);
    QImage image(120, 24, QImage::Format_ARGB32);
    image.fill(ground);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.state = QStyle::State_Enabled;
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the pixels are read.
        QPainter painter(&image);
        delegate.paint(&painter, option, cell);
    }
    // The picture stands right of the cell's centre, the number left of it; its
    // five bars are lit up to the rating.
    auto near = [](const QColor &a, const QColor &b) {
        // Each channel may be off by up to 23, which leaves room for blending at the edges. The
        // lit and dim colours are 121 apart in red alone, so no pixel can count as both.
        return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
    };
    int litBars = 0;
    int dimBars = 0;
    // In the cell of 120 by 24 this is the point (60, 6): the middle across, and 6 px above the
    // middle down.
    const QPoint picture(option.rect.width() / 2, option.rect.height() / 2 - 6);
    for (int bar = 0; bar < 5; ++bar) {
        // One pixel is taken from each bar, 5 px apart: x runs from 62 for the first bar to 82 for
        // the fifth, all at y = 17, low enough for the shortest bar to be met.
        const QColor colour = image.pixelColor(picture + QPoint(bar * 5 + 2, 11));
        litBars += near(colour, QColor(0xe8, 0xa3, 0x3c));
        dimBars += near(colour, QColor(0x6f, 0x75, 0x7c));
    }
    QCOMPARE(litBars, lit);
    QCOMPARE(dimBars, dim);
    // The number is painted too.
    bool numberPainted = false;
    // Any pixel of the left half that is no longer blue will do. This holds for the ratings 0 and
    // 6 too, where the number has to appear without a picture.
    for (int x = 0; x < option.rect.width() / 2 && !numberPainted; ++x) {
        for (int y = 0; y < option.rect.height() && !numberPainted; ++y)
            numberPainted = image.pixelColor(x, y) != ground;
    }
    QVERIFY(numberPainted);
}

// The rating column as a table shows it, kept in the build's test-artefacts
// folder to be looked at.
void TestLoggingModelItemDelegate::keepsPicture()
{
    QStandardItemModel model(5, Logging::LoggingModel::RatingColumn + 1);
    for (int row = 0; row < 5; ++row) {
        const QModelIndex cell = model.index(row, Logging::LoggingModel::RatingColumn);
        // Rows 0 to 4 get the ratings 1 to 5, so the picture shows each valid rating once.
        model.setData(cell, row + 1, Qt::UserRole);
        model.setData(cell, QString::number(row + 1), Qt::DisplayRole);
    }
    QTableView view;
    // The view takes ownership of neither the model nor the delegate, so both are kept as locals
    // beside it.
    Logging::LoggingModelItemDelegate delegate;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    // The columns before the rating hold no data here; hiding them leaves the rating alone in the
    // picture.
    for (int column = 0; column < Logging::LoggingModel::RatingColumn; ++column)
        view.hideColumn(column);
    view.resize(200, 200);
    // Selects the row of rating 3, so the picture shows the cell on the selection colour as well.
    view.selectRow(2);
    const QDir folder(QStringLiteral(KELM_BINARY_DIR "/test-artefacts"));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    // Only the saving is checked; how the column looks is left to the eye.
    QVERIFY(view.grab().save(folder.filePath(QStringLiteral("logging-rating-column.png"))));
}

// The main function made here sets up a QApplication, which the widgets need, and runs the test
// slots in the order in which they are declared.
QTEST_MAIN(TestLoggingModelItemDelegate)
#include "tst_loggingmodelitemdelegate.moc"
