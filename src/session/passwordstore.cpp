#include "session/passwordstore.h"

#include <qt5keychain/keychain.h>

#include <QDebug>
#include <QEventLoop>

namespace {

const QString serviceName = QStringLiteral("KELM Logger");

PasswordStore *g_store = nullptr;

// Runs a keychain job to its end; the jobs answer through the event loop.
void runJob(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    job.start();
    // A job that ends inside start() must not leave the loop waiting for ever.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

PasswordStore *PasswordStore::instance()
{
    static KeyringPasswordStore keyring;
    return g_store ? g_store : &keyring;
}

void PasswordStore::setInstance(PasswordStore *store)
{
    g_store = store;
}

bool KeyringPasswordStore::isAvailable()
{
    QKeychain::ReadPasswordJob job(serviceName);
    job.setKey(QStringLiteral("kelm-keyring-probe"));
    runJob(job);
    return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

bool KeyringPasswordStore::write(const QString &user, const QString &password, QString *error)
{
    QKeychain::WritePasswordJob job(serviceName);
    job.setKey(user);
    job.setTextData(password);
    runJob(job);
    if (job.error() == QKeychain::NoError)
        return true;
    if (error)
        *error = job.errorString();
    qWarning() << "KeyringPasswordStore::write: the keyring refused the password:" << job.errorString();
    return false;
}

QString KeyringPasswordStore::read(const QString &user)
{
    if (user.isEmpty())
        return QString();
    QKeychain::ReadPasswordJob job(serviceName);
    job.setKey(user);
    runJob(job);
    if (job.error() != QKeychain::NoError) {
        if (job.error() != QKeychain::EntryNotFound)
            qWarning() << "KeyringPasswordStore::read: no password from the keyring:" << job.errorString();
        return QString();
    }
    return job.textData();
}

void KeyringPasswordStore::remove(const QString &user)
{
    if (user.isEmpty())
        return;
    QKeychain::DeletePasswordJob job(serviceName);
    job.setKey(user);
    runJob(job);
}
