// The custom-field editors first: the record field number Kelm::CustomField of
// the database headers hides the class of that name once it is declared.
#include "widgets/customui/customfield.h"
#include "widgets/customui/customuiwidget.h"
#include "widgets/customui/doublespinboxcustomui.h"

#include "logging/loggingmodelitemdelegate.h"

#include "logging/kelmcmdupdatelog.h"
#include "logging/loggingmodel.h"
#include "logging/loggingresources.h"
#include "logging/loglist.h"
#include "logging/panel.h"
#include "preview/previewresources.h"
#include "preview/timecodeedit.h"
#include "widgets/coloreditor.h"
#include "widgets/colorpainter.h"
#include "widgets/itempainting.h"
#include "widgets/kelmundostack.h"
#include "widgets/markercolours.h"
#include "widgets/wrappingtextedit.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSortFilterProxyModel>

namespace Logging {

namespace {

// The pixmap is loaded on the first call, not at program start: a QPixmap needs the running
// application, and the image needs the resources the delegate's constructor registers.
const QPixmap &handlePixmap()
{
    static const QPixmap pixmap(QStringLiteral(":/style/marker-handle"));
    return pixmap;
}

// Loaded on first use for the same reasons; drawn for a colour that is invalid or black.
const QPixmap &blackHandlePixmap()
{
    static const QPixmap pixmap(QStringLiteral(":/style/marker-handle-black"));
    return pixmap;
}

//! The single selected entry; none for no selection or several.
bool singleSelected(LogListEntry *selected)
{
    // The entry is copied out, so the caller's copy does not follow later changes. On false the
    // caller's entry is left as it was.
    LogList *list = LogList::instance();
    if (!list)
        return false;
    const LogListEntryList entries = list->selectedEntries();
    if (entries.size() != 1)
        return false;
    *selected = entries.first();
    return true;
}

} // namespace

// The resources are set up before any cell is painted. The handle pixmaps are kept after their
// first load, so one loaded too early would stay empty.
LoggingModelItemDelegate::LoggingModelItemDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    // The rating images are ours; the colour handles are the timeline's.
    LoggingResources::initLoggingResources();
    PreviewResources::initPreviewResources();
}

LoggingModelItemDelegate::~LoggingModelItemDelegate() = default;

// Finds the logging model itself or behind a single sort or filter proxy. The index is mapped to
// the source only in the proxy case, and null is returned for any other model, including a proxy
// on a proxy.
LoggingModel *LoggingModelItemDelegate::loggingModel(const QAbstractItemModel *model, QModelIndex *index)
{
    if (auto *direct = qobject_cast<LoggingModel *>(const_cast<QAbstractItemModel *>(model)))
        return direct;
    if (auto *proxy = qobject_cast<const QSortFilterProxyModel *>(model)) {
        if (auto *source = qobject_cast<LoggingModel *>(proxy->sourceModel())) {
            // The index may be null: editorEvent only asks whether there is a logging model.
            if (index)
                *index = proxy->mapToSource(*index);
            return source;
        }
    }
    return nullptr;
}

// This has to agree with where paint draws the rating image, as editorEvent takes clicks only
// inside it. A cell at 100, 20 of 60 by 30 gives a 24 by 12 area at 124, 29, while the image
// starts at 130, 29; the area thus begins 6 pixels to its left.
QRect LoggingModelItemDelegate::ratingRect(const QRect &cell) const
{
    return QRect(cell.x() + cell.width() / 2 - 6, cell.y() + cell.height() / 2 - 6, 24, 12);
}

// Draws only the item panel, for the columns whose content paint draws itself. The read-only state
// serves as the mark of the active entry: the style sees it and can give that row another look.
void LoggingModelItemDelegate::paintBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                               const QModelIndex &index) const
{
    QStyleOptionViewItem copy = option;
    initStyleOption(&copy, index);
    if (index.data(LoggingModel::LocalIdRole).toInt() == m_currentEntryId)
        copy.state |= QStyle::State_ReadOnly;
    QStyle *style = copy.widget ? copy.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &copy, painter, copy.widget);
}

// Needs both a highlighted rating and a valid colour. Only the top and bottom edges are drawn, so
// that the lines of neighbouring cells join into one along the row.
void LoggingModelItemDelegate::paintHighlightLines(QPainter *painter, const QStyleOptionViewItem &option,
                                                   const QModelIndex &index) const
{
    const int rating = index.data(LoggingModel::RatingRole).toInt();
    const QColor colour = index.data(LoggingModel::RatingColorRole).value<QColor>();
    if (!m_highlightKeys.contains(rating) || !colour.isValid())
        return;
    painter->save();
    painter->setPen(colour);
    painter->drawLine(option.rect.topLeft(), option.rect.topRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

// Ordinary columns go through the base class; the thumbnail, colour and rating columns get their
// background first and their content on top. The highlight lines follow the background in both
// cases, or it would cover them.
void LoggingModelItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const int id = index.data(LoggingModel::LocalIdRole).toInt();
    const int column = index.column();
    if (column != LoggingModel::ThumbColumn && column != LoggingModel::ColorColumn
        && column != LoggingModel::RatingColumn) {
        QStyleOptionViewItem copy = option;
        initStyleOption(&copy, index);
        // Sets the same mark as paintBackground, so that the active row looks alike in all
        // columns.
        if (id == m_currentEntryId)
            copy.state |= QStyle::State_ReadOnly;
        QStyledItemDelegate::paint(painter, copy, index);
        paintHighlightLines(painter, option, index);
        return;
    }
    paintBackground(painter, option, index);
    paintHighlightLines(painter, option, index);
    painter->save();
    const QRect cell = option.rect;
    if (column == LoggingModel::RatingColumn) {
        const int rating = index.data(Qt::UserRole).toInt();
        // A rating outside 1 to 5 has no image, but the cell's text is still drawn.
        if (rating >= 1 && rating <= 5)
            painter->drawPixmap(QPoint(cell.x() + cell.width() / 2, cell.y() + cell.height() / 2 - 6),
                                QPixmap(QStringLiteral(":/rating/%1").arg(rating)));
        const QString text = index.data(Qt::DisplayRole).toString();
        // Disabled is tested first, so a disabled cell in an active window still gets the disabled
        // text colour.
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                                   : QPalette::Inactive;
        painter->setPen(option.palette.color(group, (option.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                           : QPalette::Text));
        painter->setFont(option.font);
        // The text fills the left half and ends just before the image. In a cell 60 wide starting
        // at 100 the box is 28 wide, from 100 to 127, and the image begins at 130.
        const QRect box(cell.left(), cell.top(), cell.width() / 2 - 2, cell.height());
        painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
    } else if (column == LoggingModel::ThumbColumn) {
        const QVariant decoration = index.data(Qt::DecorationRole);
        // The model may give a pixmap or an image. A pixmap is used as it is, and a value that is
        // neither ends as an empty pixmap.
        QPixmap pixmap = decoration.userType() == QMetaType::QPixmap ? decoration.value<QPixmap>()
                                                                   : QPixmap::fromImage(decoration.value<QImage>());
        Media::AspectRatio ratio = m_aspectRatio;
        ItemPainting::paintThumbnail(painter, cell.adjusted(4, 4, -4, -4), ratio, pixmap, QString(),
                                     index.data(LoggingModel::StatusRole).toInt(), QColor(), false, false, 0);
    } else {
        const QColor colour = index.data(Qt::UserRole).value<QColor>();
        // Black is treated like no colour at all and gets the ready-made black handle, centred by
        // half its size.
        if (colour.isValid() && colour != QColor(Qt::black)) {
            ColorPainter colourPainter(handlePixmap(), colour);
            colourPainter.paint(painter, cell, colour);
        } else {
            const QPixmap &black = blackHandlePixmap();
            painter->drawPixmap(cell.center() - QPoint(black.width() / 2, black.height() / 2), black);
        }
    }
    painter->restore();
}

// Custom fields come first, then the fixed columns by number. The signal connected here decides
// how an editor behaves: emitCommitData stores while the editor stays open, emitCommitDataAndClose
// stores and ends the edit.
QWidget *LoggingModelItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                const QModelIndex &index) const
{
    QModelIndex source = index;
    LoggingModel *model = loggingModel(index.model(), &source);
    const int column = index.column();
    if (model && column >= LoggingModel::FixedColumnCount) {
        const CustomColumn field = model->customField(source.column());
        // An empty name means the column has no custom field, and the choice falls through to the
        // switch below.
        if (!field.name.isEmpty()) {
            // A yes/no field opens no editor: null tells the view there is none.
            if (field.type == QMetaType::Bool)
                return nullptr;
            // The word class is needed here, because the plain name means the record field number.
            const class Kelm::CustomField definition(field.definition);
            CustomUIWidget *wrapper = CustomUIWidget::createForField(definition, false);
            // A wrapper can exist without a widget. It is deleted then, and the base class chooses
            // an editor by the value's type.
            if (!wrapper || !wrapper->widget()) {
                delete wrapper;
                qWarning() << "LoggingModelItemDelegate::createEditor - no widget for custom field";
                return QStyledItemDelegate::createEditor(parent, option, index);
            }
            QWidget *widget = wrapper->widget();
            widget->setParent(parent);
            // The wrapper reports each change of value; a wrapping text edit also reports when the
            // user has finished, which closes it.
            connect(wrapper, &CustomUIWidget::valueChanged, this, &LoggingModelItemDelegate::emitCommitData);
            if (auto *text = qobject_cast<WrappingTextEdit *>(widget))
                connect(text, &WrappingTextEdit::editingFinished, this, &LoggingModelItemDelegate::emitCommitDataAndClose);
            // Later calls bring only the widget, so the wrapper is kept here for customWidgetFor
            // to find. The guarded pointer turns null when the wrapper is destroyed.
            m_customWidgets.append(wrapper);
            return widget;
        }
    }
    switch (column) {
    case LoggingModel::InColumn:
    case LoggingModel::OutColumn: {
        auto *edit = new TimecodeEdit(parent);
        edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Leaves room for a full timecode and 10 pixels more, even in a narrower column.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00:00")) + 10);
        connect(edit, &TimecodeEdit::timecodeChanged, this, &LoggingModelItemDelegate::emitCommitData);
        return edit;
    }
    // Ratings are changed by clicks and keys in editorEvent, without an editor.
    case LoggingModel::RatingColumn:
        return nullptr;
    case LoggingModel::CommentColumn: {
        auto *edit = new WrappingTextEdit(parent);
        connect(edit, &WrappingTextEdit::editingFinished, this, &LoggingModelItemDelegate::emitCommitDataAndClose);
        return edit;
    }
    case LoggingModel::ColorColumn: {
        auto *editor = new ColorEditor(parent);
        editor->setPixmap(handlePixmap());
        editor->setColors(NLE::markerColours());
        editor->setColor(index.data(Qt::EditRole).value<QColor>());
        connect(editor, &ColorEditor::editingFinished, this, &LoggingModelItemDelegate::emitCommitDataAndClose);
        // The popup opens last, when the colours, the current colour and the connection are all in
        // place.
        editor->showPopup();
        return editor;
    }
    default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

// Null means that the editor is not one of a custom field, which is how the other methods tell the
// two sorts apart. Wrappers already destroyed are skipped.
CustomUIWidget *LoggingModelItemDelegate::customWidgetFor(QWidget *editor) const
{
    for (const QPointer<CustomUIWidget> &wrapper : qAsConst(m_customWidgets)) {
        if (wrapper && wrapper->widget() == editor)
            return wrapper;
    }
    return nullptr;
}

// The custom wrapper is asked first: its widget may itself be a text edit, and the text branch
// would then overwrite what the user is typing.
void LoggingModelItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (CustomUIWidget *wrapper = customWidgetFor(editor)) {
        // The view reloads an open editor whenever its cell changes: what the
        // user is typing stays, and leaving the editor stores it over the new value.
        if (!wrapper->holdsUserEdit())
            wrapper->setStoredValue(index.data(Qt::EditRole));
    } else if (auto *timecode = qobject_cast<TimecodeEdit *>(editor)) {
        timecode->setTimecode(index.data(Qt::EditRole).value<Media::Timecode>());
    } else if (auto *text = qobject_cast<QTextEdit *>(editor)) {
        text->setPlainText(index.data(Qt::EditRole).toString());
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

// Compares the editor's value with the row's entry and, if it differs, builds a command for the
// selected entry. Each fixed column's command carries a group of fields, such as name, event and
// comment, so those not being edited are filled in from the selected entry.
void LoggingModelItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    QModelIndex source = index;
    LoggingModel *logging = loggingModel(model, &source);
    if (!logging)
        return;
    const LogListEntry *edited = logging->entryAt(source);
    LogListEntry selected;
    // Without a readable row and exactly one selected entry the edit is dropped.
    if (!edited || !singleSelected(&selected))
        return;
    KelmCmd *command = nullptr;
    switch (source.column()) {
    case LoggingModel::ColorColumn:
        if (auto *colours = qobject_cast<ColorEditor *>(editor)) {
            // An unchanged value makes no command, here and in the other columns. Editors may
            // commit repeatedly while open, and each commit would otherwise add an undo step.
            if (colours->color() != edited->color())
                command = new KelmCmdUpdateLog(selected.id(), selected.rating(), colours->color());
        }
        break;
    case LoggingModel::NameColumn:
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            if (line->text() != edited->name())
                command = new KelmCmdUpdateLog(selected.id(), line->text(), selected.event(), selected.comment());
        }
        break;
    case LoggingModel::InColumn:
    case LoggingModel::OutColumn:
        if (auto *timecode = qobject_cast<TimecodeEdit *>(editor)) {
            const bool in = source.column() == LoggingModel::InColumn;
            const Media::Timecode time = timecode->timecode();
            // The order matters: the user is asked to confirm only after the time is found to
            // differ. A new in time is sent with the selected entry's out time, and the other way
            // round.
            if (!(time == (in ? edited->inTime() : edited->outTime())) && Panel::confirmInOutChange())
                command = new KelmCmdUpdateLog(selected.id(), in ? time : selected.inTime(),
                                               in ? selected.outTime() : time, selected.record(-1).thumbnailImage());
        }
        break;
    case LoggingModel::CommentColumn:
        if (auto *text = qobject_cast<QTextEdit *>(editor)) {
            if (text->toPlainText() != edited->comment())
                command = new KelmCmdUpdateLog(selected.id(), selected.name(), selected.event(), text->toPlainText());
        }
        break;
    default: {
        CustomUIWidget *wrapper = customWidgetFor(editor);
        const CustomColumn field = logging->customField(source.column());
        // An editor opened and left writes nothing, whatever it could show.
        if (!wrapper || field.dbKey.isEmpty() || !wrapper->isChanged())
            break;
        const QVariant value = wrapper->value();
        // The value may have been changed and then changed back, so it is also compared with the
        // stored one. It is accepted in either case.
        if (!CustomUIWidget::sameValue(value, edited->customValues().value(field.dbKey)))
            command = new KelmCmdUpdateLog(selected.id(), field.dbKey, value);
        wrapper->acceptValue();
    }
    }
    // Every column ends here, so one commit pushes at most one command.
    if (command)
        KelmUndoStack::instance()->push(command);
}

// The base class places the editor first, since both later steps build on that position: the
// colour popup is shown for the moved editor, and a custom editor's room is worked out from its
// cell and the parent's area.
void LoggingModelItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                    const QModelIndex &index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    if (auto *colours = qobject_cast<ColorEditor *>(editor))
        colours->showPopup();
    // A table of subjects or a list of users needs more room than a row.
    if (customWidgetFor(editor) && editor->parentWidget())
        editor->setGeometry(CustomUIWidget::editorGeometry(editor, editor->geometry(), editor->parentWidget()->rect()));
}

// Only a value of exactly type double is formatted here; integers, text and the rest keep the base
// class's form.
QString LoggingModelItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    if (value.userType() == QMetaType::Double)
        return DoubleSpinBoxCustomUI::text(value.toDouble(), locale);
    return QStyledItemDelegate::displayText(value, locale);
}

// Handles the rating column alone. True means the event is used up and the view does nothing more
// with it; false leaves it to the view.
bool LoggingModelItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                           const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (index.column() != LoggingModel::RatingColumn)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!(index.flags() & Qt::ItemIsEnabled) || !index.data(Qt::UserRole).isValid() || !loggingModel(model, nullptr))
        return false;
    int rating = 0;
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!ratingRect(option.rect).contains(mouse->pos()))
            return false;
        // A double click also brings two releases, and each of them raises the rating: 2 becomes
        // 4. The double click event itself is therefore used up without a third step.
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;
        // Clicks go round from 1 to 5: an unrated 0 becomes 1, and 5 becomes 6 and so 1 again. A
        // click cannot take a rating away.
        rating = index.data(Qt::UserRole).toInt() + 1;
        if (rating > 5)
            rating = 1;
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key < Qt::Key_1 || key > Qt::Key_5)
            return false;
        // Qt's digit keys have consecutive codes, so the difference from the zero key is the
        // digit: key 3 gives 3.
        rating = key - Qt::Key_0;
        break;
    }
    default:
        return false;
    }
    LogList *list = LogList::instance();
    // With several entries selected the event is left unused. With none selected it is used up
    // just below, and nothing changes.
    if (list && list->selectedEntries().size() > 1)
        return false;
    LogListEntry selected;
    if (!singleSelected(&selected))
        return true;
    // The command sets rating and colour together, so the present colour is passed along to keep
    // it.
    KelmUndoStack::instance()->push(new KelmCmdUpdateLog(selected.id(), rating, selected.color()));
    return true;
}

// The view knows an editor by its widget, so a signal from a custom wrapper is turned into one
// about its widget. This works only as a connected slot: in a direct call there is no sender and
// nothing is emitted.
void LoggingModelItemDelegate::emitCommitData()
{
    QObject *from = sender();
    if (auto *wrapper = qobject_cast<CustomUIWidget *>(from))
        from = wrapper->widget();
    if (auto *widget = qobject_cast<QWidget *>(from))
        emit commitData(widget);
}

void LoggingModelItemDelegate::emitCommitDataAndClose()
{
    QObject *from = sender();
    if (auto *wrapper = qobject_cast<CustomUIWidget *>(from))
        from = wrapper->widget();
    if (auto *widget = qobject_cast<QWidget *>(from)) {
        // The commit has to come first, because the view may dispose of the editor once it is told
        // to close it.
        emit commitData(widget);
        emit closeEditor(widget);
    }
}

} // namespace Logging
