// Small helpers: the button-action link, the warning icon's click and message,
// putting a window back on its screen, and the rounded outline.

#include "widgets/buttonactionconnector.h"
#include "widgets/warningicon.h"
#include "widgets/windowutils.h"

#include <QAction>
#include <QActionGroup>
#include <QPainterPath>
#include <QPushButton>
#include <QMouseEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QApplication>
#include <QTest>

namespace {
// Counts the message boxes asked for. countBox() is a free function without an object to count in,
// so the total lives here and is zeroed before use.
int g_boxes = 0;
void countBox(QWidget *, const QString &)
{
    ++g_boxes;
}
} // namespace

class TestSmallHelpers : public QObject
{
    Q_OBJECT

private slots:
    void buttonFollowsAction()
    {
        QActionGroup group(nullptr);
        QAction action(QStringLiteral("a"), nullptr);
        action.setCheckable(true);
        action.setChecked(true);
        // A QActionGroup is exclusive by default, so its checked action cannot be unchecked by a
        // click.
        action.setActionGroup(&group);
        QPushButton button;
        button.setCheckable(true);
        ButtonActionConnector connector(&action, &button);
        // The button was created unchecked; the connector must take over the action's state as
        // soon as it is built.
        QVERIFY(button.isChecked());
        button.click(); // an exclusive choice cannot be switched off from its button
        // The click first switches the button itself off; the action stays checked, so the link
        // has to set the button back.
        QVERIFY(button.isChecked());
        QVERIFY(action.isChecked());
        // Once the group is not exclusive, the same click goes through to the action.
        group.setExclusive(false);
        button.click();
        QVERIFY(!action.isChecked());
        action.setEnabled(false);
        QVERIFY(!button.isEnabled());
    }

    void warningIcon()
    {
        WarningIcon::setMessageBoxFunction(countBox);
        QWidget widget;
        widget.resize(100, 40);
        WarningIcon icon(&widget);
        icon.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The 17-pixel icon sits flush right, 100 - 17 = 83, and is centred with integer division,
        // (40 - 17) / 2 = 11.
        QCOMPARE(icon.iconRect(), QRect(83, 11, 17, 17));
        const QPoint inside = icon.iconRect().center();
        g_boxes = 0;
        QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, inside);
        QCOMPARE(g_boxes, 0); // no message, no icon
        icon.setMessage(QStringLiteral("Name is taken"));
        QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, inside);
        QCOMPARE(g_boxes, 1);
        // A press on the icon with the release at (5, 5), outside it, is no click, so the count
        // stays at 1.
        QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, inside);
        QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(g_boxes, 1);
        // The function is static and thus shared between icons, so it is taken out again at the
        // end.
        WarningIcon::setMessageBoxFunction(nullptr);
    }

    // A message from the server is shown in the tool tip as it stands, never as markup.
    void warningIconToolTipIsPlainText()
    {
        QWidget widget;
        widget.resize(100, 40);
        widget.show();
        WarningIcon icon(&widget);
        const QString message = QStringLiteral("<b>Name</b> & <i>taken</i>");
        icon.setMessage(message);
        const QPoint inside = icon.iconRect().center();
        // Sent straight to the widget, so the test does not depend on where the real pointer is.
        QMouseEvent move(QEvent::MouseMove, inside, widget.mapToGlobal(inside), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
        // The tip may appear after a delay, hence the polling check.
        QTRY_VERIFY(QToolTip::isVisible());
        const QString tip = QToolTip::text();
        QString shown = tip;
        // Escaped text is itself rich text, so it is rendered to get what the user sees. Had the
        // message gone in raw, rendering would give "Name & taken" and the comparison would fail.
        if (Qt::mightBeRichText(tip)) {
            QTextDocument document;
            document.setHtml(tip);
            shown = document.toPlainText();
        }
        QCOMPARE(shown, message);
        QToolTip::hideText();
    }

    void backOnScreen()
    {
        const QRect fitted = WindowUtils::fitToScreen(QRect(-10, -10, 2000, 1100), QRect(0, 0, 1920, 1080));
        QCOMPARE(fitted.topLeft(), QPoint(20, 30));
        // QRect::right() is left + width - 1, so the fitted window is 1900 - 20 + 1 = 1881 pixels
        // wide, and likewise 1040 - 30 + 1 = 1011 high.
        QCOMPARE(fitted.right(), 1900);
        QCOMPARE(fitted.bottom(), 1040);
        // A window already well inside the screen keeps its place and size.
        QCOMPARE(WindowUtils::fitToScreen(QRect(100, 100, 400, 300), QRect(0, 0, 1920, 1080)), QRect(100, 100, 400, 300));
    }

    void roundedOutline()
    {
        const QPainterPath square = roundedRectPath(QRect(0, 0, 40, 20), 4, true);
        // With true the top left corner is square and keeps its outermost point, while the bottom
        // left is still rounded.
        QVERIFY(square.contains(QPointF(0.5, 0.5)));
        QVERIFY(!square.contains(QPointF(0.5, 19.5)));
        const QPainterPath round = roundedRectPath(QRect(0, 0, 40, 20), 4, false);
        // With radius 4 the arc is centred on (4, 4); the point (0.5, 0.5) is about 4.95 away and
        // so is cut off.
        QVERIFY(!round.contains(QPointF(0.5, 0.5)));
        QVERIFY(round.contains(QPointF(20, 10)));
    }
};

QTEST_MAIN(TestSmallHelpers)
#include "tst_smallhelpers.moc"
