#include "widgets/wrappingtextedit.h"

#include <QKeyEvent>

bool WrappingTextEdit::handleWrappingKey(QTextEdit *edit, QKeyEvent *event, QString &lastText, const std::function<void()> &finished,
                       const std::function<void(QKeyEvent *)> &textEditHandler)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!(event->modifiers() & Qt::ControlModifier)) {
            lastText = edit->toPlainText().trimmed();
            finished();
            event->accept();
            return true;
        }
        QKeyEvent plain(event->type(), key, Qt::NoModifier, QString(), false, 1);
        textEditHandler(&plain);
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        event->ignore();
        return true;
    }
    return false;
}

WrappingTextEdit::WrappingTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
}

void WrappingTextEdit::setText(const QString &text)
{
    m_lastText = text;
    setPlainText(text);
}

void WrappingTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (!handleWrappingKey(this, event, m_lastText, [this] { emit editingFinished(); },
                           [this](QKeyEvent *e) { QTextEdit::keyPressEvent(e); }))
        QTextEdit::keyPressEvent(event);
}

void WrappingTextEdit::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    const QString text = toPlainText().trimmed();
    if (text != m_lastText) {
        m_lastText = text;
        emit editingFinished();
    }
}
