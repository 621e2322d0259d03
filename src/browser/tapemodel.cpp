#include "browser/tapemodel.h"

#include "database/databaseutil.h"

TapeModel::TapeModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int TapeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_tapes.size();
}

QVariant TapeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_tapes.size() || role != Qt::DisplayRole)
        return QVariant();
    return m_tapes.at(index.row());
}

void TapeModel::refresh()
{
    const QList<QVariantList> rows = DatabaseUtil::executeMultiRowSelectQuery(
        QStringLiteral("SELECT tape FROM quillmere.chains GROUP BY tape"), QStringLiteral("quillmere"), 1);
    QStringList tapes;
    for (const QVariantList &row : rows) {
        if (row.isEmpty())
            continue;
        const QVariant &value = row.first();
        const QString name = value.type() == QVariant::ByteArray ? QString::fromUtf8(value.toByteArray())
                                                                  : value.toString();
        if (!name.isEmpty())
            tapes.append(name);
    }
    std::sort(tapes.begin(), tapes.end()); // plain code-point order: A, B, a
    // Views shown before the list arrives learn of it too.
    beginResetModel();
    m_tapes = tapes;
    endResetModel();
}
