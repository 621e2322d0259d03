/*
 * Shows up to four timecodes side by side: in, duration, out and current. The setters store a
 * value, derive the duration where the mode calls for it and request a repaint; layoutFields()
 * places the fields from the font metrics and the widget size. Painting puts a cached background
 * down first and then the texts, assembled from cached glyph pixmaps. A click on the current field
 * can open a TimecodeEdit over it, whose result leaves through currentTimecodeEdited.
 */
#include "preview/timedisplaywidget.h"

#include "preview/previewresources.h"
#include "preview/timecodeedit.h"

#include <QBuffer>
#include <QDataStream>
#include <QDebug>
#include <QHash>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

namespace {

struct Glyph
{
    // The width of rect is also the distance the text advances after this glyph.
    QPixmap pixmap;
    QRect rect;
};

struct GlyphSet
{
    // Kept to tell apart two fonts whose hashed keys happen to be equal.
    QFont font;
    QHash<QChar, Glyph> glyphs;
};

quint32 glyphKey(const QPen &pen, const QFont &font)
{
    // The pen is hashed through its serialised bytes, and the inner scope ends the stream before
    // they are read.
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << pen;
    }
    return quint32((quint64(qHash(bytes)) << 16) + qHash(font.key()));
}

Glyph makeGlyph(QChar c, int width, const QFont &font, const QPen &pen)
{
    const QFontMetrics metrics(font);
    Glyph glyph;
    // At least one pixel each way, because a painter cannot open an empty image.
    glyph.rect = QRect(0, 0, qMax(1, width), qMax(1, metrics.height()));
    QImage image(glyph.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(pen);
    p.drawText(glyph.rect, Qt::AlignCenter, QString(c));
    p.end();
    glyph.pixmap = QPixmap::fromImage(image);
    return glyph;
}

} // namespace

class TimeDisplayWidget::TimeDisplayWidgetPrivate : public QObject
{
    Q_OBJECT
public:
    explicit TimeDisplayWidgetPrivate(TimeDisplayWidget *owner) : QObject(owner), widget(owner)
    {
        // Must come before the pixmaps below: a resource path that is not registered loads as a
        // null pixmap, whose zero width would also upset the layout.
        PreviewResources::initPreviewResources();
        arrowIn = QPixmap(QStringLiteral(":/time/arrow_in"));
        arrowInDuration = QPixmap(QStringLiteral(":/time/arrow_in_duration"));
        arrowDurationOut = QPixmap(QStringLiteral(":/time/arrow_duration_out"));
        arrowOutCurrent = QPixmap(QStringLiteral(":/time/arrow_out_current"));
        arrowCurrent = QPixmap(QStringLiteral(":/time/arrow_current"));
        labelIn = QPixmap(QStringLiteral(":/time/label_in"));
        labelDuration = QPixmap(QStringLiteral(":/time/label_duration"));
        labelOut = QPixmap(QStringLiteral(":/time/label_out"));
        labelCurrent = QPixmap(QStringLiteral(":/time/label_current"));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event is passed on after the editor is hidden, so the editor's own focus handling,
        // including its Tab case, still runs.
        if (watched == editor && event->type() == QEvent::FocusOut)
            hideEditor();
        return QObject::eventFilter(watched, event);
    }

    void hideEditor()
    {
        if (editor)
            editor->hide();
        // Forgets the last edit, so that an equal timecode entered after this is emitted again.
        lastEdited = Media::Timecode();
        widget->update();
    }

public slots:
    void onCurrentTimecodeEdited(Media::Timecode timecode)
    {
        // Pressing Enter repeatedly on the same timecode emits it once.
        if (timecode == lastEdited)
            return;
        lastEdited = timecode;
        emit widget->currentTimecodeEdited(timecode);
    }

public:
    TimeDisplayWidget *widget;
    // A null pixmap means that the next paint must rebuild the background. Whatever changes the
    // size, the mode or the font resets it.
    QPixmap background;
    QPixmap arrowIn, arrowInDuration, arrowDurationOut, arrowOutCurrent, arrowCurrent;
    QPixmap labelIn, labelDuration, labelOut, labelCurrent;
    int labelRow = 2;
    int centreLine = 23;
    int arrowRow = 23;
    // Left edge of the in field; it turns negative when the widget is narrower than the four
    // fields.
    int left = 0;
    int gap = 8;
    int arrowWidth = 0;
    int timecodeWidth = 0;
    int colonWidth = 0;
    int fontHeight = 0;
    QRect inRect, durationRect, outRect, currentRect;
    Media::Timecode in, duration, out, current, lastEdited;
    // 0 shows the current timecode alone. The other modes show all four fields: 1 measures the
    // duration from in to current, 2 from in to out.
    qint32 mode = 0;
    TimecodeEdit *editor = nullptr;
    bool editorEnabled = false;
};

TimeDisplayWidget::TimeDisplayWidget(QWidget *parent, int mode)
    : QWidget(parent), d(new TimeDisplayWidgetPrivate(this))
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    // Qt does not erase the area before painting, so the background drawn in paintEvent() has to
    // cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    d->mode = mode;
    // Comes after the mode is set, because the layout depends on it.
    updateMetrics();
}

// The private object is a QObject child of the widget, and Qt deletes it.
TimeDisplayWidget::~TimeDisplayWidget() = default;

int TimeDisplayWidget::mode() const { return d->mode; }

Media::Timecode TimeDisplayWidget::currentTimecode() const { return d->current; }

void TimeDisplayWidget::updateMetrics()
{
    const QFontMetrics metrics(font());
    d->timecodeWidth = metrics.horizontalAdvance(QStringLiteral("00:00:00:00"));
    d->colonWidth = metrics.horizontalAdvance(QLatin1Char(':'));
    d->fontHeight = metrics.height();
    // The layout uses the three measurements above, so it is redone whenever they change.
    layoutFields(size());
}

void TimeDisplayWidget::layoutFields(const QSize &size)
{
    d->labelRow = 2;
    d->centreLine = 23;
    d->arrowRow = 23 - d->arrowIn.height() / 2;
    d->gap = 8;
    d->arrowWidth = d->arrowInDuration.width();
    const int tw = d->timecodeWidth;
    const int step = tw + d->arrowWidth + 2 * d->gap;
    // Centres four fields and the three arrows between them, each arrow with a gap on both sides.
    // With a field width of 80, an arrow width of 20, a gap of 8 and a widget width of 500, left
    // is (500 - 320 - 108) / 2 = 36 and step is 116. The fields then start at 36, 152, 268 and
    // 384, and 36 pixels remain on the right.
    d->left = (size.width() - 4 * tw - 3 * (d->arrowWidth + 2 * d->gap)) / 2;
    const int top = 23 - d->fontHeight / 2;
    d->inRect = QRect(d->left, top, tw, d->fontHeight);
    d->durationRect = d->inRect.translated(step, 0);
    d->outRect = d->inRect.translated(2 * step, 0);
    d->currentRect = d->inRect.translated(3 * step, 0);
    // On its own, the current field is centred in the widget, three pixels above the middle.
    if (d->mode == 0) {
        d->currentRect = QRect(0, 0, tw, d->fontHeight);
        d->currentRect.moveCenter(QPoint(size.width() / 2, size.height() / 2 - 3));
    }
}

QSize TimeDisplayWidget::sizeHint() const
{
    if (d->mode == 0)
        return d->currentRect.size();
    // Both edges move together with left, so the result does not depend on the present width. In
    // the example of layoutFields(), with an outer arrow 20 wide, it is 2 * 28 + (463 - 36) = 483.
    const int width = 2 * (d->gap + d->arrowIn.width()) + (d->currentRect.right() - d->inRect.left());
    const int height = d->labelRow + d->fontHeight / 2 + d->centreLine;
    return QSize(width, height);
}

// Equal to the hint, so that a layout does not squeeze the fields into each other.
QSize TimeDisplayWidget::minimumSizeHint() const { return sizeHint(); }

// The duration is null as long as either end is invalid. In modes other than 1 and 2 it keeps its
// value.
void TimeDisplayWidget::updateDuration()
{
    if (d->mode == 2)
        d->duration = d->in.isValid() && d->out.isValid() ? Media::Timecode::durationTo(d->in, d->out)
                                                          : Media::Timecode();
    else if (d->mode == 1)
        d->duration = d->in.isValid() && d->current.isValid() ? Media::Timecode::durationTo(d->in, d->current)
                                                              : Media::Timecode();
}

void TimeDisplayWidget::setMode(int mode)
{
    if (mode == d->mode)
        return;
    // Stored first, since updateDuration() and layoutFields() both read it.
    d->mode = mode;
    // In mode 1 the current timecode is the end of the duration, so an out time set earlier is
    // dropped.
    if (mode == 1)
        d->out = Media::Timecode();
    updateDuration();
    // Mode 0 has a different background and a different size hint from the others, hence the reset
    // here and the updateGeometry() below.
    d->background = QPixmap();
    layoutFields(size());
    updateGeometry();
    update();
}

void TimeDisplayWidget::setInTime(Media::Timecode timecode)
{
    d->in = timecode;
    updateDuration();
    update();
}

void TimeDisplayWidget::setOutTime(Media::Timecode timecode)
{
    d->out = timecode;
    updateDuration();
    update();
}

void TimeDisplayWidget::setCurrentTimecode(Media::Timecode timecode)
{
    // An unchanged timecode costs no repaint.
    if (timecode == d->current)
        return;
    d->current = timecode;
    // Only in this mode does the duration end at the current timecode.
    if (d->mode == 1)
        updateDuration();
    update();
}

void TimeDisplayWidget::setCurrentTimecodeEditorEnabled(bool enabled) { d->editorEnabled = enabled; }

void TimeDisplayWidget::mousePressEvent(QMouseEvent *event)
{
    if (d->editorEnabled && d->currentRect.contains(event->pos())) {
        // Created at the first click and then reused. The widget owns it as its parent, and the
        // event filter closes it when it loses focus.
        if (!d->editor) {
            d->editor = new TimecodeEdit(this);
            d->editor->setFrame(false);
            d->editor->setObjectName(QStringLiteral("currentTimecodeEditor"));
            connect(d->editor, &TimecodeEdit::timecodeEdited, d, &TimeDisplayWidgetPrivate::onCurrentTimecodeEdited);
            d->editor->installEventFilter(d);
        }
        // Also gives the editor the frame rate of the current timecode.
        d->editor->setTimecode(d->current);
        d->editor->move(d->currentRect.topLeft() + QPoint(-2, -1));
        d->editor->show();
        d->editor->resize(d->currentRect.size() + QSize(27, 1));
        d->editor->setFocus();
        // The repaint removes the text beneath, which paintEvent() leaves out while the editor is
        // visible.
        update();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TimeDisplayWidget::keyReleaseEvent(QKeyEvent *event)
{
    // Escape is consumed only when it closes an open editor; otherwise the base class gets it.
    if (event->key() == Qt::Key_Escape && d->editor && d->editor->isVisible()) {
        d->hideEditor();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TimeDisplayWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    d->background = QPixmap();
    layoutFields(size());
    // The editor was placed over the old field position, so it is closed instead of being left in
    // the wrong place.
    if (d->editor && d->editor->isVisible())
        d->hideEditor();
}

void TimeDisplayWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The fields are measured again before the background is discarded, because its arrows and
        // labels are placed by them.
        updateMetrics();
        d->background = QPixmap();
        updateGeometry();
    }
}

void TimeDisplayWidget::paintEvent(QPaintEvent *)
{
    // Built once and kept, so a change of timecode repaints only a pixmap and the texts.
    if (d->background.isNull()) {
        if (d->mode != 0) {
            QPixmap pixmap(size());
            pixmap.fill(Qt::black);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient gradient(0, 0, 0, height());
            gradient.setColorAt(0.0, QColor(38, 48, 57));
            gradient.setColorAt(0.49, QColor(28, 33, 39));
            gradient.setColorAt(0.5, QColor(23, 28, 34));
            gradient.setColorAt(1.0, QColor(27, 32, 39));
            p.setPen(Qt::NoPen);
            p.fillRect(rect(), gradient);
            // Arrow n after the first one lies at x0 + n * tw + (n - 1) * aw + (2n - 1) * gap, one
            // gap to the right of field n. With the numbers of layoutFields() that gives 124, 240,
            // 356 and 472.
            const int tw = d->timecodeWidth, aw = d->arrowWidth, gap = d->gap, x0 = d->left;
            const int row = d->arrowRow;
            p.drawPixmap(x0 - gap - d->arrowIn.width(), row, d->arrowIn);
            p.drawPixmap(x0 + tw + gap, row, d->arrowInDuration);
            p.drawPixmap(x0 + 2 * tw + aw + 3 * gap, row, d->arrowDurationOut);
            p.drawPixmap(x0 + 3 * tw + 2 * aw + 5 * gap, row, d->arrowOutCurrent);
            p.drawPixmap(x0 + 4 * tw + 3 * aw + 7 * gap, row, d->arrowCurrent);
            // Centres a label over its field.
            const auto label = [&](const QPixmap &image, const QRect &field) {
                p.drawPixmap(field.center().x() - image.width() / 2, d->labelRow, image);
            };
            label(d->labelIn, d->inRect);
            label(d->labelDuration, d->durationRect);
            label(d->labelOut, d->outRect);
            label(d->labelCurrent, d->currentRect);
            p.end();
            d->background = pixmap;
        } else if (QWidget *parent = parentWidget()) {
            // The widget paints opaquely, so to look transparent it draws the parent's styled
            // background at full size and cuts out its own part; geometry() is already in the
            // parent's coordinates.
            QPixmap whole(parent->size());
            whole.fill(Qt::black);
            QPainter p(&whole);
            QStyleOption option;
            option.initFrom(parent);
            parent->style()->drawPrimitive(QStyle::PE_Widget, &option, &p, parent);
            p.end();
            d->background = whole.copy(geometry());
        } else {
            // A window of its own has no parent to imitate and gets plain black.
            QPixmap pixmap(size());
            pixmap.fill(Qt::black);
            d->background = pixmap;
        }
    }

    QPainter painter(this);
    painter.drawPixmap(0, 0, d->background);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const bool editing = d->editor && d->editor->isVisible();
    if (d->mode != 0) {
        drawTimeCodeText(painter, d->inRect, d->in.toString(Media::Timecode::FormatSmpte));
        drawTimeCodeText(painter, d->durationRect, d->duration.toString(Media::Timecode::FormatSmpte));
        drawTimeCodeText(painter, d->outRect, d->out.toString(Media::Timecode::FormatSmpte));
    }
    if (!editing)
        drawTimeCodeText(painter, d->currentRect, d->current.toString(Media::Timecode::FormatSmpte));
}

void TimeDisplayWidget::drawTimeCodeText(QPainter &painter, const QRect &rect, const QString &text)
{
    // Shared by all these widgets. A set of glyphs is made once for each combination of pen and
    // font and then reused.
    static QHash<quint32, GlyphSet> cache;
    const QFont font = painter.font();
    const quint32 key = glyphKey(painter.pen(), font);
    auto it = cache.find(key);
    // The key is only a hash, so the font is compared too; on a mismatch the insert below replaces
    // the stored set.
    if (it == cache.end() || !(it->font == font)) {
        qDebug() << "drawTimeCodeText: initializing for font:" << font;
        GlyphSet set;
        set.font = font;
        const QFontMetrics metrics(font);
        const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
        const int colon = metrics.horizontalAdvance(QLatin1Char(':'));
        // Digits and the minus sign all get the width of "0", so the text does not shift as the
        // time runs, even in a proportional font. The separators share the width of the colon in
        // the same way.
        for (QChar c : QStringLiteral("0123456789-"))
            set.glyphs.insert(c, makeGlyph(c, digit, font, painter.pen()));
        for (QChar c : QStringLiteral(":;.,"))
            set.glyphs.insert(c, makeGlyph(c, colon, font, painter.pen()));
        it = cache.insert(key, set);
    }
    int x = rect.left();
    for (QChar c : text) {
        const auto glyph = it->glyphs.constFind(c);
        // A character without a glyph is left out and takes no space.
        if (glyph == it->glyphs.constEnd())
            continue;
        painter.drawPixmap(x, rect.top(), glyph->pixmap);
        // With digits 8 wide and colons 4 wide, "01:00:00:00" covers 8 * 8 + 3 * 4 = 76 pixels.
        x += glyph->rect.width();
    }
}

#include "timedisplaywidget.moc"
