#pragma once

#include <QMetaType>
#include <QString>

//! Progress of a media-space scan; carried in variants only.
struct SpaceScanProgress
{
    qint32 values[7] = {};
    QString text;
    qint32 more[2] = {};
    QString detail;
};

//! Progress of a scan; carried in variants only.
struct ScanProgress
{
    qint32 values[8] = { 0, 0, 0, 0, 0, 0, 0, -1 };
    QString text;
    SpaceScanProgress space;
};

Q_DECLARE_METATYPE(SpaceScanProgress)
Q_DECLARE_METATYPE(ScanProgress)
