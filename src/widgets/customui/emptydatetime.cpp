#include "widgets/customui/emptydatetime.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>

EmptyDateTime::EmptyDateTime(QDateTimeEdit *edit)
    : QObject(edit)
    , m_edit(edit)
    , m_minimum(edit->minimumDateTime())
{
    edit->installEventFilter(this);
    // Signals from the editor come only from the user: show() blocks them.
    connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this] {
        m_empty = false;
        setBlank(false);
    });
    setBlank(true);
}

void EmptyDateTime::setBlank(bool blank)
{
    if (blank == m_blank)
        return;
    m_blank = blank;
    const QSignalBlocker blocker(m_edit);
    if (blank) {
        // Qt shows the special text while the editor stands at its minimum.
        m_edit->setSpecialValueText(QStringLiteral(" "));
        m_edit->setDateTime(m_minimum);
    } else {
        m_edit->setSpecialValueText(QString());
    }
}

void EmptyDateTime::show(const QDateTime &value)
{
    m_empty = !value.isValid();
    setBlank(m_empty);
    if (!m_empty) {
        const QSignalBlocker blocker(m_edit);
        m_edit->setDateTime(value);
    }
}

bool EmptyDateTime::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_edit || !m_empty)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_Return
            || key == Qt::Key_Enter)
            return false;
        break;
    }
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
        break;
    case QEvent::FocusOut:
        setBlank(true);
        return false;
    default:
        return false;
    }
    if (m_blank) {
        setBlank(false);
        const QSignalBlocker blocker(m_edit);
        // A time editor's date is fixed: it takes the time alone.
        if (m_edit->displayedSections() & QDateTimeEdit::DateSections_Mask)
            m_edit->setDateTime(QDateTime::currentDateTime());
        else
            m_edit->setTime(QTime::currentTime());
    }
    return false;
}
