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
    // Keys left to the cell's editing (its delegate sees them first) neither
    // record nor edit the text: the text keeps showing the sequence that the
    // edit will take, and the press goes no further up (a dialog's default
    // button would take Return).
    if (m_ignored.contains(key)) {
        event->accept();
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
