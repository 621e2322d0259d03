#include "widgets/customui/datetimecustomui.h"

#include "widgets/customui/datetimeformat.h"

#include <QDateTimeEdit>
#include <QtDebug>

DateTimeCustomUI::DateTimeCustomUI()
    : m_edit(new QDateTimeEdit)
{
    useFourDigitYears(m_edit);
    connect(m_edit, &QDateTimeEdit::dateTimeChanged, this, &DateTimeCustomUI::onDateTimeChanged);
    connect(m_edit, &QDateTimeEdit::editingFinished, this, &CustomUIWidget::valueChanged);
    setWidget(m_edit);
}

void DateTimeCustomUI::onDateTimeChanged()
{
    m_dateTime = m_edit->dateTime();
}

QVariant DateTimeCustomUI::value() const
{
    qDebug() << "edit:" << m_edit->dateTime();
    return m_dateTime;
}

void DateTimeCustomUI::setValue(const QVariant &value)
{
    QDateTime dateTime = value.toDateTime();
    if (!dateTime.isValid())
        dateTime = QDateTime::currentDateTime();
    m_dateTime = dateTime;
    const QSignalBlocker blocker(m_edit);
    m_edit->setDateTime(dateTime);
}
