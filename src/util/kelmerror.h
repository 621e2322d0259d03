#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace Exceptions {

//! The exception the media code throws; what() is the message in UTF-8.
class KelmError : public std::exception
{
public:
    explicit KelmError(const QString &message);
    ~KelmError() override;

    const char *what() const noexcept override;
    QString message() const { return m_message; }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace Exceptions
