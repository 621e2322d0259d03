#include "util/httplogmask.h"

#include <QtTest>

class TestHttpLogMask : public QObject
{
    Q_OBJECT

private slots:
    void headerNames_data();
    void headerNames();
    void urls_data();
    void urls();
    void bodies_data();
    void bodies();
    void errorText();
};

void TestHttpLogMask::headerNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("secret");
    for (const char *name : { "Authorization", "authorization", "Proxy-Authorization", "Cookie", "Set-Cookie",
                              "X-Auth-Token", "X-Api-Key", "X-Session-Id", "client_secret", "Password" })
        QTest::newRow(name) << QByteArray(name) << true;
    for (const char *name : { "Accept", "Content-Type", "Content-Length", "Host", "X-Family", "WWW-Authenticate",
                              "author", "Keep-Alive" })
        QTest::newRow(name) << QByteArray(name) << false;
}

void TestHttpLogMask::headerNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, secret);
    QCOMPARE(HttpLog::isSecretName(name), secret);
    QCOMPARE(HttpLog::headerValue(name, "value") == "value", !secret);
}

void TestHttpLogMask::urls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("masked");
    QTest::newRow("plain") << "http://h:80/a?x=1" << "http://h:80/a?x=1";
    QTest::newRow("user info") << "https://ann:pw@h/a" << "https://h/a";
    QTest::newRow("token query") << "http://h/a?access_token=abc&page=2"
                                 << "http://h/a?access_token=******&page=2";
    QTest::newRow("api key query") << "http://h/a?apikey=abc" << "http://h/a?apikey=******";
}

void TestHttpLogMask::urls()
{
    QFETCH(QString, url);
    QFETCH(QString, masked);
    QCOMPARE(HttpLog::url(QUrl(url)), masked);
}

void TestHttpLogMask::bodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("masked");
    QTest::newRow("json string") << QByteArray(R"({"user":"ann","password":"p\"w"})")
                                 << QByteArray(R"({"user":"ann","password":"******"})");
    QTest::newRow("json spaced") << QByteArray(R"({ "refresh_token" : "abc", "n": 1 })")
                                 << QByteArray(R"({ "refresh_token" : "******", "n": 1 })");
    QTest::newRow("json number") << QByteArray(R"({"pin_password":1234})")
                                 << QByteArray(R"({"pin_password":"******"})");
    QTest::newRow("nested") << QByteArray(R"([{"secret":"s"},{"name":"x"}])")
                            << QByteArray(R"([{"secret":"******"},{"name":"x"}])");
    QTest::newRow("form") << QByteArray("user=ann&password=pw&x=1") << QByteArray("user=ann&password=******&x=1");
    QTest::newRow("form first") << QByteArray("token=abc") << QByteArray("token=******");
    QTest::newRow("harmless") << QByteArray(R"({"clip":"a=b","tokens_used":false})")
                              << QByteArray(R"({"clip":"a=b","tokens_used":"******"})");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestHttpLogMask::bodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, masked);
    QCOMPARE(HttpLog::body(body), masked);
}

void TestHttpLogMask::errorText()
{
    const QUrl url(QStringLiteral("http://h/a?token=abc"));
    QCOMPARE(HttpLog::text(QStringLiteral("Error transferring http://h/a?token=abc - server replied: Gone"), url),
             QStringLiteral("Error transferring http://h/a?token=****** - server replied: Gone"));
}

QTEST_GUILESS_MAIN(TestHttpLogMask)
#include "tst_httplogmask.moc"
