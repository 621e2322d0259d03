#pragma once

#include <QMenu>

//! A menu that stays open when one of its checkable actions is clicked, so that
//! several can be toggled in one visit.
class StayOpenMenu : public QMenu
{
    Q_OBJECT

public:
    explicit StayOpenMenu(QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
