/*
 * Keeps all values in one QSettings object and takes the mutex around each use after construction.
 * keys() depends on that, since it changes the object's current group for a moment and would
 * redirect another thread's access. The user argument is ignored, so all users share the same
 * values.
 */
#include "util/settingsstore.h"

// Both names are read here, so the application must set them before the store is created.
SettingsStore::SettingsStore() : m_settings(QSettings::NativeFormat, QSettings::UserScope,
                                            QCoreApplication::organizationName(),
                                            QCoreApplication::applicationName())
{
}

SettingsStore::SettingsStore(const QString &fileName, QSettings::Format format) : m_settings(fileName, format) {}

void SettingsStore::setUser(const QString &) {}

void SettingsStore::setValue(const QString &, const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    m_settings.setValue(key, value);
}

QVariant SettingsStore::value(const QString &, const QString &key)
{
    QMutexLocker lock(&m_mutex);
    return m_settings.value(key);
}

void SettingsStore::remove(const QString &, const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_settings.remove(key);
}

QList<Settings::Key> SettingsStore::keys(const QString &group)
{
    QStringList names;
    {
        QMutexLocker lock(&m_mutex);
        m_settings.beginGroup(group);
        names = m_settings.childKeys();
        m_settings.endGroup();
    }
    QList<Settings::Key> result;
    // Names come back without their group: "ui/font" listed under "ui" gives "font".
    for (const QString &name : qAsConst(names))
        result << Settings::Key(name);
    return result;
}

void SettingsStore::sync()
{
    QMutexLocker lock(&m_mutex);
    m_settings.sync();
}

void SettingsStore::clear(const QString &)
{
    QMutexLocker lock(&m_mutex);
    m_settings.clear();
}

QString SettingsStore::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings.fileName();
}
