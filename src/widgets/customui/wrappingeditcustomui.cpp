/*
 * Edits a string in a WrappingTextEdit: setValue() fills it, value() reads it back, trimmed at
 * both ends if asked, and the end of an edit is passed on as valueChanged().
 */
#include "widgets/customui/wrappingeditcustomui.h"

#include "widgets/wrappingtextedit.h"

WrappingEditCustomUI::WrappingEditCustomUI()
    : m_edit(new WrappingTextEdit)
{
    connect(m_edit, &WrappingTextEdit::editingFinished, this, &CustomUIWidget::valueChanged);
    setWidget(m_edit);
}

QVariant WrappingEditCustomUI::value() const
{
    const QString text = m_edit->toPlainText();
    return m_trimmed ? text.trimmed() : text;
}

void WrappingEditCustomUI::setValue(const QVariant &value)
{
    m_edit->setText(value.toString());
}

void WrappingEditCustomUI::setReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}
