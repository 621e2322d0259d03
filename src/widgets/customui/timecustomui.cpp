#include "widgets/customui/timecustomui.h"

#include <QTimeEdit>

TimeCustomUI::TimeCustomUI()
    : m_edit(new QTimeEdit)
{
    m_edit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    connect(m_edit, &QTimeEdit::timeChanged, this, &TimeCustomUI::onTimeChanged);
    connect(m_edit, &QTimeEdit::editingFinished, this, &CustomUIWidget::valueChanged);
    setWidget(m_edit);
}

void TimeCustomUI::onTimeChanged()
{
    m_time = m_edit->time();
}

void TimeCustomUI::setValue(const QVariant &value)
{
    QTime time = value.toTime();
    if (!time.isValid())
        time = QTime::currentTime();
    m_time = time;
    const QSignalBlocker blocker(m_edit);
    m_edit->setTime(time);
}
