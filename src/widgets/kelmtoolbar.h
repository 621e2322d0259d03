#pragma once

#include <QToolBar>

//! The toolbar of shortcut actions: a leading group of user-chosen actions that
//! the user reorders by dragging and removes by dragging off, stored after each
//! change, and an optional logo at the far end.
class KelmToolbar : public QToolBar
{
    Q_OBJECT

public:
    explicit KelmToolbar(int toolbarId);
    ~KelmToolbar() override;

    int toolbarId() const;
    void addShortCutAction(QAction *action);
    void insertShortCutAction(QAction *before, QAction *action);
    void removeShortCutAction(QAction *action);
    void setLogo(const QPixmap &pixmap, Qt::Orientation orientation);
    QList<QAction *> group() const;
    //! Writes the group's keys to the shortcut store.
    void storeGroup();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    class KelmToolbarPrivate;
    KelmToolbarPrivate *d;
};
