/*
 * Widens the year only when the format has exactly two "y", so "dd.MM.yy" becomes "dd.MM.yyyy" and
 * a four-digit format stays unchanged.
 */
#include "widgets/customui/datetimeformat.h"

#include <QDateTimeEdit>

void useFourDigitYears(QDateTimeEdit *edit)
{
    QString format = edit->displayFormat();
    if (format.count(QLatin1Char('y')) == 2) {
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        edit->setDisplayFormat(format);
    }
}
