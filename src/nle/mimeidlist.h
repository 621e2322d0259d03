#pragma once

#include <QList>
#include <QString>

class QMimeData;

//! The id lists drags carry: every id as a big-endian 32-bit integer, no count.

//! The 32-bit ids stored under the format; a partial id at the end is ignored.
QList<qint32> idListFromMimeData(const QMimeData *data, const QString &format);
//! Nothing is stored for a null data object or an empty list.
void setIdListMimeData(QMimeData *data, const QString &format, const QList<int> &ids);
