/*
 * Gives the table of predefined markers its cell editors and draws its colour cells. Column 1 is
 * edited with a colour grid, column 3 with a shortcut field, the others with the stock editor. The
 * view creates an editor, places it and fills it from the edit role; on commit, setModelData hands
 * the value to PredefMarksModel::setData. Editors are told apart by their class, so the special
 * ones are tried before the general QLineEdit.
 */
#include "markers/predefmarksmodelitemdelegate.h"

#include "markers/predefmarksmodel.h"
#include "markers/markersmodelitemdelegate.h"
#include "shortcuts/shortcutlineedit.h"
#include "widgets/coloreditor.h"
#include "widgets/colorpainter.h"
#include "widgets/markercolours.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

PredefMarksModelItemDelegate::PredefMarksModelItemDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

QWidget *PredefMarksModelItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                    const QModelIndex &index) const
{
    if (index.column() == 1) {
        auto *editor = new ColorEditor(parent);
        editor->setPixmap(Markers::MarkersModelItemDelegate::handle());
        editor->setColors(NLE::markerColours());
        editor->setColor(index.data(Qt::EditRole).value<QColor>());
        editor->showPopup();
        return editor;
    }
    if (index.column() == 3) {
        auto *editor = new ShortCutLineEdit(parent);
        editor->setIgnoredKeys({ Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Escape });
        return editor;
    }
    // For a string value the stock factory makes a kind of QLineEdit, which is what setModelData
    // looks for in column 2.
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void PredefMarksModelItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                        const QModelIndex &index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // The grid opened with the editor, before the view placed it in its cell.
    if (auto *colours = qobject_cast<ColorEditor *>(editor))
        colours->showPopup();
}

// The view also calls this when the cell's data changes under an open editor, so such a change
// replaces what was chosen there but not yet committed.
void PredefMarksModelItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *colour = qobject_cast<ColorEditor *>(editor)) {
        colour->setColor(index.data(Qt::EditRole).value<QColor>());
        return;
    }
    if (auto *keys = qobject_cast<ShortCutLineEdit *>(editor)) {
        keys->setKeySequence(index.data(Qt::EditRole).value<QKeySequence>());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void PredefMarksModelItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                                const QModelIndex &index) const
{
    // Any other model, a proxy included, fails the cast and the edit is dropped.
    auto *predefined = qobject_cast<PredefMarksModel *>(model);
    if (!predefined)
        return;
    if (auto *colour = qobject_cast<ColorEditor *>(editor)) {
        if (index.column() == 1)
            predefined->setData(index, colour->color(), Qt::EditRole);
    } else if (auto *keys = qobject_cast<ShortCutLineEdit *>(editor)) {
        // A sequence turned down for this row is not written, so the cell keeps the shortcut it
        // had.
        if (index.column() == 3 && predefined->isShortcutAvailable(index.row(), keys->keySequence()))
            predefined->setData(index, keys->keySequence(), Qt::EditRole);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        if (index.column() == 2)
            predefined->setData(index, line->text(), Qt::EditRole);
    }
}

void PredefMarksModelItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    if (index.column() != 1) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    // With the text gone, the style draws only the cell's background and selection, and the colour
    // goes on top.
    cell.text.clear();
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, option.widget);
    // The view paints further cells with the same painter, so its state is put back after
    // ColorPainter has used it.
    painter->save();
    ColorPainter(Markers::MarkersModelItemDelegate::handle()).paint(painter, option.rect, index.data(Qt::UserRole).value<QColor>());
    painter->restore();
}
