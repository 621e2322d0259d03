#pragma once

#include "logging/customfields.h"
#include "logging/loglistentry.h"

#include <QPointer>
#include <QSize>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace Logging {

class CustomFields::CustomFieldsPrivate : public QObject
{
    Q_OBJECT

public:
    explicit CustomFieldsPrivate(CustomFields *panel);

    void buildForm();
    CustomFieldsPanelAdapter *addIconAdapter();
    CustomFieldsPanelAdapter *addButtonAdapter();
    void refresh();
    void layOutButtonPanels();
    //! The value pictures arrive from the metadata service on a worker; a rebuild
    //! made since then drops them.
    void fetchImages(CustomFieldsPanelAdapter *adapter, const QStringList &texts, const QStringList &names);

    QVBoxLayout *iconLayout = nullptr;
    QHBoxLayout *buttonLayout = nullptr;
    QHBoxLayout *iconRow = nullptr;
    //! Shown while the template gives no panel a field.
    QLabel *emptyText = nullptr;
    CustomFields *q;
    QPointer<LogList> logList;
    QList<CustomFieldsPanelAdapter *> iconAdapters;
    QList<CustomFieldsPanelAdapter *> buttonAdapters;
    bool iconSizeSet = false;
    QSize iconSize;
    int generation = 0;

public slots:
    void onTemplateChanged();
    void onLogEntrySelected(const Logging::LogListEntryList &entries);
};

} // namespace Logging
