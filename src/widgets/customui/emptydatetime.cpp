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
        // Enter in the blank editor re-reads the minimum it stands at: no edit.
        if (m_blank && m_edit->dateTime() == m_minimum)
            return;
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
    bool typed = false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape
            || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return false;
        // A digit or a letter typed is an edit even where it gives the value the
        // editor starts from (today, now); moving between sections is not.
        typed = !key->text().isEmpty() && key->text().at(0).isLetterOrNumber();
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
        // From the present to the second shown, not to an unseen millisecond; a
        // time editor's date is fixed: it takes the time alone.
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime start(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
        if (m_edit->displayedSections() & QDateTimeEdit::DateSections_Mask)
            m_edit->setDateTime(start);
        else
            m_edit->setTime(start.time());
    }
    if (typed) {
        m_empty = false;
        emit filled();
    }
    return false;
}
