#pragma once

#include <QTableView>

//! A table view for reordering rows by dragging, drawing its own drop line
//! under the row being dropped on.
class DropIndicatorTableView : public QTableView
{
    Q_OBJECT

public:
    explicit DropIndicatorTableView(QWidget *parent = nullptr);

    QRect indicatorRect() const { return m_dragging ? m_indicator : QRect(); }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_dragging = false;
    QRect m_indicator;
};

//! True while the view has an editor open.
bool isViewEditing(const QAbstractItemView *view);
