// The customui headers first: their Kelm::CustomField is a class where a later
// header declares a function of that name.
#include "widgets/customui/customfield.h"
#include "widgets/customui/customuiwidget.h"
#include "widgets/customui/doublespinboxcustomui.h"
#include "markers/markersmodelitemdelegate.h"

#include "markers/kelmcmdupdatesequencemarker.h"
#include "markers/markersmodel.h"
#include "markers/panel.h"
#include "preview/previewresources.h"
#include "preview/timecodeedit.h"
#include "widgets/coloreditor.h"
#include "widgets/colorpainter.h"
#include "widgets/kelmundostack.h"
#include "widgets/markercolours.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QLineEdit>
#include <QPainter>
#include <QSortFilterProxyModel>

namespace Markers {

namespace {

// The comma operator runs the resource initialisation before the pixmap looks up its path. Being a
// function-local static, both happen once, on the first paint that needs them, when the
// application object a QPixmap requires already exists.
const QPixmap &blackHandle()
{
    static const QPixmap pixmap = (PreviewResources::initPreviewResources(), QPixmap(QStringLiteral(":/style/marker-handle-black")));
    return pixmap;
}

// Finds the markers model directly or behind one sort/filter proxy, and rewrites the index in
// place to the source model's coordinates. The index must belong to the given model, since
// mapToSource accepts only its own proxy's indexes. Any other model yields null.
const MarkersModel *markersModel(const QAbstractItemModel *model, QModelIndex *index)
{
    if (const auto *proxy = qobject_cast<const QSortFilterProxyModel *>(model)) {
        if (index)
            *index = proxy->mapToSource(*index);
        return qobject_cast<const MarkersModel *>(proxy->sourceModel());
    }
    return qobject_cast<const MarkersModel *>(model);
}

} // namespace

const QPixmap &MarkersModelItemDelegate::handle()
{
    static const QPixmap pixmap =
        (PreviewResources::initPreviewResources(), QPixmap(QStringLiteral(":/style/marker-handle")));
    return pixmap;
}

MarkersModelItemDelegate::MarkersModelItemDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

void MarkersModelItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    // Only the colour column is drawn by hand.
    if (index.column() != MarkersModel::ColourColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    // The handle stands for the colour; its name would only clutter the cell.
    cell.text.clear();
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    // The style draws the emptied cell first, so that background, selection and focus lie beneath
    // the handle.
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);
    painter->save();
    const QColor colour = index.data(Qt::UserRole).value<QColor>();
    // An invalid colour and plain black share the ready-made black pixmap; every other colour
    // tints the common handle.
    if (colour.isValid() && colour != QColor(Qt::black)) {
        ColorPainter(handle()).paint(painter, option.rect, colour);
    } else {
        const QPixmap &black = blackHandle();
        // Centres the pixmap unscaled, with integer halves: a cell at x 100, 41 wide, and a pixmap
        // 11 wide give 100 + 20 - 5 = 115.
        painter->drawPixmap(option.rect.x() + option.rect.width() / 2 - black.width() / 2,
                            option.rect.y() + option.rect.height() / 2 - black.height() / 2, black);
    }
    painter->restore();
}

QWidget *MarkersModelItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                const QModelIndex &index) const
{
    // The view's index may be a proxy index, while customData() needs one of the markers model, so
    // a copy is mapped and the original kept for reading data.
    QModelIndex source = index;
    const MarkersModel *markers = markersModel(index.model(), &source);
    const CustomColumn field = markers && index.column() >= MarkersModel::FirstCustomColumn ? markers->customData(source)
                                                                                            : CustomColumn();
    // An empty name means that the cell is no template field, and the built-in columns below get
    // their turn.
    if (!field.name.isEmpty()) {
        // A check box changes a boolean field; an editor over it would only hide it.
        if (field.type == QMetaType::Bool)
            return nullptr;
        // The word "class" is needed: it picks the type even where a function of the same name
        // hides it.
        const class Kelm::CustomField definition(field.definition);
        CustomUIWidget *wrapper = CustomUIWidget::createForField(definition, false);
        if (wrapper && !wrapper->widget()) {
            qWarning() << "MarkersModelItemDelegate::createEditor - no widget for custom field";
            // Without a widget there is no editor for the wrapper to live with, so it is deleted
            // here.
            delete wrapper;
            return QStyledItemDelegate::createEditor(parent, option, index);
        }
        if (wrapper) {
            QWidget *widget = wrapper->widget();
            widget->setParent(parent);
            // Each change is committed at once, not just when the editor closes: the view answers
            // commitData with setModelData(). The signal is not const, hence the cast in this
            // const method.
            connect(wrapper, &CustomUIWidget::valueChanged, this, [this, widget] {
                emit const_cast<MarkersModelItemDelegate *>(this)->commitData(widget);
            });
            // Wrappers that have died leave null pointers behind; dropping them here keeps the
            // list from growing with every edit.
            m_customWidgets.removeAll(QPointer<CustomUIWidget>());
            m_customWidgets.append(wrapper);
            return widget;
        }
    }
    if (index.column() == MarkersModel::TimeColumn) {
        auto *editor = new TimecodeEdit(parent);
        connect(editor, &TimecodeEdit::timecodeChanged, this, [this, editor] {
            emit const_cast<MarkersModelItemDelegate *>(this)->commitData(editor);
        });
        return editor;
    }
    if (index.column() == MarkersModel::ColourColumn) {
        auto *editor = new ColorEditor(parent);
        editor->setPixmap(handle());
        editor->setColors(NLE::markerColours());
        editor->setColor(index.data(Qt::EditRole).value<QColor>());
        // The commit must come before the close, because the view still has to read the colour
        // from the editor that closing releases.
        connect(editor, &ColorEditor::editingFinished, this, [this, editor] {
            auto *self = const_cast<MarkersModelItemDelegate *>(this);
            emit self->commitData(editor);
            emit self->closeEditor(editor);
        });
        editor->showPopup();
        return editor;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void MarkersModelItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                    const QModelIndex &index) const
{
    // The base class places the editor in its cell first; the roomier geometry below is worked out
    // from that result.
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // The colour grid was opened before the view placed its editor: it follows
    // the editor to the cell.
    if (auto *colours = qobject_cast<ColorEditor *>(editor))
        colours->showPopup();
    // A table of subjects or a list of users needs more room than a row.
    if (customWidgetFor(editor) && editor->parentWidget())
        editor->setGeometry(CustomUIWidget::editorGeometry(editor, editor->geometry(), editor->parentWidget()->rect()));
}

QString MarkersModelItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // Only a variant that holds exactly a double is handled here; integers and floats take the
    // default text.
    if (value.userType() == QMetaType::Double)
        return DoubleSpinBoxCustomUI::text(value.toDouble(), locale);
    return QStyledItemDelegate::displayText(value, locale);
}

// Tells template editors from built-in ones by widget identity. Null means a built-in editor, and
// the callers then go on to their ordinary handling.
CustomUIWidget *MarkersModelItemDelegate::customWidgetFor(QWidget *editor) const
{
    for (const QPointer<CustomUIWidget> &wrapper : qAsConst(m_customWidgets)) {
        if (wrapper && wrapper->widget() == editor)
            return wrapper;
    }
    return nullptr;
}

void MarkersModelItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (CustomUIWidget *wrapper = customWidgetFor(editor)) {
        // The view reloads an open editor whenever its cell changes: what the
        // user is typing stays, and leaving the editor stores it over the new value.
        if (!wrapper->holdsUserEdit())
            wrapper->setStoredValue(index.data(Qt::EditRole));
        return;
    }
    if (auto *colour = qobject_cast<ColorEditor *>(editor)) {
        colour->setColor(index.data(Qt::EditRole).value<QColor>());
        return;
    }
    if (auto *time = qobject_cast<TimecodeEdit *>(editor)) {
        const QVariant value = index.data(Qt::EditRole);
        // A cell value that is no timecode loads the editor with a default one.
        time->setTimecode(value.canConvert<Media::Timecode>() ? value.value<Media::Timecode>() : Media::Timecode());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void MarkersModelItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                            const QModelIndex &index) const
{
    QModelIndex source = index;
    const MarkersModel *markers = markersModel(model, &source);
    if (!markers)
        return;
    if (CustomUIWidget *wrapper = customWidgetFor(editor)) {
        // Template values go to the edited marker alone, straight to the model;
        // an editor opened and left writes nothing, whatever it could show.
        if (!wrapper->isChanged())
            return;
        const QVariant value = wrapper->value();
        // A value equal to the stored one is not written again, but is still accepted below.
        if (!CustomUIWidget::sameValue(value, index.data(Qt::EditRole)))
            model->setData(index, value, Qt::EditRole);
        wrapper->acceptValue();
        return;
    }
    // The edited marker as it stands before any command runs; the new value is compared with it.
    const MarkerListEntry edited = markers->entry(source);
    MarkerListEntryList selected;
    if (MarkerList *list = Panel::instance())
        selected = list->selectedEntries();
    // Built-in columns write to the panel's selection, so with no panel or nothing selected the
    // edit is dropped.
    if (selected.isEmpty())
        return;
    Media::Timecode time = edited.time;
    QColor colour = edited.colour;
    QString comment = edited.comment;
    const int column = index.column();
    // Column and editor type must both match; any other pairing stores nothing.
    if (column == MarkersModel::TimeColumn && qobject_cast<TimecodeEdit *>(editor))
        time = qobject_cast<TimecodeEdit *>(editor)->timecode();
    else if (column == MarkersModel::ColourColumn && qobject_cast<ColorEditor *>(editor))
        colour = qobject_cast<ColorEditor *>(editor)->color();
    else if (column == MarkersModel::CommentColumn && qobject_cast<QLineEdit *>(editor))
        comment = qobject_cast<QLineEdit *>(editor)->text();
    else
        return;
    // Only the edited marker counts: leaving its comment "A" untouched adds no undo step, even if
    // other selected markers say "B".
    if (time == edited.time && colour == edited.colour && comment == edited.comment)
        return;
    KelmUndoStack *stack = KelmUndoStack::instance();
    // A single marker needs no macro, its command already being one undo step.
    const bool macro = selected.size() > 1;
    if (macro)
        stack->beginMacro(QCoreApplication::translate("Markers::MarkersModelItemDelegate", "Update Markers"));
    for (const MarkerListEntry &entry : qAsConst(selected)) {
        // A command carries all three values, so the two unedited ones come from each marker
        // itself. Turning (red, "a") and (green, "b") blue gives (blue, "a") and (blue, "b"), with
        // both times kept.
        stack->push(new KelmCmdUpdateSequenceMarker(entry.id, column == MarkersModel::TimeColumn ? time : entry.time,
                                                    column == MarkersModel::ColourColumn ? colour : entry.colour,
                                                    column == MarkersModel::CommentColumn ? comment : entry.comment));
    }
    if (macro)
        stack->endMacro();
}

} // namespace Markers
