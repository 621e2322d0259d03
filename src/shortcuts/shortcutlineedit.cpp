#include "shortcuts/shortcutlineedit.h"

#include <QKeyEvent>

ShortCutLineEdit::ShortCutLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(false);
}

void ShortCutLineEdit::setKeySequence(const QKeySequence &sequence)
{
    m_sequence = sequence;
    setText(sequence.toString(QKeySequence::NativeText));
}

void ShortCutLineEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (m_ignored.contains(key)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A modifier alone is no shortcut yet.
    if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_unknown || key == 0) {
        event->accept();
        return;
    }
    const int modifiers = int(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier
                                                    | Qt::MetaModifier));
    setKeySequence(QKeySequence(key | modifiers));
    emit keySequenceChanged(m_sequence);
    event->accept();
}
