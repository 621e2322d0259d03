#include "widgets/mimeidlist.h"

#include <QDataStream>
#include <QDebug>
#include <QMimeData>

QList<qint32> idListFromMimeData(const QMimeData *data, const QString &format)
{
    QList<qint32> ids;
    if (!data || format.isEmpty())
        return ids;
    const QByteArray bytes = data->data(format);
    // The data comes from other programs: only the bytes that are there size the
    // list, and a torn last id is dropped rather than read as a made-up one.
    const int whole = bytes.size() / int(sizeof(qint32));
    const int torn = bytes.size() % int(sizeof(qint32));
    if (torn != 0)
        qWarning().noquote() << "idListFromMimeData:" << format << "ends in" << torn
                             << "byte(s) short of an id; they are ignored";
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
