#pragma once

#include <QFrame>

//! The clickable header of a saved search on the search page.
class SearchItemHeader : public QFrame
{
    Q_OBJECT

public:
    using QFrame::QFrame;

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
