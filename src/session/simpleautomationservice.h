#pragma once

#include "clients/json/automationexternaltemplatedescription.h"
#include "data/mediaspacedata.h"
#include "session/automationitem.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUuid>

//! The client's one access point to the automation service: which external
//! templates fit the selected items, and triggering one of them. Access is off
//! until switched on; while off every call answers at once with a warning.
class SimpleAutomationService : public QObject
{
    Q_OBJECT

public:
    static SimpleAutomationService *instance();

    SimpleAutomationService();
    ~SimpleAutomationService() override;

    bool isAvailable() const;
    //! Switches access on (checking the service at once) or off.
    void setEnabled(bool enabled);
    //! Reaches the service on this port and scheme (0 http, 1 https) in place of
    //! the service kind's defaults, as a local stand-in needs; port 0 restores them.
    void setServicePort(quint16 port, int scheme);
    QStringList availableTemplates(const QList<AutomationItem> &items);
    //! The templates that take a media space.
    QStringList availableTemplates();
    bool triggerTemplate(const QString &name, const QList<AutomationItem> &items, bool withLocation);
    bool triggerTemplate(const QString &name, const Kelm::MediaSpaceData &mediaSpace);

    //! How long a fetched template list is used (ms).
    static constexpr int cacheLifetime = 60000;

private slots:
    void onServicesChanged(QUuid host);

private:
    class SimpleAutomationServicePrivate;
    SimpleAutomationServicePrivate *d;
};
