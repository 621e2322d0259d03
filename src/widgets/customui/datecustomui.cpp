/*
 * Edits a date that may be empty, although QDateEdit itself always holds one. m_empty knows
 * whether a date is shown, m_date follows the edit, and value() asks m_empty first.
 */
#include "widgets/customui/datecustomui.h"

#include "widgets/customui/datetimeformat.h"
#include "widgets/customui/emptydatetime.h"

#include <QDateEdit>

DateCustomUI::DateCustomUI()
    : m_edit(new QDateEdit)
{
    useFourDigitYears(m_edit);
    // Without this, Qt's default minimum in 1752 would shut out earlier dates.
    m_edit->setMinimumDate(QDate(100, 1, 1));
    m_empty = new EmptyDateTime(m_edit);
    connect(m_empty, &EmptyDateTime::filled, this, &DateCustomUI::onDateChanged);
    connect(m_edit, &QDateEdit::dateChanged, this, &DateCustomUI::onDateChanged);
    connect(m_edit, &QDateEdit::editingFinished, this, &CustomUIWidget::valueChanged);
    setWidget(m_edit);
}

void DateCustomUI::onDateChanged()
{
    m_date = m_edit->date();
}

QVariant DateCustomUI::value() const
{
    // An empty result is still a QDate, so sameValue() sees the same type.
    return m_empty->isEmpty() ? QDate() : m_date;
}

void DateCustomUI::setValue(const QVariant &value)
{
    // An empty field stays empty rather than taking today's date.
    const QDate date = value.toDate();
    m_date = date;
    m_empty->show(date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime());
}
