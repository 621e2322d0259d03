#pragma once

#include "logging/fielduiadapter.h"

#include "widgets/fieldspanel.h"

namespace Logging {

//! The adapter of one icon or button panel of the custom fields panel. It owns
//! its panel: deleting the adapter deletes the panel.
class CustomFieldsPanelAdapter : public FieldUIAdapter
{
    Q_OBJECT

public:
    CustomFieldsPanelAdapter(FieldsPanel *panel, QObject *parent = nullptr);
    ~CustomFieldsPanelAdapter() override;

    FieldsPanel *panel() const { return m_panel; }
    //! Takes the field; a valid one sets the panel to several or one item as the
    //! field allows.
    void setField(const class Kelm::CustomField &field);
    //! Frees the adapter: no field, no title, no items, the lock off and hidden.
    void reset();
    void update() override;

    //! The texts a stored value selects: the elements of a list, or a text split
    //! at "," with blanks trimmed and empty parts dropped. False (and nothing) for
    //! a value of any other type.
    static bool valueTexts(const QVariant &value, QStringList *texts);

private slots:
    void onSelectionChanged();
    void onLockChanged(bool locked);
    void onLogUpdated(int logId);

private:
    bool m_writing = false;
    QPointer<FieldsPanel> m_panel;
};

} // namespace Logging
