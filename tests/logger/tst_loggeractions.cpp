// The main window's commands: the actions it registers, the display aspect ratio
// and icon size it keeps, the template box, undo and redo, pasting a timecode
// and the options applied after the settings dialog.

#include "logger/captureview.h"
#include "logger/logger.h"
#include "support/messagelog.h"
#include "support/windowwait.h"
#include "media/aspectratio.h"
#include "shortcuts/shortcuts.h"
#include "widgets/abstracttextzoominterface.h"
#include "widgets/kelmcmd.h"
#include "widgets/kelmundostack.h"
#include "windowclip.h"
#include "windowsettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTableView>
#include <QWheelEvent>

namespace {

const Settings::Key aspectKey("playback/display-aspect-ratio");
const Settings::Key iconKey("icon-size");
// The logging switch is read and written with Settings::DatabaseStore named in each call, while
// the aspect ratio and icon size above go through the default store. Leaving the store out would
// address a different value.
const Settings::Key logsEnabled("logs/enabled");

//! The command the window has added under \a key (the shortcut registry owns it).
QAction *windowAction(Logger *window, const char *key)
{
    // A plain search by objectName through the actions attached to the window, ending in nullptr
    // when no name matches. A command that is registered but not added to this window is therefore
    // not found.
    for (QAction *action : window->actions()) {
        if (action->objectName() == QLatin1String(key))
            return action;
    }
    return nullptr;
}

// Answers the next modal settings dialog: ticks or clears "Enable markers" and
// presses OK.
void answerSettingsDialog(bool markers)
{
    // Must be called before the settings action is triggered: that trigger does not return until
    // the dialog closes, so the zero timer fires inside the dialog's own event loop. With no modal
    // dialog open at that moment the lambda does nothing.
    QTimer::singleShot(0, [markers] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The box is set before accept(), since accepting is what makes the dialog hand over its
        // choices.
        dialog->findChild<QCheckBox *>(QStringLiteral("checkBox_enable_markers"))->setChecked(markers);
        dialog->accept();
    });
}

// A panel whose text zoom counts the calls; it answers whether the size changed.
class ZoomPanel : public QFrame, public AbstractTextZoomInterface
{
public:
    // The comma operator counts the call first and then answers with the flag, so a call is
    // counted even when the panel reports that nothing changed. The focus-walk test depends on
    // both halves.
    bool increaseFontSize() override { return ++larger, changes; }
    bool decreaseFontSize() override { return ++smaller, changes; }
    int larger = 0;
    int smaller = 0;
    bool changes = true;
};

// Sends one wheel turn straight to the target and tells whether it was accepted. A delta of 120 is
// one notch away from the user, -120 one notch towards them.
bool sendWheel(QWidget *target, int delta, Qt::KeyboardModifiers modifiers)
{
    // The pixel delta stays empty, so only the angle delta carries the movement, as with an
    // ordinary mouse wheel.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    // sendEvent() delivers before it returns. That is why the event may live on the stack and its
    // accepted flag can be read on the next line.
    QApplication::sendEvent(target, &wheel);
    return wheel.isAccepted();
}

// One predefined marker, "Goal scored", stored for the user; the key to remove
// it by when the test ends.
Settings::Key storeGoalMarker()
{
    const Settings::Key stored(Settings::Key(Settings::Key("predefined_marks"), Settings::Key("/")),
                               Settings::Key("desc"));
    // A JSON list with one marker. Its comment turns up as the button's tooltip and, shortened, as
    // its text; its shortcut is the name under which the window holds the command. Callers store
    // it before building the Logger.
    Settings::instance()->setValue(stored,
                                   QStringLiteral("[{\"colour\":\"#ff0000\",\"comment\":\"Goal scored\","
                                                  "\"shortcut\":\"logging/predefined_markers/marker_0\"}]"),
                                   Settings::DatabaseStore);
    return stored;
}

} // namespace

// Tests that need a window build their own Logger, but settings, clipboard and undo stack are
// shared by the whole process. So a test writes the settings it depends on before constructing the
// window, triggers a command through windowAction(), and checks widgets or the value written back.
// What a test leaves in the shared objects is seen by those after it, and Qt Test runs the slots
// in the order they are declared.
class TestLoggerActions : public QObject
{
    Q_OBJECT

private:
    // A member, so the folder outlives the windows the tests create; it is deleted together with
    // the test object.
    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the remaining tests, so none of them runs without its
        // settings folder.
        QVERIFY(m_folder.isValid());
        WindowTest::setUpSettings(m_folder);
    }

    void registersItsActions()
    {
        Logger window;
        QAction *capture = windowAction(&window, "logger/capture3");
        QVERIFY(capture);
        QCOMPARE(capture->text(), QStringLiteral("Switch to Capture 3"));
        // The shortcut editor lists the registry's titles, not the actions' texts.
        for (int number = 1; number <= 8; ++number)
            QCOMPARE(ShortCuts::instance()->shortCut(QStringLiteral("logger/capture%1").arg(number)).title,
                     QStringLiteral("Switch to Capture %1").arg(number));
        QCOMPARE(windowAction(&window, "logger/switch_to_live_logging")->shortcut(), QKeySequence("Alt+L"));
        QCOMPARE(windowAction(&window, "misc/insert_timecode")->shortcut(), QKeySequence("Ctrl+Shift+T"));
        QVERIFY(windowAction(&window, "logger/switch_to_ganged_mode")->isCheckable());
        QVERIFY(windowAction(&window, "misc/lock_dockable_windows")->isCheckable());
        // The first show gives the lock its stored state; until then it is off.
        QVERIFY(!windowAction(&window, "misc/lock_dockable_windows")->isChecked());
        // Undo starts disabled because the shared stack is still empty; a test placed before this
        // one that left a command on it would break the check.
        QVERIFY(!windowAction(&window, "misc/undo")->isEnabled());
        // The window's own commands that have pictures show them.
        for (const char *key : { "misc/lock_dockable_windows", "misc/reset_layout", "misc/toggle_full_screen",
                                 "misc/quit", "misc/undo" })
            QVERIFY2(!windowAction(&window, key)->icon().isNull(), key);
        // Qt fires neither of two actions holding one key sequence.
        QHash<QKeySequence, QString> holders;
        for (QAction *action : window.actions()) {
            for (const QKeySequence &sequence : action->shortcuts()) {
                // Two entries clash only when their names differ, so an action that lists one
                // sequence twice passes. The message prints the sequence and the second holder.
                QVERIFY2(!holders.contains(sequence) || holders.value(sequence) == action->objectName(),
                         qPrintable(sequence.toString() + QLatin1Char(' ') + action->objectName()));
                holders.insert(sequence, action->objectName());
            }
        }
        // Ctrl+R stays with "Refresh", which the window takes as its thumbnail refresh.
        QCOMPARE(holders.value(QKeySequence(QStringLiteral("Ctrl+R"))), QStringLiteral("misc/refresh"));

        // The entries are compared by object name and in order. A separator is an action too and
        // would add an empty name, so one slipped into this menu also fails the comparison.
        QStringList menu;
        for (QAction *entry : window.findChild<QMenu *>()->actions())
            menu.append(entry->objectName());
        QCOMPARE(menu, (QStringList{ "logger/switch_to_live_logging", "logger/switch_to_file_logging",
                                     "logger/switch_to_ganged_mode", "misc/lock_dockable_windows",
                                     "misc/reset_layout", "misc/toggle_full_screen", "misc/undo", "misc/redo",
                                     "misc/quit" }));
    }

    void predefinedMarksDock()
    {
        const Settings::Key stored = storeGoalMarker();
        Logger window;
        QPushButton *button = nullptr;
        // The search goes by tooltip because that holds the whole comment; the button's text is
        // cut to its first seven characters, "Goal sc".
        for (QPushButton *each : window.findChildren<QPushButton *>()) {
            if (each->toolTip() == QLatin1String("Goal scored"))
                button = each;
        }
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Goal sc"));
        // The marker's command is the registry's, reserved and held by the window.
        QAction *command = windowAction(&window, "logging/predefined_markers/marker_0");
        QVERIFY(command);
        // Removed so that later windows start without marker buttons; the settings dialog test
        // relies on the marks dock having none.
        Settings::instance()->remove(stored);
    }

    // The note of a template without panel fields stays whole when the
    // predefined-mark buttons take room beside the timeline: however short the
    // window lets the Fields dock be, and narrow enough to wrap.
    void noFieldsNoteIsShownWhole_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("wide") << QSize(1600, 1000);
        QTest::newRow("narrow, wrapping") << QSize(760, 700);
    }

    void noFieldsNoteIsShownWhole()
    {
        QFETCH(QSize, windowSize);
        const Settings::Key stored = storeGoalMarker();
        Settings::instance()->setValue(logsEnabled, true, Settings::DatabaseStore);
        Logger window;
        window.resize(windowSize);
        window.show();
        QVERIFY(TestSupport::exposed(&window));
        auto *marks = window.findChild<QDockWidget *>(QStringLiteral("Predefined Marks"));
        auto *fields = window.findChild<QDockWidget *>(QStringLiteral("Fields"));
        auto *note = window.findChild<QLabel *>(QStringLiteral("no_fields"));
        QVERIFY(marks && fields && note);
        QTRY_VERIFY(marks->isVisible());
        QTRY_VERIFY(note->isVisible());
        // As short as the window lets it be.
        window.resizeDocks({ fields }, { 1 }, Qt::Vertical);
        auto *scroll = qobject_cast<QScrollArea *>(fields->widget());
        QVERIFY(scroll);
        // Two conditions are needed. The label must be at least as high as its text requires at
        // the present width, and its rectangle, mapped into the viewport, must lie wholly inside
        // it. The second catches a label of full height that is partly scrolled out of sight.
        auto whole = [note, scroll] {
            const QRect shown(note->mapTo(scroll->viewport(), QPoint(0, 0)), note->size());
            return note->height() >= note->heightForWidth(note->width()) && scroll->viewport()->rect().contains(shown);
        };
        // Retried because the docks and the wrapped label settle over several passes of the event
        // loop after the resize.
        QTRY_VERIFY2(whole(), qPrintable(QStringLiteral("the note is %1 px high of %2 needed, the dock %3 px")
                                             .arg(note->height())
                                             .arg(note->heightForWidth(note->width()))
                                             .arg(fields->height())));
        Settings::instance()->remove(stored);
    }

    void loggingModeActions()
    {
        Logger window;
        // Live comes first so that both triggers have a visible result: the mode reads 1, then
        // returns to 0.
        windowAction(&window, "logger/switch_to_live_logging")->trigger();
        QCOMPARE(window.loggingMode(), 1);
        windowAction(&window, "logger/switch_to_file_logging")->trigger();
        QCOMPARE(window.loggingMode(), 0);
    }

    void aspectRatioCycles_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("next");
        // The cycle is 16:9, 4:3, free, and back to 16:9. An invalid ratio means free, and the
        // expected column spells it "-1:-1".
        QTest::newRow("16:9 to 4:3") << QVariant::fromValue(Media::AspectRatio(2)) << "4:3";
        QTest::newRow("4:3 to free") << QVariant::fromValue(Media::AspectRatio(3)) << "-1:-1";
        QTest::newRow("free to 16:9") << QVariant::fromValue(Media::AspectRatio()) << "16:9";
        // Text is read as the ratio it names: "4:3" counts as 4:3, so the next step is free.
        // "wide" names no ratio, is taken as free, and moves on to 16:9.
        QTest::newRow("text converted") << QVariant("4:3") << "-1:-1";
        QTest::newRow("unreadable counts as free") << QVariant("wide") << "16:9";
        QTest::newRow("other ratio to 16:9") << QVariant::fromValue(Media::AspectRatio(0)) << "16:9";
    }
    void aspectRatioCycles()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, next);
        Settings::instance()->setValue(aspectKey, stored);
        Logger window;
        windowAction(&window, "playback/toggle_aspect_ratio")->trigger();
        const QVariant written = Settings::instance()->value(aspectKey);
        // Whatever type was stored, the command writes back a real AspectRatio. Without this check
        // a text value could pass the comparison below through conversion.
        QCOMPARE(written.userType(), qMetaTypeId<Media::AspectRatio>());
        const Media::AspectRatio ratio = written.value<Media::AspectRatio>();
        QCOMPARE(ratio.isValid() ? ratio.toString() : QStringLiteral("-1:-1"), next);
    }

    void iconSizeStaysInItsRange_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("size");
        // One step is 10 and the range is 50 to 120. From 65 a step up gives 75; from 55 a step
        // down would give 45 and stops at 50.
        QTest::newRow("larger") << QVariant(65) << QByteArray("misc/increase_icon_size") << 75;
        QTest::newRow("largest stays") << QVariant(120) << QByteArray("misc/increase_icon_size") << 120;
        QTest::newRow("smaller to the least") << QVariant(55) << QByteArray("misc/decrease_icon_size") << 50;
        // A stored value is brought into the range before the step, not after: 5000 becomes 120
        // and then 110, and -7 becomes 50 and then 60. Limiting only the result would give 120 and
        // 50.
        QTest::newRow("stored too large") << QVariant(5000) << QByteArray("misc/decrease_icon_size") << 110;
        QTest::newRow("stored negative") << QVariant(-7) << QByteArray("misc/increase_icon_size") << 60;
        // Text that is no number falls back to the default of 65, so one step up gives 75. Were it
        // read as 0, the result would be 60.
        QTest::newRow("unreadable is the default") << QVariant("big") << QByteArray("misc/increase_icon_size") << 75;
    }
    void iconSizeStaysInItsRange()
    {
        QFETCH(QVariant, stored);
        QFETCH(QByteArray, key);
        QFETCH(int, size);
        Settings::instance()->setValue(iconKey, stored);
        Logger window;
        windowAction(&window, key.constData())->trigger();
        QCOMPARE(Settings::instance()->value(iconKey).toInt(), size);
    }

    void templateBoxWithoutTemplates()
    {
        Logger window;
        auto *box = window.findChild<QComboBox *>(QStringLiteral("templateBox"));
        QVERIFY(box);
        // With no templates the box still holds one entry, a placeholder, so a count of 1 does not
        // mean that a template exists.
        QCOMPARE(box->count(), 1);
        QCOMPARE(box->itemText(0), QStringLiteral("None Available"));
    }

    void undoAndRedoFollowTheStack()
    {
        Logger window;
        QAction *undo = windowAction(&window, "misc/undo");
        QAction *redo = windowAction(&window, "misc/redo");
        KelmUndoStack *stack = KelmUndoStack::instance();
        // The command is pushed onto the shared stack directly, without the window, so the checks
        // below prove that the actions follow the stack's own changes and take their texts from
        // the command.
        QVERIFY(stack->push(new KelmCmd(QStringLiteral("typing"), 1, 1)));
        QVERIFY(undo->isEnabled());
        QCOMPARE(undo->text(), QStringLiteral("Undo typing"));
        undo->trigger();
        QVERIFY(!undo->isEnabled());
        QVERIFY(redo->isEnabled());
        QCOMPARE(redo->text(), QStringLiteral("Redo typing"));
        // After the undo the command is still there to be redone. Clearing drops it, which must
        // disable redo, and also leaves the shared stack empty for the tests that follow.
        stack->clear();
        QVERIFY(!redo->isEnabled());
    }

    void timecodeGoesOnlyIntoTextFields()
    {
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        QComboBox combo;
        // The refused target must leave the clipboard alone, so the widget is judged before the
        // timecode is copied. A null widget is refused in the same way.
        QVERIFY(!Logger::pasteIntoTextField(&combo, QStringLiteral("10:00:00:00")));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
        QVERIFY(!Logger::pasteIntoTextField(nullptr, QStringLiteral("10:00:00:00")));

        QLineEdit line(QStringLiteral("at "));
        // The cursor stands after "at ", and the timecode is inserted there without replacing the
        // existing text.
        line.setCursorPosition(3);
        QVERIFY(Logger::pasteIntoTextField(&line, QStringLiteral("10:00:00:00")));
        QCOMPARE(line.text(), QStringLiteral("at 10:00:00:00"));
        // The timecode travels through the clipboard and stays on it afterwards, in place of
        // "kept".
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("10:00:00:00"));
    }

    void settingsDialogSwitchesLoggingOffAndOn()
    {
        Settings::instance()->setValue(logsEnabled, true, Settings::DatabaseStore);
        Logger window;
        window.show();
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("loggingTabWidget"));
        auto *buttons = window.findChild<QFrame *>(QStringLiteral("frame_logButtons"));
        QDockWidget *marks = window.findChild<QDockWidget *>(QStringLiteral("Predefined Marks"));
        QVERIFY(tabs && buttons && marks);
        // A second tab makes the order visible: Logging, Notes becomes Notes alone, and later
        // Notes, Logging.
        tabs->addTab(new QWidget, QStringLiteral("Notes"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("Logging"));

        answerSettingsDialog(false);
        windowAction(&window, "settings")->trigger();
        // The fallback passed here is true, so reading false proves that the dialog really stored
        // the value.
        QCOMPARE(Settings::instance()->value(logsEnabled, true, Settings::DatabaseStore).toBool(), false);
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Notes"));
        // isHidden() tells whether the widget itself was hidden, whereas isVisible() would also be
        // false merely because a parent is not shown.
        QVERIFY(buttons->isHidden());
        QVERIFY(marks->isHidden());

        // Switched on again, the logging tab comes back at the end.
        answerSettingsDialog(true);
        windowAction(&window, "settings")->trigger();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(1), QStringLiteral("Logging"));
        QVERIFY(!buttons->isHidden());
        // Without predefined-mark buttons their dock stays hidden.
        QVERIFY(marks->isHidden());
    }

    void aMarkChosenOnTheTimelineShowsTheLoggingPage()
    {
        Settings::instance()->setValue(logsEnabled, true, Settings::DatabaseStore);
        Logger window;
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("loggingTabWidget"));
        TimelineSlider *slider = WindowTest::timelineSlider(&window);
        QVERIFY(tabs && slider);
        // The page is remembered by pointer, so the last comparison holds wherever its tab stands.
        QWidget *logging = tabs->widget(0);
        tabs->setCurrentIndex(tabs->addTab(new QWidget, QStringLiteral("Notes")));
        // A click beside every mark chooses none: the page stays.
        emit slider->logSelected(-1);
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Notes"));
        // The signal is emitted directly, with no entry logged beforehand; an index other than -1
        // is enough to bring the page forward.
        emit slider->logSelected(3);
        QCOMPARE(tabs->currentWidget(), logging);
    }

    void unknownCaptureLabelsChangeNothing()
    {
        const Settings::Key labels("logger/capture/display-preference");
        Settings::instance()->setValue(labels, QStringLiteral("source"));
        Logger window;
        auto *captures = window.findChild<CaptureView *>();
        QVERIFY(captures);
        // "source" reads as preference 1. This is the value the view must still have after the
        // unknown text has been met.
        QCOMPARE(captures->displayPreference(), 1);

        // A text this client does not know (written by another one): the dialog,
        // left without a choice, writes nothing, and the view keeps its labels.
        Settings::instance()->setValue(labels, QStringLiteral("timecode"));
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Index -1 clears the combo box, so accepting the dialog offers no label choice to
            // save.
            dialog->findChild<QComboBox *>(QStringLiteral("comboBox_capture_view"))->setCurrentIndex(-1);
            dialog->accept();
        });
        // The log has to exist before the trigger to catch the warning, which must come exactly
        // once.
        TestSupport::MessageLog log;
        windowAction(&window, "settings")->trigger();
        QCOMPARE(Settings::instance()->value(labels).toString(), QStringLiteral("timecode"));
        QCOMPARE(log.warnings().filter(QStringLiteral("unexpected preference for capture view:")).size(), 1);
        QCOMPARE(captures->displayPreference(), 1);
        // The setting outlives this test, so the unknown text is replaced before later windows
        // read it.
        Settings::instance()->setValue(labels, QStringLiteral("clipname"));
    }

    void controlWheelZoomsTheFocusedPanel()
    {
        Logger window;
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("loggingTabWidget"));
        // An outer panel that zooms, an inner one whose zoom is off, and the
        // focused field inside both.
        auto *outer = new ZoomPanel;
        auto *inner = new ZoomPanel;
        // The nesting is field, inner, outer. Adding outer to the tabs hands the whole chain to
        // the window, which deletes it.
        inner->setParent(outer);
        inner->setTextZoomEnabled(false);
        auto *field = new QLineEdit(inner);
        tabs->addTab(outer, QStringLiteral("Zoom"));
        tabs->setCurrentWidget(outer);
        window.show();
        // The application reports a focus widget only for its active window, so the window is
        // activated before the field takes focus, and the result is awaited.
        QApplication::setActiveWindow(&window);
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);

        // The wheel goes to the window, not to a panel, so the target must be found from the focus
        // widget upwards. The inner panel is passed over because its zoom is off, and the outer
        // one gets each call.
        QVERIFY(sendWheel(&window, 120, Qt::ControlModifier));
        QVERIFY(sendWheel(&window, -120, Qt::ControlModifier));
        QCOMPARE(inner->larger + inner->smaller, 0);
        QCOMPARE(outer->larger, 1);
        QCOMPARE(outer->smaller, 1);
        // Without Control the wheel is left to the panels.
        sendWheel(&window, 120, Qt::NoModifier);
        QCOMPARE(outer->larger, 1);
        // A panel whose size does not change lets the walk go on to its parents.
        inner->setTextZoomEnabled(true);
        // The inner panel is now asked and counts the call, but answers false. The walk goes on to
        // the outer panel, whose count rises from 1 to 2, and the event is still accepted.
        inner->changes = false;
        QVERIFY(sendWheel(&window, 120, Qt::ControlModifier));
        QCOMPARE(inner->larger, 1);
        QCOMPARE(outer->larger, 2);
    }

    // The logging panel is no widget; its table still zooms with the focus in it.
    void controlWheelZoomsTheLoggingTable()
    {
        Logger window;
        window.show();
        QApplication::setActiveWindow(&window);
        auto *table = window.findChild<QTableView *>(QStringLiteral("loggingTableView"));
        QVERIFY(table);
        QVERIFY(table->parentWidget() && table->parentWidget()->objectName() == QLatin1String("LoggingPanel"));
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("loggingTabWidget"));
        // The table can only become visible and take focus when its page is current, so the tab
        // holding it is looked up by ancestry rather than by a fixed index.
        for (int i = 0; tabs && i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(table))
                tabs->setCurrentIndex(i);
        }
        QTRY_VERIFY(table->isVisible());
        // A known starting size makes the steps exact: one notch up turns 12px into 13px, and two
        // notches down lead to 11px.
        table->setStyleSheet(QStringLiteral("font-size: 12px;"));
        table->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), table);
        QVERIFY(sendWheel(&window, 120, Qt::ControlModifier));
        QCOMPARE(table->styleSheet(), QStringLiteral("font-size: 13px;"));
        QVERIFY(sendWheel(&window, -120, Qt::ControlModifier));
        QVERIFY(sendWheel(&window, -120, Qt::ControlModifier));
        QCOMPARE(table->styleSheet(), QStringLiteral("font-size: 11px;"));
    }

    void quitClosesTheWindow()
    {
        // Created on the heap because closing deletes it; a window on the stack would be destroyed
        // twice. The QPointer turns null once the object is gone, which may take a pass of the
        // event loop.
        QPointer<Logger> window = new Logger;
        window->show();
        windowAction(window, "misc/quit")->trigger();
        QTRY_VERIFY(window.isNull()); // it deletes itself when closed
    }

    void textWithoutEntryIsKept()
    {
        // Nothing plays, so typing starts no entry; Enter must not throw the text away.
        Logger window;
        window.show();
        QVERIFY(TestSupport::exposed(&window));
        auto *text = window.findChild<QTextEdit *>(QStringLiteral("loggingText"));
        QVERIFY(text);
        text->setFocus();
        // The keys go to the widget as a user's typing would, so the window's own handling of text
        // and Return takes part, which setPlainText() would bypass.
        QTest::keyClicks(text, QStringLiteral("boat leaves"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(text->toPlainText(), QStringLiteral("boat leaves"));
    }
};

QTEST_MAIN(TestLoggerActions)
#include "tst_loggeractions.moc"
