#pragma once

// Drags with the mouse through Qt's own drag loop, the way a user drags rows
// from one item view onto another (or onto itself).

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace TestSupport {

//! Runs the test object \a T on the minimal platform, whose drags are Qt's own
//! drag loop driven by mouse events (the offscreen platform ends every drag at
//! once, unseen by any view).
template <typename T>
int runWithDragLoop(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
    QApplication app(argc, argv);
    T test;
    return QTest::qExec(&test, argc, argv);
}

//! Presses on the row \a from of \a source, drags it onto the point \a to of \a
//! target's viewport and releases it there with \a modifiers held (Shift: a
//! move, none: a copy). It returns once the drag loop and the source view's
//! handling of its end are over; false when no drag ran.
inline bool dragRow(QAbstractItemView *source, const QModelIndex &from, QAbstractItemView *target, const QPoint &to,
                    Qt::KeyboardModifiers modifiers)
{
    QWindow *sourceWindow = source->window()->windowHandle();
    QWindow *targetWindow = target->window()->windowHandle();
    if (!sourceWindow || !targetWindow)
        return false;
    const QPoint start = source->viewport()->mapTo(source->window(), source->visualRect(from).center());
    const QPoint end = target->viewport()->mapTo(target->window(), to);
    bool ran = false;
    // The drag loop runs inside the move that starts it: the rest of the gesture
    // is made from within that loop, once the source's drag object exists.
    QTimer gesture;
    gesture.setInterval(0);
    QObject::connect(&gesture, &QTimer::timeout, &gesture, [&] {
        if (!source->findChild<QDrag *>())
            return;
        gesture.stop();
        ran = true;
        QTest::mouseMove(targetWindow, end - QPoint(1, 0));
        QTest::mouseMove(targetWindow, end);
        QTest::mouseRelease(targetWindow, Qt::LeftButton, modifiers, end);
    });
    gesture.start();
    const int step = QApplication::startDragDistance() + 4;
    QTest::mousePress(sourceWindow, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(sourceWindow, start + QPoint(1, 0));
    QTest::mouseMove(sourceWindow, start + QPoint(step, 0));
    gesture.stop();
    if (!ran)
        QTest::mouseRelease(sourceWindow, Qt::LeftButton, Qt::NoModifier, start + QPoint(step, 0));
    return ran;
}

} // namespace TestSupport
