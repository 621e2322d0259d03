/*
 * Supplies what the value panels share: the selection mode, the lock button and the acceptance of
 * dropped files. A drop passes through dragEnterEvent(), dragMoveEvent() and dropEvent(), which
 * hands the existing local files to the subclass through dropFiles(). The lock state lives in the
 * button alone, so a panel that has not called createLockButton() is never locked.
 */
#include "widgets/fieldspanel.h"

#include "widgets/imagebutton.h"
#include "widgets/widgetresources.h"

#include <QDragEnterEvent>
#include <QMimeData>

FieldsPanel::FieldsPanel(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
{
}

void FieldsPanel::setSelectionMode(int mode)
{
    m_selectionMode = mode;
}

void FieldsPanel::setEditable(bool editable)
{
    // Qt delivers drag and drop events only to widgets that accept drops, so this switches all
    // three handlers below.
    setAcceptDrops(editable);
}

void FieldsPanel::setMinimumCount(int)
{
}

void FieldsPanel::setIconSize(const QSize &)
{
}

void FieldsPanel::setLocked(bool locked)
{
    if (m_lock)
        m_lock->setChecked(locked);
}

bool FieldsPanel::isLocked() const
{
    return m_lock && m_lock->isChecked();
}

void FieldsPanel::setLockVisible(bool visible)
{
    if (m_lock)
        m_lock->setVisible(visible);
}

ImageButton *FieldsPanel::createLockButton(QWidget *parent)
{
    Kelm::initWidgetResources();
    m_lock = new ImageButton(parent);
    m_lock->setObjectName(QStringLiteral("lock_button"));
    m_lock->setEnabled(true);
    m_lock->setCheckable(true);
    m_lock->setChecked(true);
    m_lock->setImage(QPixmap(QStringLiteral(":/buttons/lock")));
    m_lock->setPressedImage(QPixmap(QStringLiteral(":/buttons/lock_on")));
    m_lock->setHoverImage(QPixmap(QStringLiteral(":/buttons/lock_hover")));
    m_lock->setPressedHoverImage(QPixmap(QStringLiteral(":/buttons/lock_on_hover")));
    // clicked() comes from the user only, so setLocked() changes the button without emitting
    // lockChanged().
    connect(m_lock, &QAbstractButton::clicked, this, &FieldsPanel::lockChanged);
    return m_lock;
}

void FieldsPanel::dragEnterEvent(QDragEnterEvent *event)
{
    // One local file among the URLs is enough here; dropEvent() sorts out the rest.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (!url.toLocalFile().isEmpty()) {
            event->acceptProposedAction();
            return;
        }
    }
    event->ignore();
}

void FieldsPanel::dragMoveEvent(QDragMoveEvent *event)
{
    event->accept();
}

void FieldsPanel::dropEvent(QDropEvent *event)
{
    QFileInfoList files;
    for (const QUrl &url : event->mimeData()->urls()) {
        const QFileInfo info(url.toLocalFile());
        // Remote URLs give an empty local path and are dropped, as are files that do not exist.
        if (!url.toLocalFile().isEmpty() && info.exists())
            files.append(info);
    }
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    dropFiles(files);
}
