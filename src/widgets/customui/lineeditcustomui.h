/*
 * Declares a text editor for a field that can trim its value, offer suggestions and be made
 * read-only.
 */
#pragma once

#include "widgets/customui/customuiwidget.h"

class QLineEdit;

class LineEditCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    LineEditCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    void setDefaults(const QStringList &values, QStringList labels) override;
    int type() const override { return QMetaType::QString; }
    void setTrimmed(bool trimmed) override { m_trimmed = trimmed; }
    void setReadOnly(bool readOnly) override;
    QLineEdit *lineEdit() const { return m_edit; }

private:
    QLineEdit *m_edit;
    /* On from the start, so value() drops outer spaces unless setTrimmed(false) is called. */
    bool m_trimmed = true;
};
