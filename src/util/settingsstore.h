#pragma once

#include <QCoreApplication>
#include <QMutex>
#include <QSettings>

#include "util/settings.h"

//! The local store: the user's settings on this machine through QSettings in
//! the platform's native format (an INI file under the organisation's folder
//! on Linux), named by the application's organisation and application names.
class SettingsStore : public Settings::Store
{
public:
    SettingsStore();
    //! A store over a given file (tests, tools).
    SettingsStore(const QString &fileName, QSettings::Format format);

    void setUser(const QString &user) override;
    void setValue(const QString &user, const QString &key, const QVariant &value) override;
    QVariant value(const QString &user, const QString &key) override;
    void remove(const QString &user, const QString &key) override;
    QList<Settings::Key> keys(const QString &group) override;
    void sync() override;
    void clear(const QString &user) override;
    QString fileName() const override;

private:
    // One QSettings object serves every thread that calls the service.
    mutable QMutex m_mutex;
    QSettings m_settings;
};
