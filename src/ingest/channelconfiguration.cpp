/*
 * Gives a channel configuration a public object and a private one that is its QObject child.
 * Changes pass through notifyConfigurationChanged(), which emits the public signal with the
 * field's number, and listeners attach by signal and slot strings. Of the three server slots here,
 * the managed server's connection is the one that announces a change.
 */
#include "ingest/channelconfiguration.h"
#include "ingest/channelconfiguration_p.h"

#include <QDebug>

namespace Channel {

namespace {
// String-based connects compare signatures as text, so the parameter type must be spelled here as
// in the signal's declaration.
const char *const kChangedSignal = SIGNAL(configurationChanged(Channel::Configuration::Field));
const int fieldType = qRegisterMetaType<Configuration::Field>("Channel::Configuration::Field");
} // namespace

ConfigurationPrivate::ConfigurationPrivate(Configuration *configuration, int channel)
    : QObject(configuration), q(configuration), channel(channel)
{
}

void ConfigurationPrivate::notifyConfigurationChanged(Configuration::Field field)
{
    emit q->configurationChanged(field);
}

void ConfigurationPrivate::onZeqServerChanged(bool) {}

void ConfigurationPrivate::onAdminServerChanged(bool) {}

void ConfigurationPrivate::onManagedServerConnectionChanged(bool)
{
    notifyConfigurationChanged(Configuration::SERVER_CONNECTION);
}

Configuration::Configuration(int channel, QObject *parent)
    : Configuration(nullptr, parent)
{
    // The delegated constructor ran with a null d_ptr, so nothing may use it before this line. The
    // configuration is the private object's parent and deletes it.
    d_ptr = new ConfigurationPrivate(this, channel);
}

Configuration::Configuration(ConfigurationPrivate *d, QObject *parent) : QObject(parent), d_ptr(d)
{
    Q_UNUSED(fieldType);
}

Configuration::~Configuration() = default;

int Configuration::channel() const
{
    return d_ptr->channel;
}

bool Configuration::connectConfigurationChanged(QObject *target, const char *slot)
{
    if (!target) {
        qWarning() << "Configuration::connectConfigurationChanged - no target for connection to" << slot;
        return false;
    }
    if (!connect(this, kChangedSignal, target, slot)) {
        qWarning() << "Configuration::connectConfigurationChanged - failed to connect";
        return false;
    }
    return true;
}

bool Configuration::disconnectConfigurationChanged(QObject *target, const char *slot)
{
    if (!target || !disconnect(this, kChangedSignal, target, slot)) {
        qWarning() << "Configuration::disconnectValueChanged - failed to disconnect";
        return false;
    }
    return true;
}

} // namespace Channel
