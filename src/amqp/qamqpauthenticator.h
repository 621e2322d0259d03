#pragma once

#include <QDataStream>
#include <QString>

//! Supplies the security mechanism and response of connection.start-ok.
class QAmqpAuthenticator
{
public:
    virtual ~QAmqpAuthenticator();
    //! The mechanism name the broker must offer.
    virtual QString type() const = 0;
    //! Writes the mechanism (short string) and the response (long string).
    virtual void write(QDataStream &out) = 0;
};
