/*
 * Creates, fills and reads back the cell editors of the metadata tables. The view calls
 * createEditor, then setEditorData, and setModelData once commitData is emitted. The latter two
 * tell the editor kinds apart by casting the widget, so a new kind needs a branch in both.
 */
#include "browser/assetmetadatamodelitemdelegate.h"

#include "browser/assetmetadatamodel.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>

namespace {

// Row numbers of a filtered table differ from the model's, so the index is first mapped down
// through every proxy. If row 0 of a table maps to source row 30, it is the comment. An invalid
// index has no model, skips the loop and gives false.
bool isComment(const QModelIndex &index)
{
    QModelIndex source = index;
    while (const auto *proxy = qobject_cast<const QSortFilterProxyModel *>(source.model()))
        source = proxy->mapToSource(source);
    return source.isValid() && source.row() == AssetMetaData::Model::Comment;
}

} // namespace

QWidget *AssetMetaDataModelItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                      const QModelIndex &index) const
{
    if (isComment(index))
        return new QPlainTextEdit(parent);
    auto *line = new QLineEdit(parent);
    connect(line, &QLineEdit::editingFinished, this, &AssetMetaDataModelItemDelegate::emitCommitDataAndClose);
    return line;
}

void AssetMetaDataModelItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        plain->setPlainText(text);
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(text);
}

void AssetMetaDataModelItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                                  const QModelIndex &index) const
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        model->setData(index, plain->toPlainText(), Qt::EditRole);
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        model->setData(index, line->text(), Qt::EditRole);
}

void AssetMetaDataModelItemDelegate::emitCommitData()
{
    emit commitData(qobject_cast<QWidget *>(sender()));
}

void AssetMetaDataModelItemDelegate::emitCommitDataAndClose()
{
    auto *editor = qobject_cast<QWidget *>(sender());
    // The commit goes first, while the editor still holds the text.
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}
