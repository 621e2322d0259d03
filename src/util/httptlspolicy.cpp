#include "util/httptlspolicy.h"

#include "util/settings.h"

#include <QDebug>
#include <QFile>

namespace {
const Settings::Key verifyPeerKey("http/tls-verify-peer");
const Settings::Key caFileKey("http/tls-ca-file");
} // namespace

HttpTlsPolicy HttpTlsPolicy::fromSettings()
{
    // The machine's trust, not a user's: read from the local store whichever
    // store is current (after sign-in that is the user's database store).
    const Settings *settings = Settings::instance();
    HttpTlsPolicy policy;
    policy.verifyPeer = settings->value(verifyPeerKey, true, Settings::LocalStore).toBool();
    policy.extraCaCertificates = readCaFile(settings->value(caFileKey, QVariant(), Settings::LocalStore).toString());
    return policy;
}

QList<QSslCertificate> HttpTlsPolicy::readCaFile(const QString &path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "HttpTlsPolicy::readCaFile - cannot open" << path << file.errorString();
        return {};
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        qWarning() << "HttpTlsPolicy::readCaFile - no PEM certificate in" << path;
    return certificates;
}
