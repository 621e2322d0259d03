// The display/edit stack: the label text of every field kind (64-bit numbers,
// sizes and user lists included), safe links, commit and cancel of an edit.

#include "widgets/customui/customfield.h"
#include "support/windowwait.h"
#include "widgets/customui/customui.h"
#include "widgets/customui/customuistackedwidget.h"
#include "widgets/customui/customuiwidget.h"
#include "widgets/wrappingtextedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <limits>

Q_DECLARE_METATYPE(QVariant)

class TestCustomUIStackedWidget : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the decimal point: with a German locale the file size below would read "1,50 KB".
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void labels_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("int") << int(QMetaType::Int) << QVariant(42) << "42";
        // Above 2147483647, the largest 32-bit number; reading it as an int would lose digits.
        QTest::newRow("int64") << int(QMetaType::LongLong) << QVariant(5000000000LL) << "5000000000";
        // The largest unsigned 64-bit number. Read as signed it would show as -1.
        QTest::newRow("uint64") << int(QMetaType::ULongLong) << QVariant(18446744073709551615ULL)
                                << "18446744073709551615";
        // Sizes are counted in steps of 1024: 1536 / 1024 = 1.50.
        QTest::newRow("file size") << int(CustomUIWidget::FileSizeType) << QVariant(qulonglong(1536)) << "1.50 KB";
        QTest::newRow("users") << int(CustomUIWidget::UserListType) << QVariant(QStringList{"ann", "bob"}) << "ann, bob";
        QTest::newRow("list") << int(QMetaType::QStringList) << QVariant(QStringList{"a", "b"}) << "a, b";
        // The value decides here and not the field type: a list in a text field is joined in the
        // same way.
        QTest::newRow("text list") << int(QMetaType::QString) << QVariant(QStringList{"a", "b"}) << "a, b";
        QTest::newRow("null") << int(QMetaType::QString) << QVariant() << "";
        QTest::newRow("link") << int(QMetaType::QUrl) << QVariant("example.org")
                              << R"(<a style="color: rgb(187,187,187);" href="http://example.org">example.org</a>)";
        // The label shows this as rich text, so the ampersand is escaped in the target and in the
        // visible text.
        QTest::newRow("link with scheme") << int(QMetaType::QUrl) << QVariant("https://x.org/a?b=1&c=2")
                                          << R"(<a style="color: rgb(187,187,187);" href="https://x.org/a?b=1&amp;c=2">https://x.org/a?b=1&amp;c=2</a>)";
        // A scheme that is not turned into a link gives the bare text, with no anchor around it.
        QTest::newRow("script link is text") << int(QMetaType::QUrl) << QVariant("javascript://alert(1)")
                                             << "javascript://alert(1)";
        QTest::newRow("mail link") << int(QMetaType::QUrl) << QVariant("mailto:ann@x.org")
                                   << R"(<a style="color: rgb(187,187,187);" href="mailto:ann@x.org">mailto:ann@x.org</a>)";
        // The scheme is put in small letters in the target, while the visible text keeps its
        // capitals.
        QTest::newRow("mail link in capitals") << int(QMetaType::QUrl) << QVariant("MAILTO:ann@x.org")
                                               << R"(<a style="color: rgb(187,187,187);" href="mailto:ann@x.org">MAILTO:ann@x.org</a>)";
        QTest::newRow("host and port") << int(QMetaType::QUrl) << QVariant("x.org:8080/a")
                                       << R"(<a style="color: rgb(187,187,187);" href="http://x.org:8080/a">x.org:8080/a</a>)";
        // Like the row before, a word and a colon without slashes, but no port follows, so it is
        // not taken for a host.
        QTest::newRow("script without slashes is text") << int(QMetaType::QUrl) << QVariant("javascript:alert(1)")
                                                        << "javascript:alert(1)";
        // The quote and brackets are percent-encoded in the target and written as entities in the
        // text. Left as they are, the quote would end the href attribute and the rest would become
        // markup.
        QTest::newRow("markup in a link") << int(QMetaType::QUrl) << QVariant("x.org/\"><b>")
                                          << R"(<a style="color: rgb(187,187,187);" href="http://x.org/%22%3E%3Cb%3E">x.org/&quot;&gt;&lt;b&gt;</a>)";
    }
    void labels()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        // A static function of type and value, so the texts are checked without building a widget.
        QCOMPARE(CustomUIStackedWidget::labelText(type, value), text);
    }

    void textFromTheServerIsPlain()
    {
        // Has no parent, so the scoped pointer deletes it.
        QScopedPointer<CustomUIStackedWidget> stack(CustomUI::createStackedWidget(QMetaType::QString));
        QVERIFY(stack->label());
        // A stack made from a bare type shows this text until its first value is set.
        QCOMPARE(stack->label()->text(), QStringLiteral("test"));
        stack->setValue(QStringLiteral("<img src=x>"));
        // With automatic detection a QLabel would treat the tag as rich text and try to show an
        // image; plain text shows the characters themselves.
        QCOMPARE(stack->label()->textFormat(), Qt::PlainText);
        QCOMPARE(stack->text(), QStringLiteral("<img src=x>"));
    }

    // One stack goes through four visits in a row: cancel, commit, leave unchanged, and a click
    // while read-only. Each step builds on the value left by the one before.
    void editCommitAndCancel()
    {
        Kelm::CustomMetaDataFieldData data;
        // An id makes this a field known to the server; without one its handle would count as
        // invalid.
        data.setID(3);
        data.setType(QMetaType::QString);
        QScopedPointer<CustomUIStackedWidget> stack(CustomUI::createStackedWidget(Kelm::CustomField(data), false));
        stack->show();
        // Mouse and key events need a window that is really on screen.
        QVERIFY(TestSupport::exposed(stack.data()));
        stack->setValue(QStringLiteral("before"));
        // Starts after the first setValue(), so it counts only what the editing does.
        QSignalSpy changed(stack.data(), &CustomUIStackedWidget::valueChanged);
        // Two levels: the stack's widget() is the wrapper for the field, and the wrapper's
        // widget() is the actual text control.
        auto edit = qobject_cast<WrappingTextEdit *>(stack->widget()->widget());
        QVERIFY(edit);

        QTest::mouseClick(stack.data(), Qt::LeftButton);
        // Page 0 is the editor; a click on the stack brings it to the front in place of the label.
        QCOMPARE(stack->currentIndex(), 0);
        // With everything selected, the typed text replaces "before" and is not added to it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("typed"));
        // Escape drops the typed text: the label returns with the old value and no signal is sent.
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(stack->currentWidget(), stack->label());
        QCOMPARE(stack->text(), QStringLiteral("before"));
        QCOMPARE(changed.count(), 0);

        QTest::mouseClick(stack.data(), Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("after"));
        // Return stores the text before the call comes back, so the signal can be counted without
        // waiting.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(stack->value().toString(), QStringLiteral("after"));
        QCOMPARE(stack->text(), QStringLiteral("after"));

        // Opening and leaving without a change commits nothing.
        QTest::mouseClick(stack.data(), Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(stack->currentWidget(), stack->label());

        stack->setReadOnly(true);
        QTest::mouseClick(stack.data(), Qt::LeftButton);
        // The click has no effect on a read-only stack: the label stays in front.
        QCOMPARE(stack->currentWidget(), stack->label());
    }

    // Another user's value reaching the panel while the user types: the typing
    // stays and Return stores it; Escape shows the other user's value; an editor
    // not typed in shows the new value and stores nothing.
    void aRemoteValueWhileTypingKeepsTheTyping_data()
    {
        // An empty "keys" means that the user opens the editor and types nothing.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("leave");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("changes");
        QTest::newRow("typed, Return") << "mine" << int(Qt::Key_Return) << "mine" << 1;
        QTest::newRow("typed, Escape") << "mine" << int(Qt::Key_Escape) << "theirs" << 0;
        QTest::newRow("nothing typed, Return") << "" << int(Qt::Key_Return) << "theirs" << 0;
    }
    void aRemoteValueWhileTypingKeepsTheTyping()
    {
        QFETCH(QString, keys);
        QFETCH(int, leave);
        QFETCH(QString, shown);
        QFETCH(int, changes);
        Kelm::CustomMetaDataFieldData data;
        data.setID(3);
        data.setType(QMetaType::QString);
        QScopedPointer<CustomUIStackedWidget> stack(CustomUI::createStackedWidget(Kelm::CustomField(data), false));
        stack->show();
        QVERIFY(TestSupport::exposed(stack.data()));
        stack->setValue(QStringLiteral("before"));
        QSignalSpy changed(stack.data(), &CustomUIStackedWidget::valueChanged);
        auto edit = qobject_cast<WrappingTextEdit *>(stack->widget()->widget());
        QVERIFY(edit);
        QTest::mouseClick(stack.data(), Qt::LeftButton);
        QCOMPARE(stack->currentIndex(), 0);
        // Skipped as a whole for the untouched editor, so that neither a selection nor a key
        // reaches it before the remote value does.
        if (!keys.isEmpty()) {
            edit->selectAll();
            QTest::keyClicks(edit, keys);
        }
        // The same call that a panel uses to show a value, here made while the editor is open.
        stack->setValue(QStringLiteral("theirs"));
        // Typed text is left alone; an untouched editor moves on to the new value.
        QCOMPARE(edit->toPlainText(), keys.isEmpty() ? QStringLiteral("theirs") : keys);
        QTest::keyClick(edit, Qt::Key(leave));
        // In the last row Return finds the editor at "theirs", equal to the value now stored, so
        // there is nothing to announce.
        QCOMPARE(changed.count(), changes);
        // After Escape this is "theirs" and not "before": the remote value was stored behind the
        // open editor.
        QCOMPARE(stack->value().toString(), shown);
        QCOMPARE(stack->text(), shown);
    }

    void readOnlyWhileEditingCommitsNothing_data()
    {
        // The two rows give different editors for the same field type, and both have to drop the
        // edit.
        QTest::addColumn<bool>("searchable");
        QTest::newRow("text") << false;
        QTest::newRow("searchable text") << true;
    }

    // Turning a stack read-only while the user types shows the label again and
    // drops the edit: the stored value stays, nothing is announced.
    void readOnlyWhileEditingCommitsNothing()
    {
        QFETCH(bool, searchable);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // A second control in the window, needed later as a place for the focus to go.
        auto *other = new QLineEdit(&window);
        layout->addWidget(other);
        Kelm::CustomMetaDataFieldData data;
        data.setID(4);
        data.setType(QMetaType::QString);
        CustomUIStackedWidget *stack = CustomUI::createStackedWidget(Kelm::CustomField(data), searchable);
        QVERIFY(stack);
        layout->addWidget(stack);
        window.show();
        QVERIFY(TestSupport::exposed(&window));
        // Keyboard focus belongs to the active window; without it focusWidget() below could be
        // null.
        window.activateWindow();
        stack->setValue(QStringLiteral("before"));
        QSignalSpy changed(stack, &CustomUIStackedWidget::valueChanged);

        QTest::mouseClick(stack, Qt::LeftButton);
        QCOMPARE(stack->currentIndex(), 0);
        // Whichever control has the focus is typed into, because its class depends on the row. It
        // must lie inside the stack, or the keys would go to the other field.
        QWidget *typing = QApplication::focusWidget();
        QVERIFY(typing && stack->isAncestorOf(typing));
        QTest::keyClicks(typing, QStringLiteral(" typed"));

        stack->setReadOnly(true);
        QCOMPARE(stack->currentWidget(), stack->label());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(stack->value().toString(), QStringLiteral("before"));
        QCOMPARE(stack->text(), QStringLiteral("before"));
        // Losing the focus is another moment at which an editor may commit. The dropped text must
        // not come back through it.
        other->setFocus();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(stack->value().toString(), QStringLiteral("before"));
    }

    // Each row: a field's stack given a stored value; its editor opened and its
    // edit ended with nothing changed (change invalid) announces nothing and
    // keeps the value, type and all; a change is announced once, exactly.
    void openAndLeaveKeepsTheValue_data()
    {
        // An empty "allowed" means a field with free input. "type" is an int column, hence the
        // int() casts in the rows: the streamed type has to match the column exactly.
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("change");
        // Serves in both columns: as a stored value it means empty, as a change it means that the
        // user alters nothing.
        const QVariant none;
        const int list = QMetaType::QStringList;
        const QStringList shots{ "Wide", "Medium", "Close-up", "Insert" };
        QTest::newRow("list of one") << list << shots << false << QVariant(QStringList{ "Wide" }) << none;
        // "Gone" is not among the choices, so the editor has no entry for it. Leaving must not
        // swap it for a choice that is allowed.
        QTest::newRow("list value no longer allowed") << list << shots << false << QVariant(QStringList{ "Gone" }) << none;
        // Both entries must survive, though only "Wide" can be ticked.
        QTest::newRow("multi list with one no longer allowed")
            << list << shots << true << QVariant(QStringList{ "Wide", "Gone" }) << none;
        QTest::newRow("list, another value") << list << shots << false << QVariant(QStringList{ "Wide" })
                                             << QVariant(QStringList{ "Insert" });
        // The same for a single text with choices: "old" stays until the user picks another.
        QTest::newRow("choice no longer allowed") << int(QMetaType::QString) << QStringList{ "a", "b" } << false
                                                  << QVariant(QStringLiteral("old")) << none;
        QTest::newRow("choice no longer allowed, an allowed one")
            << int(QMetaType::QString) << QStringList{ "a", "b" } << false << QVariant(QStringLiteral("old"))
            << QVariant(QStringLiteral("b"));
        // Rounded to two places this would come back as a different number and count as an edit.
        QTest::newRow("decimal of three places") << int(QMetaType::Double) << QStringList() << false << QVariant(2.375)
                                                 << none;
        // Far above the 32-bit range and with a fraction, so neither part may be cut off by the
        // editor.
        QTest::newRow("decimal beyond 32 bits") << int(QMetaType::Double) << QStringList() << false
                                                << QVariant(98765432101.5) << none;
        QTest::newRow("decimal, another") << int(QMetaType::Double) << QStringList() << false << QVariant(2.375)
                                          << QVariant(98765432101.5);
        // A date control always holds some date, so merely opening it must not turn an empty value
        // into that date. The same goes for time and date-time below.
        QTest::newRow("empty date") << int(QMetaType::QDate) << QStringList() << false << none << none;
        QTest::newRow("empty time") << int(QMetaType::QTime) << QStringList() << false << none << none;
        QTest::newRow("empty date-time") << int(QMetaType::QDateTime) << QStringList() << false << none << none;
        QTest::newRow("empty date, a date") << int(QMetaType::QDate) << QStringList() << false << none
                                            << QVariant(QDate(2024, 5, 6));
        // The editor has to hand back exactly this colour, not the nearest one it offers.
        QTest::newRow("colour outside the palette") << int(QMetaType::QColor) << QStringList() << false
                                                    << QVariant(QColor(0x12, 0x34, 0x56)) << none;
        QTest::newRow("empty colour") << int(QMetaType::QColor) << QStringList() << false << none << none;
        QTest::newRow("empty subject table") << int(QMetaType::QVariantMap) << QStringList() << false << none << none;
        QTest::newRow("empty whole number") << int(QMetaType::Int) << QStringList() << false << none << none;
        // Empty and 0 are different values: going from nothing to 0 is a real change and is
        // announced.
        QTest::newRow("empty whole number, 0") << int(QMetaType::Int) << QStringList() << false << none << QVariant(0);
        // The field is declared Int but the value is a 64-bit one, and must stay so. Cut to 32
        // bits, 5000000000 would become 705032704.
        QTest::newRow("whole number beyond 32 bits") << int(QMetaType::Int) << QStringList() << false
                                                     << QVariant(5000000000LL) << none;
        QTest::newRow("whole number beyond 32 bits, the next") << int(QMetaType::Int) << QStringList() << false
                                                               << QVariant(5000000000LL) << QVariant(5000000001LL);
        QTest::newRow("empty decimal") << int(QMetaType::Double) << QStringList() << false << none << none;
        QTest::newRow("empty decimal, 0") << int(QMetaType::Double) << QStringList() << false << none << QVariant(0.0);
        // The two zeros compare equal in C++, so a plain == would miss this change.
        QTest::newRow("negative zero, 0") << int(QMetaType::Double) << QStringList() << false << QVariant(-0.0)
                                          << QVariant(0.0);
        // Infinity lies outside any finite range an editor can set, and still has to come back
        // unchanged.
        QTest::newRow("infinite decimal") << int(QMetaType::Double) << QStringList() << false
                                          << QVariant(std::numeric_limits<double>::infinity()) << none;
        // A control that shows only whole seconds would lose the .345.
        QTest::newRow("time with milliseconds") << int(QMetaType::QTime) << QStringList() << false
                                                << QVariant(QTime(10, 11, 12, 345)) << none;
        // The year has five digits, more than a four-digit date display can hold.
        QTest::newRow("date after 9999") << int(QMetaType::QDate) << QStringList() << false
                                         << QVariant(QDate(12000, 1, 1)) << none;
    }
    // Builds the field of the row, opens its editor, perhaps changes the value, ends the edit
    // twice and checks value, type and number of signals.
    void openAndLeaveKeepsTheValue()
    {
        QFETCH(int, type);
        QFETCH(QStringList, allowed);
        QFETCH(bool, multi);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, change);
        Kelm::CustomMetaDataFieldData data;
        data.setID(9);
        data.setType(type);
        data.setMultiSelect(multi);
        QList<Kelm::CustomMetaDataFieldValuesDataValue> values;
        // Each allowed text becomes a value record with nothing but its text. For an empty list
        // the field gets an empty set of values.
        for (const QString &text : allowed) {
            Kelm::CustomMetaDataFieldValuesDataValue value;
            value.setValue(text);
            values.append(value);
        }
        Kelm::CustomMetaDataFieldValuesData list;
        list.setValues(values);
        data.setAllowedValues(list);
        QScopedPointer<CustomUIStackedWidget> stack(CustomUI::createStackedWidget(Kelm::CustomField(data), false));
        QVERIFY(stack);
        stack->show();
        QVERIFY(TestSupport::exposed(stack.data()));
        stack->setValue(stored);
        QSignalSpy changed(stack.data(), &CustomUIStackedWidget::valueChanged);
        QTest::mouseClick(stack.data(), Qt::LeftButton);
        QCOMPARE(stack->currentIndex(), 0);
        // Set on the editor and not on the stack, so it stands for the user's input; the stack's
        // own setValue() would replace the stored value instead.
        if (change.isValid())
            stack->widget()->setValue(change);
        // The editor ends its edit as it does when the focus leaves it.
        emit stack->widget()->valueChanged();
        const QVariant expected = change.isValid() ? change : stored;
        QCOMPARE(changed.count(), change.isValid() ? 1 : 0);
        // Compared on its own because QVariant equality converts between number types: an int 5
        // equals a 64-bit 5, and a changed type would go unnoticed.
        QCOMPARE(stack->value().userType(), expected.userType());
        QCOMPARE(stack->value(), expected);
        // Equality also takes -0.0 for 0.0, so for doubles sameValue() has the last word.
        if (expected.userType() == QMetaType::Double)
            QVERIFY2(CustomUIWidget::sameValue(stack->value(), expected), "not the same double");
        // Ending the edit again changes nothing more.
        emit stack->widget()->valueChanged();
        // The first ending made the new value the stored one, so the second finds no difference
        // and the count stays.
        QCOMPARE(changed.count(), change.isValid() ? 1 : 0);
    }

    void yesNoHasNoLabel()
    {
        QScopedPointer<CustomUIStackedWidget> stack(CustomUI::createStackedWidget(QMetaType::Bool));
        // The check box both shows and edits the value, so there is no label page to switch from
        // and no click to open an editor.
        QVERIFY(!stack->label());
        // Starts from a known unchecked state before the spy exists; checking the box is then a
        // real change.
        stack->setValue(false);
        QSignalSpy changed(stack.data(), &CustomUIStackedWidget::valueChanged);
        qobject_cast<QCheckBox *>(stack->widget()->widget())->setChecked(true);
        // Ticking the box commits at once, without Return or a change of focus.
        QCOMPARE(changed.count(), 1);
        // text() works without a label too and gives the value in words.
        QCOMPARE(stack->text(), QStringLiteral("true"));
    }
};

QTEST_MAIN(TestCustomUIStackedWidget)
#include "tst_customuistackedwidget.moc"
