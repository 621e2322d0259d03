#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QProcess;

namespace TestSupport {

//! The throwaway RabbitMQ node that the test command starts (see
//! rabbitmq-fixture.sh). Tests read its address from the fixture's state
//! folder, disturb it through rabbitmqctl and talk to it with Debian's pika as
//! an independent client.
class RabbitMqNode
{
public:
    //! Reads the fixture's state; false (with the reason) when no node runs.
    static bool load(const QString &stateDir, QString *why = nullptr);

    static QString host();
    static quint16 port();
    static QString user();
    static QString password();
    //! The clients' account: it may declare, write to and read only the system
    //! exchange and broker-named queues (user() is the services' account).
    static QString clientUser();
    static QString clientPassword();
    static QString virtualHost();
    //! The fixture's script, which starts a node of a test's own as well.
    static QString fixtureScript();
    //! "amqp://user:password@host:port/".
    static QString url();

    //! rabbitmqctl against the node; true on exit code 0.
    static bool ctl(const QStringList &arguments, QByteArray *out = nullptr);
    //! Closes every client connection with a connection-forced close (320).
    static bool closeAllConnections();
    static bool stopApp();
    static bool startApp();
    //! Stops the whole node and starts it again on its ports and data.
    static bool restart();

    //! Runs a Python program under /usr/bin/python3 with pika; the node's address
    //! is in the environment (KELM_AMQP_HOST, _PORT, _USER, _PASSWORD). Arguments
    //! follow the script; stdout is returned. A failure fails with its stderr.
    static bool python(const QString &script, const QStringList &arguments, QByteArray *out = nullptr,
                       int timeoutMs = 60000);
    //! A pika program that binds a private queue to a fanout exchange (declaring
    //! it durable), prints "ready", takes COUNT messages (argv: exchange, count,
    //! optional seconds of silence after which it stops early, 30 by default)
    //! and prints them as one JSON list of {body, body_hex, size, content_type,
    //! content_encoding, expiration, headers}; bytes in headers become "hex:...".
    static QString consumerScript();
    //! A pika program that publishes (argv: exchange, routing key, JSON list of
    //! {body, headers?, content_type?, user_id?}) and exits. Its user-id is its
    //! login (the services' account) unless a message gives one (null: none).
    static QString publisherScript();
    //! The lines of Python that make `params`, the pika connection parameters.
    static QString pikaPrelude();
};

//! A Python program running beside the test, read without blocking the event
//! loop, so the client under test keeps working while the peer runs.
class PythonPeer
{
public:
    PythonPeer(const QString &script, const QStringList &arguments);
    ~PythonPeer();
    PythonPeer(const PythonPeer &) = delete;
    PythonPeer &operator=(const PythonPeer &) = delete;

    //! Runs the event loop until the program printed the line (or timed out).
    bool waitForLine(const QByteArray &line, int timeoutMs = 30000);
    //! Runs the event loop until the program ended; true when it exited with 0.
    bool waitForFinished(int timeoutMs = 60000);
    //! Everything printed after the last line waited for.
    QByteArray output() const { return m_output; }
    QByteArray errors() const { return m_errors; }

private:
    QProcess *m_process;
    QByteArray m_output;
    QByteArray m_errors;
};

} // namespace TestSupport
