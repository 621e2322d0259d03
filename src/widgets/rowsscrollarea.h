#pragma once

#include <QScrollArea>

//! A scroll area over rows of controls that scrolls only up and down. It is
//! never narrower than its rows need with the vertical scroll bar shown, so a
//! narrow panel cannot cut a row's last controls nor hide them under the bar
//! when the rows outgrow its height: the panel around it stops shrinking first.
class RowsScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit RowsScrollArea(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
};
