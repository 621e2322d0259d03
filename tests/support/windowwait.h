#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace TestSupport {

//! How long a test waits for a window to be shown before it gives up. Qt's own
//! five seconds are too short on a loaded machine: the first GL context of a
//! player view (its shaders compiled by the software renderer) has taken longer
//! than that at a load of 36 on 8 cores. A window that is never shown still
//! fails, only later.
constexpr int windowWaitMs = 60000;

inline bool exposed(QWidget *widget, int timeoutMs = windowWaitMs)
{
    return QTest::qWaitForWindowExposed(widget, timeoutMs);
}

inline bool exposed(QWindow *window, int timeoutMs = windowWaitMs)
{
    return QTest::qWaitForWindowExposed(window, timeoutMs);
}

} // namespace TestSupport
