/*
 * Tests the timecode editor and the time display that can open such an editor in place. The
 * editor's correction of typed text is compared with libavutil at several frame rates, and with
 * fixed rows for clamping, wrapping and malformed text. Other tests send key and focus events and
 * watch the current section and the editor's signals. The display is judged by grabbed images, and
 * its inline editor is followed from click to Return to Escape.
 */
#include "preview/timecodeedit.h"
#include "support/windowwait.h"
#include "preview/timedisplaywidget.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

extern "C" {
#include <libavutil/timecode.h>
}

namespace {

// libavutil as the judge of which labels exist at a rate: a label exists when
// the frame it counts to is labelled with it again.
bool avLabelExists(const Media::FrameRate &rate, const QString &label)
{
    // Parses the label into a frame count and prints that count again. At 29.97 drop-frame
    // "01:01:00;00" counts to 3660 * 30 - 2 * 55 = 109690, which prints as "01:00:59;28", so the
    // label does not exist.
    AVTimecode tc;
    QByteArray text = label.toLatin1();
    // Index 8 of "HH:MM:SS:FF" is the separator before the frames. libavutil reads a semicolon
    // there as drop-frame and prints one back, so the final comparison needs it too.
    if (rate.isDropFrame())
        text[8] = ';';
    if (av_timecode_init_from_string(&tc, AVRational{rate.numerator(), rate.denominator()}, text.constData(), nullptr)
        < 0)
        return false;
    char buffer[AV_TIMECODE_STR_SIZE];
    av_timecode_make_string(&tc, buffer, 0);
    return QString::fromLatin1(buffer) == QString::fromLatin1(text);
}

// fixup() rewrites its argument in place, so it is given a copy. It also updates the editor's own
// value, which fixupMatchesLibav() reads back through timecode().
QString fixed(TimecodeEdit &edit, const QString &text)
{
    QString copy = text;
    edit.fixup(copy);
    return copy;
}

} // namespace

class tst_TimecodeEdit : public QObject
{
    Q_OBJECT

private slots:
    void fixupMatchesLibav_data();
    void fixupMatchesLibav();
    void fixupClampsAndWraps_data();
    void fixupClampsAndWraps();
    void malformedTextIsRefusedWithoutCrash_data();
    void malformedTextIsRefusedWithoutCrash();
    void typingMovesBetweenSections();
    void returnAndTabConfirm();
    void rateChangeKeepsFields();
    void timeDisplayModes();
    void timeDisplayInlineEditor();
};

void tst_TimecodeEdit::fixupMatchesLibav_data()
{
    // Only the two drop-frame rows have labels that are skipped. At the other rates each label
    // tried exists and must come back as typed.
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<bool>("drop");
    QTest::newRow("23.976") << 24000 << 1001 << false;
    QTest::newRow("25") << 25 << 1 << false;
    QTest::newRow("29.97 DF") << 30000 << 1001 << true;
    QTest::newRow("50") << 50 << 1 << false;
    QTest::newRow("59.94 DF") << 60000 << 1001 << true;
}

void tst_TimecodeEdit::fixupMatchesLibav()
{
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(bool, drop);
    const Media::FrameRate rate(numerator, denominator, drop);
    TimecodeEdit edit;
    // Gives the editor its rate, by which fixup() then judges the text.
    edit.setTimecode(Media::Timecode(0, 0, 0, 0, rate));
    const int nominal = rate.nominalFps();
    int checked = 0;
    // Every minute boundary of the first twelve minutes, and frames around it.
    for (int m = 0; m < 12; ++m) {
        // Drop-frame counting skips labels in second 0 of each minute except every tenth: frames
        // 00 and 01 at 29.97, 00 to 03 at 59.94. Minutes 0 and 10 are therefore the cases without
        // a gap, and "01:01:00:00" has to become "01:01:00:02" or "01:01:00:04".
        for (int s : {0, 1, 59}) {
            for (int f : {0, 1, 2, 3, 4, 5, nominal - 1}) {
                if (f >= nominal)
                    continue;
                const QString typed = QString::asprintf("01:%02d:%02d:%02d", m, s, f);
                // A label the count skips becomes the first label of its second.
                const QString expected = avLabelExists(rate, typed)
                    ? typed
                    : QString::asprintf("01:%02d:%02d:%02d", m, s, nominal == 60 ? 4 : 2);
                // Puts the expectation itself to libavutil first, so a mistake in the 2-or-4 rule
                // shows up here and not as a failure of the editor.
                QVERIFY2(avLabelExists(rate, expected), qPrintable(expected));
                QCOMPARE(fixed(edit, typed), expected);
                const Media::Timecode value = edit.timecode();
                QCOMPARE(value.toString(), expected);
                QVERIFY2(value.isValid(), qPrintable(expected));
                ++checked;
            }
        }
    }
    // 12 minutes * 3 seconds * 7 frames make 252 checks for each rate; this catches loops that
    // pass by checking next to nothing.
    QVERIFY(checked > 100);
}

void tst_TimecodeEdit::fixupClampsAndWraps_data()
{
    // At 25 fps the last frame is 24. Frame 30 is held at 24, or goes round to 00 when wrapping. A
    // frame field of 999 is treated as a step below zero, not as too large: it gives 00, or 24
    // when wrapping. Other fields are held to their own limits, so 99:99:99 becomes 23:59:59.
    QTest::addColumn<bool>("wrapping");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("over, no wrap") << false << "00:00:10:30" << "00:00:10:24";
    QTest::newRow("over, wrap") << true << "00:00:10:30" << "00:00:10:00";
    QTest::newRow("stepped below zero, no wrap") << false << "00:00:10:999" << "00:00:10:00";
    QTest::newRow("stepped below zero, wrap") << true << "00:00:10:999" << "00:00:10:24";
    QTest::newRow("in range") << false << "10:20:30:12" << "10:20:30:12";
    QTest::newRow("hours past the day") << false << "99:99:99:10" << "23:59:59:10";
}

void tst_TimecodeEdit::fixupClampsAndWraps()
{
    QFETCH(bool, wrapping);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    TimecodeEdit edit;
    edit.setTimecode(Media::Timecode(0, 0, 0, 0, Media::FrameRate(25, 1, false)));
    edit.setWrapping(wrapping);
    QCOMPARE(fixed(edit, typed), expected);
}

void tst_TimecodeEdit::malformedTextIsRefusedWithoutCrash_data()
{
    // The rows break in different places: the number of parts, characters that are not digits, a
    // sign, a number too large even for 64 bits, and four parts with nothing in them.
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("three parts") << "00:00:00";
    QTest::newRow("five parts") << "00:00:00:00:00";
    QTest::newRow("letters") << "aa:bb:cc:dd";
    QTest::newRow("negative") << "00:-1:00:00";
    QTest::newRow("huge") << "00:00:00:99999999999999999999";
    QTest::newRow("empty fields") << ":::";
}

void tst_TimecodeEdit::malformedTextIsRefusedWithoutCrash()
{
    QFETCH(QString, text);
    TimecodeEdit edit;
    edit.setTimecode(Media::Timecode(1, 2, 3, 4, Media::FrameRate(30000, 1001, true)));
    const Media::Timecode before = edit.timecode();
    QString copy = text;
    int position = 0;
    // validate() may change both arguments, hence the local copies. Intermediate and Invalid both
    // count as a refusal; what matters besides is that the editor's value stays untouched.
    const QValidator::State state = edit.validate(copy, position);
    QVERIFY(state != QValidator::Acceptable);
    QCOMPARE(edit.timecode(), before);
}

void tst_TimecodeEdit::typingMovesBetweenSections()
{
    TimecodeEdit edit;
    edit.setTimecode(Media::Timecode(0, 0, 0, 0, Media::FrameRate(25, 1, false)));
    edit.show();
    QVERIFY(TestSupport::exposed(&edit));
    // Making the hours current and selecting them lets the first digit replace the old text. The
    // second digit fills the section, which moves the editor on to the minutes without a separator
    // being typed.
    edit.setCurrentSectionIndex(0);
    edit.setSelectedSection(edit.currentSection());
    QTest::keyClick(&edit, Qt::Key_1);
    QTest::keyClick(&edit, Qt::Key_0);
    QCOMPARE(edit.currentSectionIndex(), 1);
    QCOMPARE(edit.time().hour(), 10);
    QTest::keyClick(&edit, Qt::Key_2);
    QTest::keyClick(&edit, Qt::Key_0);
    QCOMPARE(edit.currentSectionIndex(), 2);
    QCOMPARE(edit.time().minute(), 20);

    // Backspace in a section already empty steps back to the one before.
    edit.setCurrentSectionIndex(1);
    edit.setSelectedSection(edit.currentSection());
    // The first Backspace empties the selected minutes, the second finds them empty and moves to
    // the hours.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.currentSectionIndex(), 0);
}

void tst_TimecodeEdit::returnAndTabConfirm()
{
    QWidget window;
    auto *edit = new TimecodeEdit(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 40);
    edit->setTimecode(Media::Timecode(0, 1, 2, 3, Media::FrameRate(25, 1, false)));
    window.show();
    QVERIFY(TestSupport::exposed(&window));
    QSignalSpy edited(edit, &TimecodeEdit::timecodeEdited);

    edit->setFocus();
    // The value has not been changed, yet Return still announces it: timecodeEdited reports a
    // confirmation, not a difference.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.last().at(0).value<Media::Timecode>(), Media::Timecode(0, 1, 2, 3, Media::FrameRate(25, 1, false)));

    // Focus taken by the mouse confirms nothing; focus left by Tab does.
    edit->setFocus();
    other->setFocus(Qt::MouseFocusReason);
    QCOMPARE(edited.count(), 1);
    edit->setFocus();
    // Sent straight to the editor, so the reason is certain to be Tab and the result does not hang
    // on the window's tab order.
    QFocusEvent tabOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &tabOut);
    QCOMPARE(edited.count(), 2);
}

void tst_TimecodeEdit::rateChangeKeepsFields()
{
    TimecodeEdit edit;
    edit.setTimecode(Media::Timecode(1, 2, 3, 20, Media::FrameRate(25, 1, false)));
    QSignalSpy changed(&edit, &TimecodeEdit::timecodeChanged);
    // The fields are kept, not the moment in time: frame 20 stays 20, where converting the
    // position from 25 to 30 fps would give 24.
    edit.setFrameRate(Media::FrameRate(30, 1, false));
    QCOMPARE(edit.timecode(), Media::Timecode(1, 2, 3, 20, Media::FrameRate(30, 1, false)));
    QCOMPARE(changed.count(), 1);
    // Setting the rate it already has must not emit timecodeChanged again.
    edit.setFrameRate(Media::FrameRate(30, 1, false));
    QCOMPARE(changed.count(), 1);
    // Has to be registered before the call, and the test fails if the warning does not come. The
    // duration is ignored outside that mode, so the seconds stay 3 and do not become 1.
    QTest::ignoreMessage(QtWarningMsg, "Called TimecodeEdit::setDuration() for non DURATION mode");
    edit.setDuration(Media::Timecode(0, 0, 1, 0, Media::FrameRate(30, 1, false)));
    QCOMPARE(edit.timecode().seconds(), 3);
}

void tst_TimecodeEdit::timeDisplayModes()
{
    const Media::FrameRate rate(25, 1, false);
    TimeDisplayWidget display(nullptr, 1);
    display.resize(600, 60);
    display.setInTime(Media::Timecode(0, 0, 10, 0, rate));
    display.setCurrentTimecode(Media::Timecode(0, 0, 11, 0, rate));
    QCOMPARE(display.currentTimecode(), Media::Timecode(0, 0, 11, 0, rate));
    // The painted text is what matters to the user: grab and compare halves.
    display.show();
    QVERIFY(TestSupport::exposed(&display));
    const QImage before = display.grab().toImage();
    // The same time again must leave the picture identical, which also shows that two grabs can be
    // compared exactly; only then does the difference at 12 seconds mean anything.
    display.setCurrentTimecode(Media::Timecode(0, 0, 11, 0, rate));
    QCOMPARE(display.grab().toImage(), before);
    display.setCurrentTimecode(Media::Timecode(0, 0, 12, 0, rate));
    QVERIFY(display.grab().toImage() != before);

    // This display has no in time and is not shown; changing modes must still work and leave a
    // valid size hint.
    TimeDisplayWidget noIn(nullptr, 1);
    noIn.setCurrentTimecode(Media::Timecode(0, 0, 12, 0, rate));
    noIn.setMode(2);
    noIn.setMode(0);
    QCOMPARE(noIn.mode(), 0);
    QVERIFY(noIn.sizeHint().isValid());
}

void tst_TimecodeEdit::timeDisplayInlineEditor()
{
    const Media::FrameRate rate(25, 1, false);
    TimeDisplayWidget display(nullptr, 0);
    display.resize(300, 60);
    display.setCurrentTimecode(Media::Timecode(0, 0, 1, 0, rate));
    display.show();
    QVERIFY(TestSupport::exposed(&display));
    // Disabled: a click opens nothing.
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(150, 27));
    // The editor is looked up by object name. None may exist yet, so it is created only once a
    // click is allowed to open it.
    QVERIFY(!display.findChild<TimecodeEdit *>(QStringLiteral("currentTimecodeEditor")));

    display.setCurrentTimecodeEditorEnabled(true);
    QSignalSpy edited(&display, &TimeDisplayWidget::currentTimecodeEdited);
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(150, 27));
    auto *editor = display.findChild<TimecodeEdit *>(QStringLiteral("currentTimecodeEditor"));
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    editor->setTimecode(Media::Timecode(0, 0, 2, 0, rate));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(edited.count(), 1);
    // The second Return confirms an unchanged value, and unlike TimecodeEdit itself the display
    // does not pass that on.
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(edited.count(), 1); // the same value is announced once
    // The key release goes to the display, not to the editor. Closing hides the editor and does
    // not delete it, so the pointer stays usable below.
    QTest::keyRelease(&display, Qt::Key_Escape);
    QVERIFY(!editor->isVisible());
    // After the editor closed, the same value may be announced again.
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(150, 27));
    // Same value as before on purpose: the count reaches 2 only if closing the editor made the
    // display forget what it last announced.
    editor->setTimecode(Media::Timecode(0, 0, 2, 0, rate));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(edited.count(), 2);
}

QTEST_MAIN(tst_TimecodeEdit)
#include "tst_timecodeedit.moc"
