#pragma once

#include <QGuiApplication>
#include <QWindow>
#include <QtTest>

namespace TestSupport {

//! Holds Alt down for its life, as the application sees the keyboard.
class AltHeld
{
public:
    AltHeld()
    {
        QTest::keyPress(&m_window, Qt::Key_Alt, Qt::AltModifier);
        QCOMPARE(QGuiApplication::keyboardModifiers(), Qt::AltModifier);
    }
    ~AltHeld() { QTest::keyRelease(&m_window, Qt::Key_Alt, Qt::NoModifier); }

private:
    QWindow m_window;
};

} // namespace TestSupport
