#pragma once

#include <QLabel>

//! A line of the main window's status bar that never widens the window: it
//! takes the room its whole text needs while the bar has it, and when several
//! lines share a narrow bar it ends in "..." rather than pushing the window
//! wider, nor is it cut off without a sign. The whole text is kept (text());
//! its owner puts it in the tooltip.
class StatusLabel : public QLabel
{
    Q_OBJECT

public:
    explicit StatusLabel(QWidget *parent = nullptr);

    //! What the line shows: the whole text, or its start and an ellipsis when
    //! the bar has no room for the whole.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
