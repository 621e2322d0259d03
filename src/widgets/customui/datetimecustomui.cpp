/*
 * Edits a date with time that may be empty, although QDateTimeEdit itself always holds one.
 * Changes are copied to m_dateTime as they happen, but valueChanged() is announced only when
 * editing finishes.
 */
#include "widgets/customui/datetimecustomui.h"

#include "widgets/customui/datetimeformat.h"
#include "widgets/customui/emptydatetime.h"

#include <QDateTimeEdit>
#include <QtDebug>

DateTimeCustomUI::DateTimeCustomUI()
    : m_edit(new QDateTimeEdit)
{
    useFourDigitYears(m_edit);
    m_edit->setMinimumDate(QDate(100, 1, 1));
    m_empty = new EmptyDateTime(m_edit);
    connect(m_empty, &EmptyDateTime::filled, this, &DateTimeCustomUI::onDateTimeChanged);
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
    // m_empty decides first, since the edit has a date and time even when the field is empty; the
    // null result keeps the QDateTime type.
    return m_empty->isEmpty() ? QDateTime() : m_dateTime;
}

void DateTimeCustomUI::setValue(const QVariant &value)
{
    // An empty field stays empty rather than taking the current time.
    const QDateTime dateTime = value.toDateTime();
    m_dateTime = dateTime;
    m_empty->show(dateTime);
}
