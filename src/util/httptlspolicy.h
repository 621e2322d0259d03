#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

//! How HTTPS connections check the server's certificate. Certificate errors are never
//! ignored unless configured: the policy can add certificate authorities to trust
//! beside the system's, or turn verification off (which is logged as a warning).
struct HttpTlsPolicy
{
    bool verifyPeer = true;
    QList<QSslCertificate> extraCaCertificates;

    //! The policy the settings ask for: "http/tls-verify-peer" (default true) and
    //! "http/tls-ca-file", a PEM file of further authorities to trust.
    static HttpTlsPolicy fromSettings();

    //! Reads the certificates of a PEM file; warns and gives none when it cannot.
    static QList<QSslCertificate> readCaFile(const QString &path);
};
