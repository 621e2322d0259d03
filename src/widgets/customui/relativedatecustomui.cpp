/*
 * Stores a period as the date it reaches when counted from a fixed epoch. value() adds the count
 * to the epoch in the chosen unit, setValue() works count and unit back out of the date, and
 * before() takes such a period off another date. Only the date is kept, so 31 days, stored as 1
 * February 1900, comes back as 1 month.
 */
#include "widgets/customui/relativedatecustomui.h"

#include "widgets/customui/relativedateedit.h"

#include <QComboBox>
#include <QDate>
#include <QSpinBox>
#include <QtDebug>

namespace {
const QDate kEpoch(1900, 1, 1);
}

RelativeDateCustomUI::RelativeDateCustomUI()
    : m_edit(new RelativeDateEdit)
{
    connect(m_edit, &RelativeDateEdit::valueChanged, this, &CustomUIWidget::valueChanged);
    setWidget(m_edit);
}

QVariant RelativeDateCustomUI::value() const
{
    const int n = m_edit->spinBox()->value();
    switch (m_edit->comboBox()->currentIndex()) {
    case RelativeDateEdit::Days:
        return kEpoch.addDays(n);
    case RelativeDateEdit::Months:
        return kEpoch.addMonths(n);
    case RelativeDateEdit::Years:
        return kEpoch.addYears(n);
    default:
        return kEpoch;
    }
}

// The epoch's day and month are 1, hence the - 1. With the period 1 March 1901, 15 May 2020 loses
// 0 days, 2 months and 1 year, giving 15 March 2019.
QDate RelativeDateCustomUI::before(const QDate &from, const QDate &period)
{
    // Counted from the editor's own epoch: a period of a century or more keeps
    // its hundreds of years.
    return from.addDays(-(period.day() - 1))
        .addMonths(-(period.month() - 1))
        .addYears(-(period.year() - kEpoch.year()));
}

void RelativeDateCustomUI::setValue(const QVariant &value)
{
    const QDate date = value.toDate();
    // An invalid or earlier date leaves the editor as it was.
    if (!date.isValid() || date < kEpoch) {
        if (date.isValid())
            qWarning() << "RelativeDateCustomUI::setValue - a period cannot end before 1900:" << date;
        return;
    }
    // The coarsest unit that encodes the date exactly, so the period reads back as stored.
    int count = 0;
    int unit = RelativeDateEdit::Days;
    if (date.day() == 1 && date.month() == 1 && date.year() > kEpoch.year()) {
        count = date.year() - kEpoch.year();
        unit = RelativeDateEdit::Years;
    } else if (date.day() == 1 && date != kEpoch) {
        // 1 March 1901 gives 1 * 12 + 3 - 1 = 14 months.
        count = (date.year() - kEpoch.year()) * 12 + date.month() - 1;
        unit = RelativeDateEdit::Months;
    } else {
        // The epoch itself also ends up here and shows as 0 days.
        count = int(kEpoch.daysTo(date));
    }
    const QSignalBlocker spinBlocker(m_edit->spinBox());
    const QSignalBlocker comboBlocker(m_edit->comboBox());
    m_edit->spinBox()->setValue(count);
    m_edit->comboBox()->setCurrentIndex(unit);
}
