#pragma once

#include <QFileInfoList>
#include <QFrame>
#include <QPixmap>
#include <QStringList>

//! Base of the panels that pick values of a custom field with one click. Every
//! user change is announced by a signal; the owner decides what is stored.
class ImageButton;

class FieldsPanel : public QFrame
{
    Q_OBJECT

public:
    enum SelectionMode { SingleSelection = 1, MultiSelection = 2 };

    explicit FieldsPanel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    virtual void setTitle(const QString &title) = 0;
    virtual void setItems(const QStringList &texts, const QList<QPixmap> &images) = 0;
    virtual void setSelectionMode(int mode);
    virtual void setEditable(bool editable);
    virtual void setSelected(const QStringList &texts) = 0;
    virtual QStringList selected() const = 0;
    virtual void setMinimumCount(int count);
    virtual void setColumnCount(int count) = 0;
    virtual int count() const = 0;
    virtual void setIconSize(const QSize &size);
    virtual void setLocked(bool locked);
    virtual bool isLocked() const;
    virtual void setLockVisible(bool visible);
    virtual void dropFiles(const QFileInfoList &files) = 0;

    int selectionMode() const { return m_selectionMode; }

signals:
    void selectionChanged();
    void itemChanged(int index, const QString &newText);
    void itemChanged(int index, const QPixmap &newImage);
    void itemInserted(int index, QString &text, const QPixmap &pixmap);
    void itemAdded(const QString &text, const QPixmap &pixmap);
    void itemMoved(int from, int to);
    void itemRemoved(int index);
    void lockChanged(bool locked);

protected:
    //! The checked lock button of the title row, with the lock pictures; its
    //! clicks become lockChanged(). The panel's lock state is this button's.
    ImageButton *createLockButton(QWidget *parent);
    ImageButton *lockButton() const { return m_lock; }

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int m_selectionMode = MultiSelection;
    ImageButton *m_lock = nullptr;
};
