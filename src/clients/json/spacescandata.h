#pragma once

#include "clients/json/scanmode.h"

#include <QDataStream>
#include <QMetaType>
#include <QStringList>
#include <QUuid>
#include <QVariant>

//! A request to scan media spaces (or to stop a scan, by its id).
class SpaceScanData
{
public:
    virtual ~SpaceScanData();

    virtual QVariant toJSON() const;
    //! False (with \a error) for an empty map or an "id" that is no uuid; a missing
    //! "mediaspaces" is noted in \a error but reads.
    virtual bool fromJSON(const QVariant &json, QString *error = nullptr);

    qint32 formatVersion = 1;
    QStringList mediaSpaces;
    bool autoDelete = false;
    bool createProxies = true;
    bool createEditingProxies = false;
    ScanMode::Value scanType = ScanMode::Normal;
    QString user;
    QUuid id;
    bool alwaysCreate = false;
    QString startPath;
    bool recursive = true;
};

//! The format version, the media spaces, the flags, type, user, id, start path and
//! recursion (always_create is not carried).
QDataStream &operator<<(QDataStream &stream, const SpaceScanData &scan);
QDataStream &operator>>(QDataStream &stream, SpaceScanData &scan);

Q_DECLARE_METATYPE(SpaceScanData)
