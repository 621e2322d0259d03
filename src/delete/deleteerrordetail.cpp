/*
 * Searches backwards for the last two double quotes: from 'file "a" on "b" failed' it returns b.
 */
#include "delete/deleteerrordetail.h"

QString deleteErrorDetail(const QString &error)
{
    const int last = error.lastIndexOf(QLatin1Char('"'));
    if (last <= 0)
        return error;
    const int previous = error.lastIndexOf(QLatin1Char('"'), last - 1);
    if (previous < 0)
        return error;
    return error.mid(previous + 1, last - previous - 1);
}
