#pragma once

#include <QList>
#include <QString>

class QMimeData;

//! The id lists that drags and the clipboard carry ("application/clip.id.list",
//! "application/sequence.id.list", the preview ids and their kin): every id a
//! big-endian 32-bit integer, one after the other, with no count. Other
//! clients and stored drags read and write these bytes, so the form is fixed.

//! The whole ids stored under the format; empty for null data, an empty format
//! or a format the data does not hold. Bytes short of a last id are no id:
//! they are left out with a warning.
QList<qint32> idListFromMimeData(const QMimeData *data, const QString &format);
//! Nothing is stored for a null data object or an empty list.
void setIdListMimeData(QMimeData *data, const QString &format, const QList<int> &ids);
