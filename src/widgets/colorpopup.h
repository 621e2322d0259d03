#pragma once

#include <QColor>
#include <QWidget>

class ColorGrid;

//! A borderless popup holding a colour grid. On closing it reports the picked
//! colour, or an invalid colour when it closed without a pick.
class ColorPopup : public QWidget
{
    Q_OBJECT

public:
    explicit ColorPopup(QWidget *parent = nullptr);

    ColorGrid *grid() const { return m_grid; }

signals:
    void aboutToClose(const QColor &color);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    ColorGrid *m_grid;
    bool m_picked = false;
};
