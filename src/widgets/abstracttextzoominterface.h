#pragma once

#include <QWidget>

//! Mix-in of panels whose text the user can make larger or smaller (Control and
//! the mouse wheel over the main window).
class AbstractTextZoomInterface
{
public:
    virtual ~AbstractTextZoomInterface() = default;

    bool isTextZoomEnabled() const { return m_textZoomEnabled; }
    void setTextZoomEnabled(bool enabled) { m_textZoomEnabled = enabled; }
    //! Whether the size changed.
    virtual bool increaseFontSize() = 0;
    virtual bool decreaseFontSize() = 0;

    //! One pixel larger or smaller, kept within 6 to 16 pixels; a widget whose
    //! font is set in points starts from 6. Done through the style sheet, which it
    //! replaces, so that the size reaches every child.
    static void increaseFontSize(QWidget *widget) { stepFontSize(widget, 1); }
    static void decreaseFontSize(QWidget *widget) { stepFontSize(widget, -1); }

private:
    static void stepFontSize(QWidget *widget, int step)
    {
        if (!widget)
            return;
        const int current = widget->font().pixelSize();
        const int size = qMax(6, qMin(16, current + step));
        if (size == current)
            return;
        widget->setStyleSheet(QString());
        widget->setStyleSheet(QStringLiteral("font-size: %1px;").arg(size));
    }

    bool m_textZoomEnabled = true;
};
