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
    void bodiesByContentType_data();
    void bodiesByContentType();
    void paths_data();
    void paths();
    void errorText();
};

void TestHttpLogMask::headerNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("secret");
    for (const char *name : { "Authorization", "authorization", "Proxy-Authorization", "Cookie", "Set-Cookie",
                              "X-Auth-Token", "X-Api-Key", "X-Session-Id", "client_secret", "Password", "auth_key",
                              "access_key", "passphrase", "smb_pass", "cifs_pass", "isis_pass", "massstore_pass",
                              "pass", "credentials", "aws_secret_key_id", "apikey", "smbPass", "userPass",
                              "cifsPass2", "SMBPass" })
        QTest::newRow(name) << QByteArray(name) << true;
    for (const char *name : { "Accept", "Content-Type", "Content-Length", "Host", "X-Family", "WWW-Authenticate",
                              "author", "Keep-Alive", "passthrough", "bypass", "compass", "smb_user", "key",
                              "PassThrough", "usePassThrough", "Compass" })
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
    QTest::newRow("token fragment") << "http://h/cb#access_token=abc&state=1" << "http://h/cb#access_token=******&state=1";
    QTest::newRow("plain fragment") << "http://h/a#part" << "http://h/a#part";
    // The URL decodes what needs no encoding, so the name is seen as it reads.
    QTest::newRow("encoded name") << "http://h/a?pass%77ord=abc" << "http://h/a?password=******";
    // A URL inside a query value keeps its user but not its password.
    QTest::newRow("user info in a query value") << "http://h/cb?next=amqp%3A%2F%2Fkelm%3Ahunter2%40mq%2F&n=1"
                                                << "http://h/cb?next=amqp%3A%2F%2Fkelm%3A******%40mq%2F&n=1";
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
    QTest::newRow("array under secret") << QByteArray(R"({"token":["a","b"],"n":1})")
                                        << QByteArray(R"({"token":"******","n":1})");
    QTest::newRow("object under secret") << QByteArray(R"({"token":{"a":"x","b":"y"},"n":1})")
                                         << QByteArray(R"({"token":"******","n":1})");
    QTest::newRow("credentials object") << QByteArray(R"({"credentials":{"smb_user":"u","smb_pass":"p"},"name":"s"})")
                                        << QByteArray(R"({"credentials":"******","name":"s"})");
    QTest::newRow("storage passwords") << QByteArray(R"({"cifs_pass":"a","isis_pass":"b","massstore_pass":"c"})")
                                       << QByteArray(R"({"cifs_pass":"******","isis_pass":"******","massstore_pass":"******"})");
    QTest::newRow("keys") << QByteArray(R"({"auth_key":"a","access_key":"b","passphrase":"c","account_id":"d"})")
                          << QByteArray(R"({"auth_key":"******","access_key":"******","passphrase":"******","account_id":"d"})");
    QTest::newRow("escaped name") << QByteArray(R"({"password":"x"})") << QByteArray(R"({"password":"******"})");
    QTest::newRow("cut inside secret") << QByteArray(R"({"n":1,"password":"hun)")
                                       << QByteArray(R"({"n":1,"password":"******")");
    QTest::newRow("xml element") << QByteArray("<login><user>ann</user><password>pw</password></login>")
                                 << QByteArray("<login><user>ann</user><password>******</password></login>");
    QTest::newRow("xml nested secret") << QByteArray("<a><credentials><u>x</u><p>y</p></credentials><b>1</b></a>")
                                       << QByteArray("<a><credentials>******</credentials><b>1</b></a>");
    QTest::newRow("xml attribute") << QByteArray("<mount share=\"s\" smb_pass=\"pw\"/>")
                                   << QByteArray("<mount share=\"s\" smb_pass=\"******\"/>");
    QTest::newRow("xml declared") << QByteArray("<?xml version=\"1.0\"?><r><secret>s</secret></r>")
                                  << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><secret>******</secret></r>");
    QTest::newRow("xml broken") << QByteArray("<a><token>t</token><b>x</c><secret>s</secret></a>")
                                << QByteArray("<a><token>******</token><b>x [unreadable rest left out]");

    // Settings carried as name and value: the name says what the value is.
    QTest::newRow("json name and value")
        << QByteArray(R"([{"name":"password","value":"pw"},{"name":"user","value":"ann"}])")
        << QByteArray(R"([{"name":"password","value":"******"},{"name":"user","value":"ann"}])");
    QTest::newRow("json value before its key")
        << QByteArray(R"({"settings":[{"value":{"a":"pw"},"key":"smb_pass"},{"value":3,"key":"port"}]})")
        << QByteArray(R"({"settings":[{"value":"******","key":"smb_pass"},{"value":3,"key":"port"}]})");
    QTest::newRow("json property flagged as a password")
        << QByteArray(R"([{"name":"share_login","value":"pw","password":true},{"name":"a","value":"b","password":false}])")
        << QByteArray(R"([{"name":"share_login","value":"******","password":"******"},{"name":"a","value":"b","password":"******"}])");
    QTest::newRow("json name and value cut short")
        << QByteArray(R"([{"name":"password","value":"hun)") << QByteArray(R"([{"name":"password","value":"******")");
    QTest::newRow("json url user info")
        << QByteArray(R"({"broker":"amqp://kelm:hunter2@10.0.0.1:5672/","repo":"https://ghp_x1@git.example/r","web":"http://h/a@b"})")
        << QByteArray(R"({"broker":"amqp://kelm:******@10.0.0.1:5672/","repo":"https://******@git.example/r","web":"http://h/a@b"})");
    QTest::newRow("json url user info with escaped slashes")
        << QByteArray(R"({"url":"https:\/\/ann:pw@h\/a"})") << QByteArray(R"({"url":"https:\/\/ann:******@h\/a"})");
    QTest::newRow("json inside a json string")
        << QByteArray(R"({"payload":"{\"user\":\"ann\",\"password\":\"pw\"}","n":1})")
        << QByteArray(R"({"payload":"{\"user\":\"ann\",\"password\":\"******\"}","n":1})");
    QTest::newRow("json after a byte-order mark")
        << QByteArray("\xEF\xBB\xBF{\"password\":\"pw\",\"q\":\"a=b\"}")
        << QByteArray("\xEF\xBB\xBF{\"password\":\"******\",\"q\":\"a=b\"}");
    QTest::newRow("json camel-case names")
        << QByteArray(R"({"smbPass":"a","userPass":"b","bypass":"c","usePassThrough":true})")
        << QByteArray(R"({"smbPass":"******","userPass":"******","bypass":"c","usePassThrough":true})");
    QTest::newRow("xml param name and value")
        << QByteArray(R"(<params><param name="password" value="pw"/><param name="user" value="ann"/></params>)")
        << QByteArray(R"(<params><param name="password" value="******"/><param name="user" value="ann"/></params>)");
    QTest::newRow("xml param with content")
        << QByteArray(R"(<p><param name="smbPass">pw</param><param name="share">s</param></p>)")
        << QByteArray(R"(<p><param name="smbPass">******</param><param name="share">s</param></p>)");
    QTest::newRow("xml property flagged as a password")
        << QByteArray(R"(<property name="login" password="true" value="pw"/>)")
        << QByteArray(R"(<property name="login" password="******" value="******"/>)");
    QTest::newRow("form url user info")
        << QByteArray("user=ann&dsn=mysql%3A%2F%2Fkelm%3Ahunter2%40db%2Fx")
        << QByteArray("user=ann&dsn=mysql%3A%2F%2Fkelm%3A******%40db%2Fx");
    QTest::newRow("multipart without its content type")
        << QByteArray("--b1\r\nContent-Disposition: form-data; name=\"user\"\r\n\r\nann\r\n"
                      "--b1\r\nContent-Disposition: form-data; name=\"userPass\"\r\n\r\nhunter2\r\n--b1--\r\n")
        << QByteArray("--b1\r\nContent-Disposition: form-data; name=\"user\"\r\n\r\nann\r\n"
                      "--b1\r\nContent-Disposition: form-data; name=\"userPass\"\r\n\r\n******\r\n--b1--\r\n");
}

void TestHttpLogMask::bodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, masked);
    QCOMPARE(HttpLog::body(body), masked);
}

void TestHttpLogMask::bodiesByContentType_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("masked");
    // The content type decides, so that a JSON text value holding "a=b" is not a form.
    QTest::newRow("json") << QByteArray(R"( {"q":"x=1&token=2","token":"t"})") << QByteArray("application/json; charset=utf-8")
                          << QByteArray(R"( {"q":"x=1&token=2","token":"******"})");
    QTest::newRow("form") << QByteArray("{token}=1&token=2") << QByteArray("application/x-www-form-urlencoded")
                          << QByteArray("{token}=******&token=******");
    QTest::newRow("xml") << QByteArray("<r><secret>s</secret></r>") << QByteArray("text/xml")
                         << QByteArray("<r><secret>******</secret></r>");
    QTest::newRow("plain text") << QByteArray("password=x") << QByteArray("text/plain")
                                << QByteArray("password=******");
    // Some clients send JSON with a form's content type.
    QTest::newRow("json sent as a form")
        << QByteArray(R"({"password":"pw","q":"a=1&b=2"})") << QByteArray("application/x-www-form-urlencoded")
        << QByteArray(R"({"password":"******","q":"a=1&b=2"})");
    QTest::newRow("json after a byte-order mark sent as a form")
        << QByteArray("\xEF\xBB\xBF[{\"token\":\"t\"}]") << QByteArray("application/x-www-form-urlencoded")
        << QByteArray("\xEF\xBB\xBF[{\"token\":\"******\"}]");
    const QByteArray multipart = "preamble\r\n--XyZ\r\nContent-Disposition: form-data; name=\"user\"\r\n\r\nann\r\n"
                                 "--XyZ\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\nhunter2\r\n"
                                 "--XyZ\r\nContent-Disposition: form-data; name=\"meta\"\r\n"
                                 "Content-Type: application/json\r\n\r\n{\"token\":\"t\",\"n\":1}\r\n"
                                 "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.xml\"\r\n"
                                 "Content-Type: text/xml\r\n\r\n<r><secret>s</secret></r>\r\n--XyZ--\r\n";
    QTest::newRow("multipart")
        << multipart << QByteArray("multipart/form-data; boundary=XyZ")
        << QByteArray(multipart)
               .replace("hunter2", "******")
               .replace("\"token\":\"t\"", "\"token\":\"******\"")
               .replace("<secret>s</secret>", "<secret>******</secret>");
    QTest::newRow("multipart quoted boundary")
        << QByteArray("--a b\r\nContent-Disposition: form-data; name=\"api_key\"\r\n\r\nk\r\n--a b--")
        << QByteArray("multipart/form-data; boundary=\"a b\"")
        << QByteArray("--a b\r\nContent-Disposition: form-data; name=\"api_key\"\r\n\r\n******\r\n--a b--");
}

void TestHttpLogMask::bodiesByContentType()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, masked);
    QCOMPARE(HttpLog::body(body, contentType), masked);
}

void TestHttpLogMask::paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("masked");
    QTest::newRow("plain") << "/api/clips/7" << "/api/clips/7";
    QTest::newRow("query") << "/api/login?user=ann&password=pw" << "/api/login?user=ann&password=******";
    QTest::newRow("fragment") << "/cb#id_token=x" << "/cb#id_token=******";
}

void TestHttpLogMask::paths()
{
    QFETCH(QString, path);
    QFETCH(QString, masked);
    QCOMPARE(HttpLog::path(path), masked);
}

void TestHttpLogMask::errorText()
{
    const QUrl url(QStringLiteral("http://h/a?token=abc"));
    QCOMPARE(HttpLog::text(QStringLiteral("Error transferring http://h/a?token=abc - server replied: Gone"), url),
             QStringLiteral("Error transferring http://h/a?token=****** - server replied: Gone"));
}

QTEST_GUILESS_MAIN(TestHttpLogMask)
#include "tst_httplogmask.moc"
