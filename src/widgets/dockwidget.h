#pragma once

#include <QDockWidget>

//! The panels' dock widget: a close request takes effect after 200 ms, and
//! releasing Escape in that time cancels it.
class DockWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit DockWidget(const QString &title, QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};
