#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QString>

// The archive server's records as its RPC calls carry them. What the texts mean is
// the archive server's business; the client carries them unchanged.
namespace Zuv {

struct RestoreTarget
{
    QString text1;
    QString text2;
    QString text3;
    QString text4;
    QString text5;
};

struct Backup
{
    QString text1;
    QString text2;
};

struct BackupLocationOnZuvServer
{
    QHostAddress address;
    QString text;
};

struct BackupTapeServer
{
    QHostAddress address;
    QString text;
};

struct BackupRaid
{
    QHostAddress address;
    QString text1;
    QString text2;
};

//! One backed-up file: its content hash and the path of the backup copy.
struct FileDetail
{
    QByteArray hash;
    QString path;
};

//! The files of one backup tag.
struct BackupDetail
{
    QString tag;
    QList<FileDetail> files;
};

using BackupDetailList = QList<BackupDetail>;

QDataStream &operator<<(QDataStream &stream, const RestoreTarget &value);
QDataStream &operator>>(QDataStream &stream, RestoreTarget &value);
QDataStream &operator<<(QDataStream &stream, const Backup &value);
QDataStream &operator>>(QDataStream &stream, Backup &value);
QDataStream &operator<<(QDataStream &stream, const BackupLocationOnZuvServer &value);
QDataStream &operator>>(QDataStream &stream, BackupLocationOnZuvServer &value);
QDataStream &operator<<(QDataStream &stream, const BackupTapeServer &value);
QDataStream &operator>>(QDataStream &stream, BackupTapeServer &value);
QDataStream &operator<<(QDataStream &stream, const BackupRaid &value);
QDataStream &operator>>(QDataStream &stream, BackupRaid &value);
QDataStream &operator<<(QDataStream &stream, const FileDetail &value);
QDataStream &operator>>(QDataStream &stream, FileDetail &value);
QDataStream &operator<<(QDataStream &stream, const BackupDetail &value);
QDataStream &operator>>(QDataStream &stream, BackupDetail &value);
//! A list of the archive server's records, read with a checked count.
QDataStream &operator>>(QDataStream &stream, QList<RestoreTarget> &list);
QDataStream &operator>>(QDataStream &stream, QList<BackupRaid> &list);
QDataStream &operator>>(QDataStream &stream, QList<BackupTapeServer> &list);
QDataStream &operator>>(QDataStream &stream, BackupDetailList &list);

//! Registers every archive and ingest value type that the RPC layer streams by
//! type name; runs before the entry point, and again harmlessly when called.
void registerMetaTypes();

} // namespace Zuv

Q_DECLARE_METATYPE(Zuv::RestoreTarget)
Q_DECLARE_METATYPE(Zuv::Backup)
Q_DECLARE_METATYPE(Zuv::BackupLocationOnZuvServer)
Q_DECLARE_METATYPE(Zuv::BackupTapeServer)
Q_DECLARE_METATYPE(Zuv::BackupRaid)
Q_DECLARE_METATYPE(Zuv::FileDetail)
Q_DECLARE_METATYPE(Zuv::BackupDetail)
