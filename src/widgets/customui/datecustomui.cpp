#include "widgets/customui/datecustomui.h"

#include "widgets/customui/datetimeformat.h"

#include <QDateEdit>

DateCustomUI::DateCustomUI()
    : m_edit(new QDateEdit)
{
    useFourDigitYears(m_edit);
    connect(m_edit, &QDateEdit::dateChanged, this, &DateCustomUI::onDateChanged);
    connect(m_edit, &QDateEdit::editingFinished, this, &CustomUIWidget::valueChanged);
    setWidget(m_edit);
}

void DateCustomUI::onDateChanged()
{
    m_date = m_edit->date();
}

void DateCustomUI::setValue(const QVariant &value)
{
    QDate date = value.toDate();
    if (!date.isValid())
        date = QDate::currentDate();
    m_date = date;
    const QSignalBlocker blocker(m_edit);
    m_edit->setDate(date);
}
