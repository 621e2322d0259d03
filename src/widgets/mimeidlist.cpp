#include "widgets/mimeidlist.h"

#include <QDataStream>
#include <QMimeData>

QList<qint32> idListFromMimeData(const QMimeData *data, const QString &format)
{
    QList<qint32> ids;
    if (!data || format.isEmpty())
        return ids;
    const QByteArray bytes = data->data(format);
    // Whole ids only: a torn last one is not an id.
    const int whole = bytes.size() / int(sizeof(qint32));
    QDataStream stream(bytes);
    ids.reserve(whole);
    for (int i = 0; i < whole; ++i) {
        qint32 id = 0;
        stream >> id;
        ids.append(id);
    }
    return ids;
}

void setIdListMimeData(QMimeData *data, const QString &format, const QList<int> &ids)
{
    if (!data || ids.isEmpty())
        return;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (int id : ids)
        stream << qint32(id);
    data->setData(format, bytes);
}
