// File-server descriptions: addresses, equality and the JSON form.

#include "data/serverinfo.h"

#include <QTest>

using Util::NetworkInterface;
using Util::ServerInfo;

namespace {
// One IPv4 and one IPv6 address, so that lists, comparison and JSON text are checked with both
// families.
const QHostAddress kA(QStringLiteral("10.0.0.1"));
const QHostAddress kB(QStringLiteral("fe80::1"));
} // namespace

class TestServerInfo : public QObject
{
    Q_OBJECT

private slots:
    void addresses()
    {
        ServerInfo info;
        QVERIFY(info.firstAddress().isNull());
        // The null address comes first on purpose: firstAddress() has to skip it and give kA,
        // while addresses() still returns it in its place.
        info.interfaces = {{8, QHostAddress()}, {24, kA}, {64, kB}};
        QCOMPARE(info.firstAddress(), kA);
        QCOMPARE(info.addresses(), (QList<QHostAddress>{QHostAddress(), kA, kB}));
    }

    void equality()
    {
        ServerInfo a;
        a.serverName = QStringLiteral("fs");
        a.interfaces = {{24, kA}, {64, kB}};
        ServerInfo b = a;
        QVERIFY(a == b);
        // The same interfaces in another order make the servers unequal, so the order of the list
        // is part of the value.
        std::swap(b.interfaces[0], b.interfaces[1]);
        QVERIFY(a != b);
        b = a;
        b.interfaces[0].mask = 16;
        QVERIFY(a != b);
        b = a;
        b.netbiosName = QStringLiteral("FS");
        QVERIFY(a != b);
    }

    void json()
    {
        ServerInfo info;
        info.masterServerName = QStringLiteral("m");
        // The null address in the middle is dropped on writing: three interfaces go in, two come
        // out, and kB moves from index 2 to index 1.
        info.interfaces = {{24, kA}, {0, QHostAddress()}, {64, kB}};
        const QVariantMap json = info.toJSON().toMap();
        QCOMPARE(json.value("serverName").toString(), QString());
        QCOMPARE(json.value("interfaces").toList().size(), 2);
        QCOMPARE(json.value("interfaces").toList().at(1).toMap(),
                 (QVariantMap{{"address", "fe80::1"}, {"mask", 64}}));

        ServerInfo back;
        // One interface held plus the two in the JSON makes the three expected below.
        back.interfaces = {{1, kA}};
        QVERIFY(back.fromJSON(json));
        // Interfaces read are added to those held.
        QCOMPARE(back.interfaces.size(), 3);
        QCOMPARE(back.masterServerName, QStringLiteral("m"));

        ServerInfo lone;
        lone.interfaces = {{24, QHostAddress()}};
        QCOMPARE(lone.toJSON().toMap().value("interfaces").toList(), QVariantList());
        ServerInfo empty;
        empty.fromJSON(lone.toJSON());
        QVERIFY(empty.interfaces.isEmpty());
        // A body that is not a map is still reported as read, so the result does not tell the
        // caller that nothing was found.
        QVERIFY(empty.fromJSON(QStringLiteral("not a map")));
    }
};

QTEST_GUILESS_MAIN(TestServerInfo)
#include "tst_serverinfo.moc"
