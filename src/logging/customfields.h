#pragma once

#include <QWidget>

namespace Logging {

class LogList;
class CustomFieldsPanelAdapter;

//! The "Fields" panel: one clickable panel per text field of the current
//! template that extends log entries and asks for icons or buttons. A click
//! writes the field into the selected log entries; the panels show the current
//! entry's values. It always keeps at least one icon panel and four button panels.
class CustomFields : public QWidget
{
    Q_OBJECT

public:
    explicit CustomFields(QWidget *parent = nullptr);
    ~CustomFields() override;

    //! Binds the panels to a log list (null: none, every panel shows nothing).
    void setLogList(LogList *list);
    //! The item size of every icon panel, now and for those made later.
    void setIconSize(const QSize &size);

    //! Whether the panel only says that the current template has no fields for it.
    bool showsNoFields() const;

    QList<CustomFieldsPanelAdapter *> iconAdapters() const;
    QList<CustomFieldsPanelAdapter *> buttonAdapters() const;

private:
    class CustomFieldsPrivate;
    CustomFieldsPrivate *d;
};

} // namespace Logging
