/*
 * Edits a time that may be empty, keeping its own copy of the time beside what the editor shows.
 */
#include "widgets/customui/timecustomui.h"

#include "widgets/customui/emptydatetime.h"

#include <QTimeEdit>

TimeCustomUI::TimeCustomUI()
    : m_edit(new QTimeEdit)
{
    m_edit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    m_empty = new EmptyDateTime(m_edit);
    // A typed digit may leave the starting time unchanged, and timeChanged alone would then miss
    // the edit.
    connect(m_empty, &EmptyDateTime::filled, this, &TimeCustomUI::onTimeChanged);
    connect(m_edit, &QTimeEdit::timeChanged, this, &TimeCustomUI::onTimeChanged);
    connect(m_edit, &QTimeEdit::editingFinished, this, &CustomUIWidget::valueChanged);
    setWidget(m_edit);
}

void TimeCustomUI::onTimeChanged()
{
    m_time = m_edit->time();
}

QVariant TimeCustomUI::value() const
{
    return m_empty->isEmpty() ? QTime() : m_time;
}

void TimeCustomUI::setValue(const QVariant &value)
{
    // An empty field stays empty rather than taking the current time.
    const QTime time = value.toTime();
    // show() blocks the editor's signals, so onTimeChanged() does not run and the copy is set
    // here.
    m_time = time;
    m_empty->show(time.isValid() ? QDateTime(m_edit->date(), time) : QDateTime());
}
