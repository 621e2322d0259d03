#pragma once

#include <QString>

//! The value of the metadata server's "aaf:import" progress message: the
//! percentage, the message and the optional file it names.
struct AafProgress
{
    int percent = 0;
    QString message;
    QString file;

    //! "percent:message[:file]"; a percentage that is no number is 0, and one
    //! outside 0 to 100 is brought inside.
    static AafProgress parse(const QString &value);
};
