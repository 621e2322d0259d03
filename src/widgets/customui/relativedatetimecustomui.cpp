#include "widgets/customui/relativedatetimecustomui.h"

#include "widgets/customui/relativedatetimeedit.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTime>

RelativeDateTimeCustomUI::RelativeDateTimeCustomUI()
    : m_edit(new RelativeDateTimeEdit)
{
    connect(m_edit, &RelativeDateTimeEdit::valueChanged, this, &CustomUIWidget::valueChanged);
    setWidget(m_edit);
}

QVariant RelativeDateTimeCustomUI::value() const
{
    static const int unitSeconds[] = {3600, 60, 1};
    const int index = m_edit->comboBox()->currentIndex();
    if (index < 0 || index > 2)
        return QTime(0, 0, 0);
    const qint64 seconds = qint64(m_edit->spinBox()->value()) * unitSeconds[index];
    // A period longer than a day has no time of day to stand for it.
    if (seconds >= 24 * 3600)
        return QTime();
    return QTime(0, 0, 0).addSecs(int(seconds));
}

void RelativeDateTimeCustomUI::setValue(const QVariant &value)
{
    const QTime time = value.toTime();
    if (!time.isValid())
        return;
    // The coarsest unit that holds the period whole, so it reads back as stored.
    const int seconds = QTime(0, 0, 0).secsTo(time);
    int count = seconds;
    int unit = RelativeDateTimeEdit::Seconds;
    if (seconds % 3600 == 0) {
        count = seconds / 3600;
        unit = RelativeDateTimeEdit::Hours;
    } else if (seconds % 60 == 0) {
        count = seconds / 60;
        unit = RelativeDateTimeEdit::Minutes;
    }
    const QSignalBlocker spinBlocker(m_edit->spinBox());
    const QSignalBlocker comboBlocker(m_edit->comboBox());
    m_edit->spinBox()->setValue(count);
    m_edit->comboBox()->setCurrentIndex(unit);
}
