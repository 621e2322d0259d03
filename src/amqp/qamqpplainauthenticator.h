#pragma once

#include "qamqpauthenticator.h"

//! The "AMQPLAIN" login: a table of LOGIN and PASSWORD as the response.
class QAmqpPlainAuthenticator : public QAmqpAuthenticator
{
public:
    explicit QAmqpPlainAuthenticator(const QString &login = QString(), const QString &password = QString());

    QString login() const { return m_login; }
    void setLogin(const QString &login) { m_login = login; }
    QString password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }

    QString type() const override;
    void write(QDataStream &out) override;

private:
    QString m_login;
    QString m_password;
};
