#pragma once

#include <QListView>

class IconPanelItemDelegate;

//! The icon panel's list of tiles; in editable mode a double click on a tile's
//! picture asks for a new picture instead of editing the name.
class IconPanelView : public QListView
{
    Q_OBJECT

public:
    explicit IconPanelView(QWidget *parent = nullptr);

    virtual void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

signals:
    void imageEditTriggered(const QModelIndex &index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    IconPanelItemDelegate *m_delegate;
    bool m_imageHit = false;
    bool m_editable = false;
};
