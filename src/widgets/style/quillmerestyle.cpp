/*
 * Overrides the parts of the platform style that give the application its dark look and passes the
 * rest on to QProxyStyle. The palette is built in applicationPalette() and handed out by both
 * polish() methods, the widget one darkening the base of item views. Drawing and measuring belong
 * together: pixelMetric() gives the slider and splitter sizes that subControlRect() and
 * drawControl() have to match. Pixmaps and fonts come from compiled-in resources, so whatever
 * loads them relies on initResources() having run, at the latest in the constructor.
 */
#include "widgets/style/quillmerestyle.h"

#include "util/systeminfo.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QLinearGradient>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QResource>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QtDebug>

// Q_INIT_RESOURCE declares an external function, so it has to be used outside any namespace; that
// is why this stands apart from the anonymous one below.
static void initStyleQrc()
{
    Q_INIT_RESOURCE(style);
    Q_INIT_RESOURCE(fonts);
}

namespace {

// The static local makes the registration run once, however many callers ask for it.
void initResources()
{
    static const bool done = (initStyleQrc(), true);
    Q_UNUSED(done)
}

const QColor kButton(0x16, 0x1b, 0x21);
const QColor kDisabledText(0x40, 0x48, 0x51);
const QColor kViewBase(0x0e, 0x12, 0x16);

// Built on first use rather than as a global, because a QPixmap needs the application object to
// exist. On is the pressed look and Active the hovered one; drawTabClose() picks between them.
const QIcon &tabCloseIcon()
{
    static const QIcon icon = [] {
        initResources();
        QIcon i;
        i.addPixmap(QPixmap(QStringLiteral(":/tabs/tab-close")), QIcon::Normal, QIcon::Off);
        i.addPixmap(QPixmap(QStringLiteral(":/tabs/tab-close-on")), QIcon::Normal, QIcon::On);
        i.addPixmap(QPixmap(QStringLiteral(":/tabs/tab-close-hover")), QIcon::Active, QIcon::Off);
        return i;
    }();
    return icon;
}

} // namespace

QuillmereStyle::QuillmereStyle()
{
    initResources();
}

QuillmereStyle::~QuillmereStyle() = default;

QPalette QuillmereStyle::applicationPalette()
{
    QPalette p;
    // Active and inactive windows share a colour, so the look does not change when a window loses
    // focus; the disabled one is given separately.
    auto both = [&p](QPalette::ColorRole role, const QColor &normal, const QColor &disabled) {
        p.setBrush(QPalette::Active, role, normal);
        p.setBrush(QPalette::Inactive, role, normal);
        p.setBrush(QPalette::Disabled, role, disabled);
    };
    const QColor text(0x8c, 0x94, 0x9d);
    // Window text stays white even when disabled, unlike Text, BrightText and ButtonText, which
    // turn to the dim grey.
    both(QPalette::WindowText, Qt::white, Qt::white);
    both(QPalette::Button, kButton, kButton);
    both(QPalette::Light, QColor(110, 110, 110), QColor(110, 110, 110));
    both(QPalette::Midlight, QColor(125, 125, 125), QColor(125, 125, 125));
    both(QPalette::Dark, QColor(66, 66, 66), QColor(66, 66, 66));
    both(QPalette::Mid, QColor(55, 55, 55), QColor(55, 55, 55));
    both(QPalette::Text, text, kDisabledText);
    both(QPalette::BrightText, Qt::white, kDisabledText);
    both(QPalette::ButtonText, text, kDisabledText);
    both(QPalette::Base, QColor(35, 40, 47), QColor(35, 40, 47));
    both(QPalette::Window, QColor(38, 43, 50), QColor(38, 43, 50));
    both(QPalette::Shadow, Qt::black, Qt::black);
    both(QPalette::Highlight, QColor(180, 180, 180), QColor(180, 180, 180));
    both(QPalette::HighlightedText, Qt::white, Qt::white);
    return p;
}

QFont QuillmereStyle::embeddedFont(const QString &name)
{
    static QHash<QString, QFont> cache;
    auto it = cache.constFind(name);
    // Only fonts that loaded are cached, so a failing name is looked up, and warned about, again
    // on each request.
    if (it != cache.constEnd())
        return it.value();
    initResources();
    const QString path = QStringLiteral(":/style/fonts/%1").arg(name);
    const QResource resource(path);
    if (!resource.isValid()) {
        qWarning() << "No font resource for:" << name << path;
        return QFont();
    }
    // The id is negative when the data cannot be registered; the family list is then left empty
    // and the check below covers both failures.
    const int id = QFontDatabase::addApplicationFontFromData(Util::resourceData(resource));
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qWarning() << "Failed to load the font from data:" << name;
        return QFont();
    }
    // The first family in the data stands for the whole font. The size and weight of -1 leave both
    // at Qt's defaults, so a caller that needs a certain size sets it on the returned copy.
    const QFont font(families.first(), -1, -1, false);
    cache.insert(name, font);
    return font;
}

// Replaces the incoming palette outright; nothing of the platform's colours is kept.
void QuillmereStyle::polish(QPalette &palette)
{
    palette = applicationPalette();
}

// Runs the base polishing first, so that the palette, hover attribute and font set here are
// applied on top of it.
void QuillmereStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QTableView *>(widget) || qobject_cast<QTreeView *>(widget) || qobject_cast<QListView *>(widget)) {
        // Starts from the full application palette and changes just the base, in all colour
        // groups, so item views are darker than other input fields. A palette set on the view
        // earlier is replaced.
        QPalette p = applicationPalette();
        p.setColor(QPalette::All, QPalette::Base, kViewBase);
        widget->setPalette(p);
        if (auto tree = qobject_cast<QTreeView *>(widget))
            tree->setIndentation(12);
    }
    // With this attribute Qt repaints the button when the mouse enters or leaves it, which hover
    // drawing depends on.
    if (qobject_cast<QPushButton *>(widget) || qobject_cast<QToolButton *>(widget))
        widget->setAttribute(Qt::WA_Hover);
    // A widget picks an embedded font by carrying its resource name in this property. It is read
    // during polishing, so it has to be set before then. An unknown name gives the widget the
    // default font.
    const QVariant font = widget->property("kelm-font");
    if (font.isValid())
        widget->setFont(embeddedFont(font.toString()));
}

void QuillmereStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    switch (element) {
    case PE_Frame: {
        // False for a null widget as well, in which case the plain black fill of the last branch
        // is used whatever the state says.
        const bool frame = qobject_cast<const QFrame *>(widget) != nullptr;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (frame && (option->state & State_Sunken)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(kButton);
        } else if (frame && (option->state & State_Raised)) {
            painter->setPen(Qt::black);
            painter->setBrush(Qt::black);
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(Qt::black);
        }
        painter->drawRect(option->rect);
        painter->restore();
        return;
    }
    // Drawing nothing here removes the focus rectangle from every widget that uses this primitive.
    case PE_FrameFocusRect:
        return;
    case PE_FrameGroupBox:
        painter->save();
        painter->setPen(QPen(QBrush(kButton), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(QColor(29, 29, 29));
        painter->drawRect(option->rect);
        painter->restore();
        return;
    case PE_IndicatorBranch:
        drawBranch(option, painter);
        return;
    case PE_IndicatorTabClose:
        drawTabClose(option, painter, widget);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

// Draws one indentation cell of a tree in layers: the row background, the dotted connecting lines,
// the plus or minus box and last the edges of a selected row, so that these lie over the rest.
void QuillmereStyle::drawBranch(const QStyleOption *option, QPainter *painter) const
{
    painter->save();
    const QRect r = option->rect;
    if (option->state & State_ReadOnly) {
        QLinearGradient g(100, 100, 200, 200);
        g.setColorAt(0, QColor(0xff, 0x3b, 0x14));
        g.setColorAt(1, QColor(0xff, 0x2d, 0x14));
        painter->fillRect(r, g);
    } else if (option->state & State_Selected) {
        QLinearGradient g;
        g.setColorAt(0, QColor(0x88, 0x3b, 0x14));
        g.setColorAt(1, QColor(0x6b, 0x2d, 0x14));
        painter->fillRect(r, g);
    }
    painter->setPen(QPen(QColor(0x42, 0x42, 0x42), 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    const QPoint c = r.center();
    // An item's own cell gets a line from the centre to the right and one up to its parent; the
    // line goes on down only when another sibling follows. A cell further left, belonging to an
    // ancestor level, gets a full vertical line if that level has more siblings, and is otherwise
    // left blank.
    if (option->state & State_Item) {
        painter->drawLine(c, QPoint(r.right(), c.y()));
        painter->drawLine(c, QPoint(c.x(), r.top()));
        if (option->state & State_Sibling)
            painter->drawLine(c, QPoint(c.x(), r.bottom()));
        if (option->state & State_Children) {
            // The box is centred and then moved two pixels right. In a 20 by 20 cell at the origin
            // the centre is (9, 9) and the pixmap's top left corner lands at (6, 4).
            QRect box(0, 0, 12, 12);
            box.moveCenter(c);
            box.translate(2, 0);
            painter->drawPixmap(box.topLeft(), QPixmap((option->state & State_Open) ? QStringLiteral(":/tree/minus")
                                                                                     : QStringLiteral(":/tree/plus")));
        }
    } else if (option->state & State_Sibling) {
        painter->drawLine(QPoint(c.x(), r.top()), QPoint(c.x(), r.bottom()));
    }
    // The edge lines mark a selected row at top and bottom, the lower one slightly darker. They
    // are drawn in each cell, so they join up across neighbouring ones.
    if (option->state & State_Selected) {
        painter->setPen(QPen(QColor(0xd3, 0x4f, 0x00), 1));
        painter->drawLine(r.topLeft(), r.topRight());
        painter->setPen(QPen(QColor(0xbc, 0x47, 0x00), 1));
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    }
    painter->restore();
}

void QuillmereStyle::drawTabClose(const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    // Disabled wins over raised, and raised, the hovered state of the button, over normal. No
    // disabled pixmap was added to the icon, so QIcon derives that look from the others.
    const QIcon::Mode mode = !(option->state & State_Enabled) ? QIcon::Disabled
                             : (option->state & State_Raised) ? QIcon::Active
                                                              : QIcon::Normal;
    const QIcon::State state = (option->state & State_Sunken) ? QIcon::On : QIcon::Off;
    const QPixmap pixmap = tabCloseIcon().pixmap(20, mode, state);
    Q_UNUSED(widget)
    drawItemPixmap(painter, option->rect, Qt::AlignCenter, pixmap);
}

void QuillmereStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    // The handle stays unpainted but can still be dragged, because pixelMetric() keeps it 3 pixels
    // wide.
    if (element == CE_Splitter)
        return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

QRect QuillmereStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                     const QWidget *widget) const
{
    // The base result is kept for everything but a slider handle. For the handle its position
    // along the groove is kept too, as that follows the slider's value; the size and the position
    // across the groove are replaced.
    QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
    const auto slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_Slider || subControl != SC_SliderHandle || !slider)
        return rect;
    const int offset = pixelMetric(PM_SliderTickmarkOffset, option, widget);
    // Ticks above push the handle down by the offset and ticks below push it up; with ticks on
    // both sides the two cancel out and it stays centred.
    const int shift = ((slider->tickPosition & QSlider::TicksAbove) ? offset : 0)
                      - ((slider->tickPosition & QSlider::TicksBelow) ? offset : 0);
    // The size is the same in both orientations. In a horizontal slider 19 pixels high starting at
    // y 0, the centre is 9, so without ticks the handle's top is 9 - 9 = 0 and it fills the height
    // exactly.
    rect.setSize(QSize(16, 19));
    if (slider->orientation == Qt::Horizontal)
        rect.moveTop(option->rect.center().y() - 19 / 2 + shift);
    else
        rect.moveLeft(option->rect.center().x() - 16 / 2 + shift);
    return rect;
}

int QuillmereStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_SplitterWidth:
        return 3;
    // The 16 and 19 here are the handle's width and height in subControlRect(); change them
    // together.
    case PM_SliderControlThickness:
        return 16;
    case PM_SliderThickness:
        return 19;
    case PM_SliderSpaceAvailable:
        // One more pixel for each side with ticks: 19 without any, 20 with one side, 21 with both.
        // An option that is not a slider's falls through to the base style.
        if (const auto slider = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            return 19 + ((slider->tickPosition & QSlider::TicksAbove) ? 1 : 0)
                   + ((slider->tickPosition & QSlider::TicksBelow) ? 1 : 0);
        }
        break;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int QuillmereStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                              QStyleHintReturn *returnData) const
{
    // Disabled text is drawn plainly in the palette's disabled colour, without an etched or
    // dithered effect.
    if (hint == SH_EtchDisabledText || hint == SH_DitherDisabledText)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QPixmap QuillmereStyle::standardPixmap(StandardPixmap pixmap, const QStyleOption *option, const QWidget *widget) const
{
    // Indexed by the distance from SP_CustomBase, so the order is part of the contract with
    // callers: SP_CustomBase + 9 gives the server pixmap. Several entries repeat because two
    // numbers share one picture.
    static const char *const names[] = {nullptr,
                                        ":/dir/folder_selected",
                                        ":/dir/folder_selected",
                                        ":/dir/empty_folder_selected",
                                        ":/dir/empty_folder_selected",
                                        ":/dir/folder",
                                        ":/dir/folder",
                                        ":/dir/empty_folder",
                                        ":/dir/empty_folder",
                                        ":/dir/server",
                                        ":/dir/server_selected",
                                        ":/icons/device",
                                        ":/icons/device"};
    const int custom = int(pixmap) - int(SP_CustomBase);
    // Entry 0 is null and must stay out of range. Qt's built-in pixmaps also fall outside 1 to 12
    // and go to the base style.
    if (custom >= 1 && custom <= 12) {
        initResources();
        return QPixmap(QString::fromLatin1(names[custom]));
    }
    return QProxyStyle::standardPixmap(pixmap, option, widget);
}
