/*
 * Edits a string in a text edit with search: setValue() fills it, value() reads it back, trimmed
 * if asked, and the end of an edit becomes valueChanged(). Read-only mode goes to the inner
 * editor, not to the outer widget.
 */
#include "widgets/customui/wrappingsearchableeditcustomui.h"

#include "widgets/yetanothersearchabletextedit.h"
#include "widgets/yetanotherwrappingtextedit.h"

WrappingSearchableEditCustomUI::WrappingSearchableEditCustomUI()
    : m_edit(new YetAnotherSearchableTextEdit)
{
    connect(m_edit, &YetAnotherSearchableTextEdit::editingFinished, this, &CustomUIWidget::valueChanged);
    setWidget(m_edit);
}

QVariant WrappingSearchableEditCustomUI::value() const
{
    const QString text = m_edit->toPlainText();
    return m_trimmed ? text.trimmed() : text;
}

void WrappingSearchableEditCustomUI::setValue(const QVariant &value)
{
    m_edit->setText(value.toString());
}

void WrappingSearchableEditCustomUI::setReadOnly(bool readOnly)
{
    m_edit->editor()->setReadOnly(readOnly);
}
