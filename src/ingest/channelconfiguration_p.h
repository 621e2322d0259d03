/*
 * Keeps a channel's number and a pointer back to its public configuration; derived private classes
 * override the virtual slots to react to server changes.
 */
#pragma once

#include "ingest/channelconfiguration.h"

namespace Channel {

class ConfigurationPrivate : public QObject
{
    Q_OBJECT

public:
    ConfigurationPrivate(Configuration *configuration, int channel);

    void notifyConfigurationChanged(Configuration::Field field);

    Configuration *q;
    int channel;

public slots:
    virtual void onZeqServerChanged(bool b);
    virtual void onAdminServerChanged(bool b);
    virtual void onManagedServerConnectionChanged(bool b);
};

} // namespace Channel
