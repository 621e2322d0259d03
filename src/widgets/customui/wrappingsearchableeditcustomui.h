/*
 * A string editor for custom values around one YetAnotherSearchableTextEdit; m_trimmed, off at
 * first, changes the result of value() but not the text that the user sees.
 */
#pragma once

#include "widgets/customui/customuiwidget.h"

class YetAnotherSearchableTextEdit;

class WrappingSearchableEditCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    WrappingSearchableEditCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::QString; }
    void setTrimmed(bool trimmed) override { m_trimmed = trimmed; }
    void setReadOnly(bool readOnly) override;
    YetAnotherSearchableTextEdit *edit() const { return m_edit; }

private:
    YetAnotherSearchableTextEdit *m_edit;
    bool m_trimmed = false;
};
