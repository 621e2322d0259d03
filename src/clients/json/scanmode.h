#pragma once

#include <QMetaType>
#include <QString>

//! How thoroughly a media space is scanned, with its texts "normal", "quick" and
//! "full".
struct ScanMode
{
    enum Value : qint32 { Normal = 0, Quick = 1, Full = 2 };

    //! An unknown text warns and gives Normal.
    static Value fromDatabaseValue(const QString &text);
    //! Empty for a value outside the three.
    static QString toDatabaseValue(int value);
};

Q_DECLARE_METATYPE(ScanMode::Value)
