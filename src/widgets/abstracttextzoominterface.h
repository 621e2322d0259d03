#pragma once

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

private:
    bool m_textZoomEnabled = true;
};
