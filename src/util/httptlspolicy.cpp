#include "util/httptlspolicy.h"

#include <QDebug>
#include <QFile>

HttpTlsPolicy HttpTlsPolicy::fromSettings()
{
    HttpTlsPolicy policy;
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
