#include "widgets/yetanotherwrappingtextedit.h"

#include "widgets/wrappingtextedit.h"

#include <QKeyEvent>

YetAnotherWrappingTextEdit::YetAnotherWrappingTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
}

void YetAnotherWrappingTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (!WrappingTextEdit::handleWrappingKey(this, event, m_lastText, [this] { emit editingFinished(); },
                           [this](QKeyEvent *e) { QTextEdit::keyPressEvent(e); }))
        QTextEdit::keyPressEvent(event);
}
