#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>

class QResource;

//! What the program needs to know about the machine it runs on.
class SystemInfo
{
public:
    static QSharedPointer<SystemInfo> instance();

    //! The operating system's release name ("Debian GNU/Linux 12 (bookworm)").
    QString osName() const;
    //! "<release name>; <architecture>", as the login's user agent carries it.
    QString platform() const;
    quint64 totalMemory() const;
    quint64 totalSwap() const;
    //! The logical processor count, as 8 bits.
    quint8 cpuCount() const;
    //! Processor packages (sockets); 0 when the system does not say.
    int cpuPackages() const;
    //! Logical processors; 0 when the system does not say.
    int logicalCpuCount() const;
    QString hostName() const;

    //! One line per address of every interface that is up and not loopback.
    QString networkText() const;
    //! Warnings for broadcast addresses that are not "<network>.255"; empty when all is well.
    QString checkBroadcastAddresses() const;
    //! The same check over (address, broadcast) text pairs.
    static QString checkBroadcastAddresses(const QList<QPair<QString, QString>> &entries);

    //! True when the address is one of this machine's IPv4 addresses (not 127.0.0.1).
    //! Reads the interfaces at each call: to test many addresses, take
    //! ownAddresses() once and ask isAmong().
    bool ownsAddress(const QHostAddress &address) const;
    //! The addresses ownsAddress() takes as this machine's, read from the interfaces now.
    QList<QHostAddress> ownAddresses() const;
    //! ownsAddress() against addresses read before.
    static bool isAmong(const QHostAddress &address, const QList<QHostAddress> &own);
    //! This machine's IPv4 addresses with a broadcast address, "docker0" left out.
    QList<QHostAddress> localAddresses() const;
    //! An address given as text is returned as it is; a name is looked up (blocking).
    QHostAddress lookupHost(const QString &host, QString *error) const;
};

namespace Util {

//! The bytes of an embedded resource, uncompressed when stored compressed.
QByteArray resourceData(const QResource &resource);
//! A string value of the Windows registry; a null text where there is none.
QString registryString(void *rootKey, const QString &subKey, const QString &valueName);

} // namespace Util
