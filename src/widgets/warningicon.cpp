/*
 * Lays a warning icon over an existing widget by filtering that widget's events, without
 * subclassing it. While a message is set, the filter paints the icon on top of the widget's own
 * painting, shows the message as a tool tip on hover and opens a box with it on a click. Painting
 * and hit tests share iconRect, so the clickable area is where the icon is drawn. With an empty
 * message events pass through untouched and no icon is drawn.
 */
#include "widgets/warningicon.h"

#include "widgets/widgetresources.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace {

void showWarningBox(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, WarningIcon::tr("Warning"), message, QMessageBox::Ok, parent);
    // Keeps a message that contains tags from being shown as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void (*g_showBox)(QWidget *, const QString &) = showWarningBox;

} // namespace

class WarningIcon::WarningIconImpl : public QObject
{
public:
    explicit WarningIconImpl(QObject *parent) : QObject(parent) {}

    // Worked out anew on each call, so it follows a resize. In a 100x40 widget, a 16x16 icon with
    // margin 4, aligned right and vertically centred, gets x = 100 - 4 - 16 = 80 and y = (40 - 16)
    // / 2 = 12. The margin has no effect on a centred axis.
    QRect iconRect() const
    {
        const int W = widget->width();
        const int H = widget->height();
        const int w = icon.width();
        const int h = icon.height();
        const int x = (alignment & Qt::AlignRight) ? W - margin - w : (alignment & Qt::AlignHCenter) ? (W - w) / 2 : margin;
        const int y = (alignment & Qt::AlignBottom) ? H - margin - h : (alignment & Qt::AlignVCenter) ? (H - h) / 2 : margin;
        return QRect(x, y, w, h);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The painting flag lets the nested paint event sent below reach the widget instead of
        // being caught again.
        if (message.isEmpty() || !widget || watched != widget || painting)
            return false;
        switch (event->type()) {
        case QEvent::Paint: {
            // The widget paints itself first and the icon goes on top. Returning true then stops
            // the event from reaching the widget a second time, which would paint over the icon.
            painting = true;
            QCoreApplication::sendEvent(widget, event);
            painting = false;
            QPainter painter(widget);
            painter.drawPixmap(iconRect().topLeft(), icon);
            return true;
        }
        case QEvent::MouseMove: {
            auto mouse = static_cast<QMouseEvent *>(event);
            if (!iconRect().contains(mouse->pos())) {
                // Leaving the icon with the button held gives up the click, even if the pointer
                // comes back before the release.
                pressed = false;
                QToolTip::hideText();
            } else if (!QToolTip::isVisible()) {
                // The message may come from the server: a tool tip would take
                // anything that looks like markup for markup.
                QToolTip::showText(mouse->globalPos(), Qt::convertFromPlainText(message, Qt::WhiteSpaceNormal),
                                   widget, iconRect());
            }
            return false;
        }
        case QEvent::MouseButtonPress:
            // A press on the icon is kept from the widget, so it does not also act on it; a press
            // elsewhere goes through.
            pressed = iconRect().contains(static_cast<QMouseEvent *>(event)->pos());
            return pressed;
        case QEvent::MouseButtonRelease:
            if (pressed && iconRect().contains(static_cast<QMouseEvent *>(event)->pos())) {
                // Cleared before the box opens, since showWarningBox runs an event loop and this
                // filter can be entered again meanwhile.
                pressed = false;
                g_showBox(widget, message);
                return true;
            }
            return false;
        // The second press of a double click comes as this event; over the icon it is swallowed
        // like the first.
        case QEvent::MouseButtonDblClick:
            return iconRect().contains(static_cast<QMouseEvent *>(event)->pos());
        default:
            return false;
        }
    }

    QString message;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int margin = 0;
    QWidget *widget = nullptr;
    QPixmap icon;
    bool pressed = false;
    bool painting = false;
};

// The widget must not be null. It becomes the parent, so the icon lives as long as the widget
// does.
WarningIcon::WarningIcon(QWidget *widget)
    : QObject(widget)
    , d(new WarningIconImpl(this))
{
    Kelm::initWidgetResources();
    d->widget = widget;
    d->icon = QPixmap(QStringLiteral(":/icons/warning"));
    widget->installEventFilter(d);
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // no tool tip.
    widget->setMouseTracking(true);
}

WarningIcon::~WarningIcon() = default;

// An empty message takes the icon away; the update repaints the widget so that the change shows.
void WarningIcon::setMessage(const QString &message)
{
    d->message = message;
    d->widget->update();
}

QString WarningIcon::message() const
{
    return d->message;
}

void WarningIcon::setAlignment(Qt::Alignment alignment)
{
    d->alignment = alignment;
    d->widget->update();
}

QRect WarningIcon::iconRect() const
{
    return d->iconRect();
}

// Applies to every icon; null brings back the real box.
void WarningIcon::setMessageBoxFunction(void (*show)(QWidget *, const QString &))
{
    g_showBox = show ? show : showWarningBox;
}
