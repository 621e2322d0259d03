#pragma once

#include <QObject>

namespace Channel {

class ConfigurationPrivate;

//! The generic configuration of one ingest channel: it knows its channel number
//! and announces every change by the number of the field that changed.
class Configuration : public QObject
{
    Q_OBJECT

public:
    enum Field {
        SERVER_CONNECTION = 2,
        INGEST_SOURCE = 3,
        DISK_SPACE = 5,
        ACTIVE = 9,
        RECORDING_STATE = 10,
        MEDIA_SPACES = 11,
        CLIP_NAME_COUNTERS = 15,
        SOURCES = 17,
        DEVICE_INPUTS = 18,
    };
    Q_ENUM(Field)

    explicit Configuration(int channel, QObject *parent = nullptr);
    ~Configuration() override;

    int channel() const;
    //! Connects configurationChanged( Channel::Configuration::Field ) to a SLOT() of \a target.
    bool connectConfigurationChanged(QObject *target, const char *slot);
    //! The reverse; no slot: from every slot of \a target.
    bool disconnectConfigurationChanged(QObject *target, const char *slot = nullptr);

signals:
    void configurationChanged(Channel::Configuration::Field field);
    void updatingConfiguration(int zeroindex, int size);

protected:
    Configuration(ConfigurationPrivate *d, QObject *parent);
    ConfigurationPrivate *d_ptr;

private:
    friend class ConfigurationPrivate;
};

} // namespace Channel

Q_DECLARE_METATYPE(Channel::Configuration::Field)
