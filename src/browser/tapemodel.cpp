#include "browser/tapemodel.h"

#include "database/databaseutil.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QStringList readTapes()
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
    return tapes;
}

} // namespace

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
    const quint64 serial = ++m_readSerial;
    auto *watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial] {
        watcher->deleteLater();
        if (serial != m_readSerial)
            return;
        // Views shown before the list arrives learn of it too.
        beginResetModel();
        m_tapes = watcher->result();
        endResetModel();
    });
    watcher->setFuture(QtConcurrent::run(readTapes));
}
