#pragma once

#include "media/timecode.h"

#include <QDataStream>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QUuid>

namespace Zuv {

//! One item of an archive restore job: the clip, image or file to restore and
//! the part of it between start and end.
struct RestoreItem
{
    QUuid id;
    qint32 clipId = -1;
    qint32 imageId = -1;
    qint32 fileId = -1;
    qint32 fourthId = -1;
    QString name;
    Media::Timecode start;
    Media::Timecode end;
    QString text;
    qint32 state = 0;
    QUuid uuid1;
    QUuid uuid2;
    qint32 number = -1;
    bool flag1 = false; // kept by the editor, never streamed
    bool flag2 = false;
    qint32 count = 0;
    QStringList messages;
};

//! An archive restore job as the archive server's RPC calls carry it.
struct RestoreJob
{
    qint32 id = -1;
    qint32 secondNumber = -1;
    QString text1;
    QString text2;
    QString name;
    QString text3;
    QString text4;
    QList<RestoreItem> items;
    QString target;
    QString targetLocation;
    QDateTime time;
    bool linkToSource = false;
    qint32 state = 0;
    QStringList messages;
};

QDataStream &operator<<(QDataStream &stream, const RestoreItem &item);
QDataStream &operator>>(QDataStream &stream, RestoreItem &item);
QDataStream &operator<<(QDataStream &stream, const RestoreJob &job);
QDataStream &operator>>(QDataStream &stream, RestoreJob &job);

//! Registers both records and their stream operators under their qualified
//! names; repeated calls are harmless.
int registerRestoreJobTypes();

} // namespace Zuv

Q_DECLARE_METATYPE(Zuv::RestoreItem)
Q_DECLARE_METATYPE(Zuv::RestoreJob)

namespace Zuv {
namespace {
// Every file that includes this header registers the records before the entry
// point runs, so a variant stream can name them even in a program that links
// no other record file of the library.
[[maybe_unused]] const int restoreJobTypesRegistered = registerRestoreJobTypes();
} // namespace
} // namespace Zuv
