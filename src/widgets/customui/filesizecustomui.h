#pragma once

#include "widgets/customui/customuiwidget.h"

class FileSizeEdit;

//! A file size in bytes, shown as the largest unit that divides it exactly.
class FileSizeCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    FileSizeCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::Int; }
    FileSizeEdit *edit() const { return m_edit; }

private:
    FileSizeEdit *m_edit;
};
