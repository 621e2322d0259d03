/*
 * Wraps a line edit whose text is the value, reported when editing finishes, with an optional list
 * of suggestions.
 */
#include "widgets/customui/lineeditcustomui.h"

#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>

LineEditCustomUI::LineEditCustomUI()
    : m_edit(new QLineEdit)
{
    connect(m_edit, &QLineEdit::editingFinished, this, &CustomUIWidget::valueChanged);
    setWidget(m_edit);
}

QVariant LineEditCustomUI::value() const
{
    // Trimming touches only the result; the editor goes on showing the spaces.
    return m_trimmed ? m_edit->text().trimmed() : m_edit->text();
}

void LineEditCustomUI::setValue(const QVariant &value)
{
    m_edit->setText(value.toString());
}

void LineEditCustomUI::setDefaults(const QStringList &values, QStringList)
{
    QCompleter *completer = m_edit->completer();
    if (!completer) {
        completer = new QCompleter(m_edit);
        m_edit->setCompleter(completer);
    }
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // The completer is the model's parent and deletes the old one here, so repeated calls do not
    // pile up lists.
    completer->setModel(new QStringListModel(values, completer));
    m_edit->setFocusPolicy(Qt::StrongFocus);
}

void LineEditCustomUI::setReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}
