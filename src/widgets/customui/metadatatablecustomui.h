#pragma once

#include "widgets/customui/customuiwidget.h"

class MetaDataTable;

//! Subject and description pairs, stored as the JSON text [["subject","description"],...].
class MetaDataTableCustomUI : public CustomUIWidget
{
    Q_OBJECT

public:
    MetaDataTableCustomUI();
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    int type() const override { return QMetaType::QVariantMap; }
    MetaDataTable *table() const { return m_table; }

private:
    MetaDataTable *m_table;
};
