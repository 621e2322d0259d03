/*
 * A string editor for custom values around one WrappingTextEdit; m_trimmed, off at first, affects
 * only what value() returns and leaves the text on screen as typed.
 */
#pragma once

#include "widgets/customui/customuiwidget.h"

class WrappingTextEdit;

class WrappingEditCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    WrappingEditCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::QString; }
    void setTrimmed(bool trimmed) override { m_trimmed = trimmed; }
    void setReadOnly(bool readOnly) override;
    WrappingTextEdit *edit() const { return m_edit; }

private:
    WrappingTextEdit *m_edit;
    bool m_trimmed = false;
};
