#pragma once

// Settings for tests of the main window and its dialogs: the local file store in
// a temporary folder and an in-memory store in place of the database store.

#include "util/settings.h"

#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace WindowTest {

class MemoryStore : public Settings::Store
{
public:
    void setUser(const QString &) override {}
    void setValue(const QString &, const QString &key, const QVariant &value) override
    {
        QMutexLocker lock(&m_mutex);
        m_values.insert(key, value);
    }
    QVariant value(const QString &, const QString &key) override
    {
        QMutexLocker lock(&m_mutex);
        return m_values.value(key);
    }
    void remove(const QString &, const QString &key) override
    {
        QMutexLocker lock(&m_mutex);
        m_values.remove(key);
    }
    QList<Settings::Key> keys(const QString &) override { return {}; }
    void sync() override {}
    void clear(const QString &) override
    {
        QMutexLocker lock(&m_mutex);
        m_values.clear();
    }

private:
    QMutex m_mutex;
    QHash<QString, QVariant> m_values;
};

//! Points the local store at a folder of its own before the settings service is
//! made, and gives it a fresh database store; call once from initTestCase().
inline void setUpSettings(const QTemporaryDir &folder)
{
    qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", folder.path().toLocal8Bit());
    Settings::instance()->setStore(Settings::DatabaseStore, new MemoryStore);
}

} // namespace WindowTest
