/*
 * A toolbar whose shortcut actions the user can rearrange by dragging, with an optional logo at
 * its far end. An event filter on the shortcut buttons notes the pressed action and starts a drag
 * once the mouse has moved far enough. The toolbar's own drag handlers then move the action about
 * while the drag is still running, by removing and inserting it. Leaving the toolbar or dropping
 * writes the resulting order to the store. The pressed action, kept in the private object, ties
 * these steps together.
 */
#include "widgets/kelmtoolbar.h"

#include "widgets/shortcuttoolbarstore.h"

#include <QAction>
#include <QBoxLayout>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

// A QObject child of the toolbar, so it is deleted with it and can serve as event filter and as
// context for the timer and the connection.
class KelmToolbar::KelmToolbarPrivate : public QObject
{
public:
    explicit KelmToolbarPrivate(KelmToolbar *q) : QObject(q), q(q) {}

    // The filter sits on the button the toolbar made for the action. That button exists only while
    // the action is on the toolbar, so switch it on after inserting and off before removing.
    void filter(QAction *action, bool on)
    {
        if (QWidget *button = q->widgetForAction(action)) {
            if (on)
                button->installEventFilter(this);
            else
                button->removeEventFilter(this);
        }
    }

    QAction *actionAfter(QAction *action) const
    {
        const QList<QAction *> all = q->actions();
        const int i = all.indexOf(action);
        // Null both for the last action and for one that is not on the toolbar.
        return i >= 0 && i + 1 < all.size() ? all.at(i + 1) : nullptr;
    }
    QAction *actionBefore(QAction *action) const
    {
        const QList<QAction *> all = q->actions();
        const int i = all.indexOf(action);
        return i > 0 ? all.at(i - 1) : nullptr;
    }

    //! 1 for the first half of the action's geometry, 2 for the second, 0 for neither.
    int half(QAction *action, const QPoint &pos) const
    {
        const QWidget *w = q->widgetForAction(action);
        if (!w)
            return 0;
        // Halves are rounded down, so an odd last pixel belongs to neither: a button 25 wide has
        // halves of 12, and its last column gives 0.
        const QRect g = w->geometry();
        QRect first;
        QRect second;
        if (q->orientation() == Qt::Horizontal) {
            first = QRect(g.x(), g.y(), g.width() / 2, g.height());
            second = QRect(g.x() + g.width() / 2, g.y(), g.width() / 2, g.height());
        } else {
            first = QRect(g.x(), g.y(), g.width(), g.height() / 2);
            second = QRect(g.x(), g.y() + g.height() / 2, g.width(), g.height() / 2);
        }
        if (first.contains(pos))
            return 1;
        if (second.contains(pos))
            return 2;
        return 0;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // Event positions are relative to the button. They are mapped to the toolbar because
            // actionAt() expects that, and because the later distance is measured against this
            // point.
            const QPoint pos = widget->mapTo(q, static_cast<QMouseEvent *>(event)->pos());
            dragged = q->actionAt(pos);
            pressPos = pos;
            // Not consumed, so that the button still handles the click.
            return false;
        }
        case QEvent::MouseButtonRelease:
            scheduled = false;
            // Also calls off a drag whose timer is still running, since startDrag() does nothing
            // without an action.
            dragged = nullptr;
            return false;
        case QEvent::MouseMove: {
            if (!dragged)
                return false;
            const QPoint d = widget->mapTo(q, static_cast<QMouseEvent *>(event)->pos()) - pressPos;
            // Compares squares, 400 being a distance of 20 pixels: a move by (12, 16) gives 144 +
            // 256 and just starts the drag. The scheduled flag keeps further moves from starting a
            // second timer.
            if (d.x() * d.x() + d.y() * d.y() >= 400 && !scheduled) {
                scheduled = true;
                QTimer::singleShot(50, this, [this] { startDrag(); });
                return true;
            }
            return false;
        }
        default:
            return false;
        }
    }

    void startDrag()
    {
        if (!dragged)
            return;
        auto drag = new QDrag(q);
        auto mime = new QMimeData;
        mime->setText(dragged->text());
        drag->setMimeData(mime);
        // Blocks until the drag ends, while the toolbar's drag handlers run. They read the dragged
        // action, so it is cleared only afterwards.
        drag->exec(Qt::MoveAction);
        dragged = nullptr;
        scheduled = false;
        delete drag;
    }

    // Rebuilds the logo's layout for the new direction. Does nothing until setLogo() has made the
    // widgets.
    void onOrientationChanged(Qt::Orientation orientation)
    {
        if (!logoContainer || !logoLabel)
            return;
        // A widget can have only one layout, so the old one must go first. The label is a child of
        // the container and survives this.
        delete logoContainer->layout();
        QBoxLayout *layout = nullptr;
        if (orientation == Qt::Vertical) {
            layout = new QVBoxLayout(logoContainer);
            layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Maximum, QSizePolicy::Expanding));
            logoLabel->setPixmap(verticalLogo);
            logoContainer->setMinimumHeight(verticalLogo.height());
            // Lifts the fixed height that the horizontal form has set; the horizontal branch does
            // the same for the width.
            logoContainer->setMaximumHeight(65535);
            logoContainer->setFixedWidth(verticalLogo.width());
        } else {
            layout = new QHBoxLayout(logoContainer);
            layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Maximum));
            logoLabel->setPixmap(horizontalLogo);
            // Never narrower than the logo: a clipped name reads as a fault.
            logoContainer->setMinimumWidth(horizontalLogo.width());
            logoContainer->setMaximumWidth(65535);
            logoContainer->setFixedHeight(horizontalLogo.height());
        }
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(logoLabel);
        logoContainer->updateGeometry();
    }

    KelmToolbar *q;
    int toolbarId = 0;
    QPoint pressPos;
    QAction *dragged = nullptr;
    bool scheduled = false;
    // The shortcut actions only, in the order they have on the toolbar.
    QList<QAction *> group;
    QPixmap horizontalLogo;
    QPixmap verticalLogo;
    QWidget *logoContainer = nullptr;
    QLabel *logoLabel = nullptr;
};

KelmToolbar::KelmToolbar(int toolbarId)
    : d(new KelmToolbarPrivate(this))
{
    d->toolbarId = toolbarId;
    // Without this the toolbar would get none of the drag events handled below.
    setAcceptDrops(true);
    connect(this, &QToolBar::orientationChanged, d, [this](Qt::Orientation o) { d->onOrientationChanged(o); });
}

KelmToolbar::~KelmToolbar() = default;

int KelmToolbar::toolbarId() const
{
    return d->toolbarId;
}

QList<QAction *> KelmToolbar::group() const
{
    return d->group;
}

void KelmToolbar::addShortCutAction(QAction *action)
{
    if (d->group.isEmpty()) {
        // The logo is itself an action of the toolbar, so the first shortcut goes in front rather
        // than behind it.
        if (d->logoContainer && !actions().isEmpty())
            insertAction(actions().first(), action);
        else
            addAction(action);
    } else {
        QAction *after = d->actionAfter(d->group.last());
        if (after)
            insertAction(after, action);
        else
            addAction(action);
    }
    d->group.append(action);
    d->filter(action, true);
    show();
}

// Keeps the shortcuts together whatever the position asked for. With A B C D on the toolbar and B
// C as the group, a new X before A gives A X B C D, before C gives A B X C D, and before D gives A
// B C X D.
void KelmToolbar::insertShortCutAction(QAction *before, QAction *action)
{
    if (!before) {
        addShortCutAction(action);
        return;
    }
    const int inGroup = d->group.indexOf(before);
    if (inGroup >= 0) {
        insertAction(before, action);
        d->group.insert(inGroup, action);
    } else if (d->group.isEmpty()) {
        insertAction(before, action);
        d->group.append(action);
    } else if (actions().indexOf(before) < actions().indexOf(d->group.first())) {
        insertAction(d->group.first(), action);
        d->group.prepend(action);
    } else {
        addShortCutAction(action);
        // addShortCutAction() has already set the filter and shown the toolbar.
        return;
    }
    d->filter(action, true);
    show();
}

void KelmToolbar::removeShortCutAction(QAction *action)
{
    // Must come before removeAction(), which takes the button away.
    d->filter(action, false);
    removeAction(action);
    d->group.removeOne(action);
}

// The container is made on the first call; later calls only replace the pixmap for the given
// orientation. The layout is then rebuilt for the toolbar's present orientation, which may be the
// other one.
void KelmToolbar::setLogo(const QPixmap &pixmap, Qt::Orientation orientation)
{
    if (!d->logoContainer) {
        d->logoContainer = new QWidget(this);
        d->logoLabel = new QLabel(d->logoContainer);
        addWidget(d->logoContainer);
    }
    if (orientation == Qt::Horizontal)
        d->horizontalLogo = pixmap;
    else
        d->verticalLogo = pixmap;
    d->onOrientationChanged(this->orientation());
}

void KelmToolbar::storeGroup()
{
    ShortCutToolbarStore *store = ShortCutToolbarStore::instance();
    if (!store)
        return;
    // The stored list is replaced as a whole, in toolbar order. Actions for which the store has no
    // key are left out.
    store->clearToolbar(d->toolbarId);
    for (QAction *action : actions()) {
        const QString key = store->keyForAction(action);
        if (!key.isEmpty())
            store->addToToolbar(d->toolbarId, key);
    }
}

void KelmToolbar::dragEnterEvent(QDragEnterEvent *event)
{
    // Only a drag begun on this toolbar has an action here; others are turned away.
    if (!d->dragged || event->mimeData()->text() != d->dragged->text()) {
        event->ignore();
        return;
    }
    event->accept();
    // An action still in place is moved by dragMoveEvent(). What follows serves a drag that left,
    // which took the action off, and has now come back.
    if (actions().contains(d->dragged))
        return;
    QAction *a = actionAt(event->pos());
    const int half = a ? d->half(a, event->pos()) : 0;
    if (a && half == 1)
        insertShortCutAction(a, d->dragged);
    else if (a && half == 2 && d->actionAfter(a))
        insertShortCutAction(d->actionAfter(a), d->dragged);
    else
        addShortCutAction(d->dragged);
}

void KelmToolbar::dragMoveEvent(QDragMoveEvent *event)
{
    event->accept();
    QAction *a = actionAt(event->pos());
    QAction *dragged = d->dragged;
    if (!a || !dragged || a == dragged)
        return;
    const int half = d->half(a, event->pos());
    // Acts only when the action is not already on that side. Otherwise each small mouse move would
    // remove and insert it again.
    if (half == 1 && d->actionBefore(a) != dragged) {
        removeShortCutAction(dragged);
        insertShortCutAction(a, dragged);
    } else if (half == 2 && d->actionAfter(a) != dragged) {
        // Looked up before the removal. With A B C and A dragged over the second half of B, this
        // is C, and the result is B A C.
        QAction *after = d->actionAfter(a);
        removeShortCutAction(dragged);
        if (after && d->group.contains(a))
            insertShortCutAction(after, dragged);
        else if (after)
            insertShortCutAction(after, dragged);
        else
            addShortCutAction(dragged);
    }
}

// Takes the action off and stores that at once, so letting go outside the toolbar removes the
// shortcut. The dragged action stays known, so dragEnterEvent() can put it back.
void KelmToolbar::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (d->dragged)
        removeShortCutAction(d->dragged);
    storeGroup();
    event->accept();
}

// The action already stands in its new place from the moves before, so only the order needs
// saving.
void KelmToolbar::dropEvent(QDropEvent *event)
{
    storeGroup();
    event->accept();
}
