#include "util/secretmask.h"

#include <QtTest>

// The mask over decoded values (records, settings, debug forms); the same
// shapes in text form are in the HTTP mask's tables.
class TestSecretMask : public QObject
{
    Q_OBJECT

private slots:
    void variants_data();
    void variants();
    void urlUserInfo_data();
    void urlUserInfo();
    void excerpts_data();
    void excerpts();
    void knownSecret_data();
    void knownSecret();
    void deepJsonCostsItsSize_data();
    void deepJsonCostsItsSize();
    void wideXmlElementCostsItsSize();
};

void TestSecretMask::variants_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("masked");
    const QString mask = QString::fromLatin1(Util::secretMask);

    QTest::newRow("secret name") << QVariant(QVariantMap{{"password", "pw"}, {"user", "ann"}})
                                 << QVariant(QVariantMap{{"password", mask}, {"user", "ann"}});
    QTest::newRow("camel-case name") << QVariant(QVariantMap{{"smbPass", "pw"}, {"bypass", "b"}})
                                     << QVariant(QVariantMap{{"smbPass", mask}, {"bypass", "b"}});
    QTest::newRow("name and value")
        << QVariant(QVariantList{QVariantMap{{"name", "password"}, {"value", "pw"}},
                                 QVariantMap{{"name", "user"}, {"value", "ann"}}})
        << QVariant(QVariantList{QVariantMap{{"name", "password"}, {"value", mask}},
                                 QVariantMap{{"name", "user"}, {"value", "ann"}}});
    QTest::newRow("key and default value")
        << QVariant(QVariantMap{{"key", "api_key"}, {"default_value", "k"}, {"label", "API"}})
        << QVariant(QVariantMap{{"key", "api_key"}, {"default_value", mask}, {"label", "API"}});
    QTest::newRow("flagged property")
        << QVariant(QVariantMap{{"name", "login"}, {"value", "pw"}, {"isPassword", true}})
        << QVariant(QVariantMap{{"name", "login"}, {"value", mask}, {"isPassword", mask}});
    QTest::newRow("url user info in a text")
        << QVariant(QVariantMap{{"broker", "amqp://kelm:hunter2@mq:5672/"}})
        << QVariant(QVariantMap{{"broker", "amqp://kelm:" + mask + "@mq:5672/"}});
    QTest::newRow("json in a text")
        << QVariant(QVariantMap{{"payload", R"({"token":"t","n":1})"}})
        << QVariant(QVariantMap{{"payload", R"({"token":")" + mask + R"(","n":1})"}});
    QTest::newRow("plain text") << QVariant(QStringLiteral("see ann@example.com")) << QVariant("see ann@example.com");
}

void TestSecretMask::variants()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, masked);
    QCOMPARE(Util::maskSecrets(value), masked);
}

void TestSecretMask::urlUserInfo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    QTest::newRow("password") << "amqp://u:p@h/ and https://a:b@c/d" << "amqp://u:******@h/ and https://a:******@c/d";
    QTest::newRow("token as user") << "https://ghp_abc@github.com/x" << "https://******@github.com/x";
    QTest::newRow("no user info") << "http://h/a@b mailto:ann@h" << "http://h/a@b mailto:ann@h";
    QTest::newRow("escaped slashes") << R"(http:\/\/u:p@h\/x)" << R"(http:\/\/u:******@h\/x)";
}

void TestSecretMask::urlUserInfo()
{
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(Util::maskUrlUserInfo(text), masked);
}

void TestSecretMask::excerpts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("excerpt");
    const QString long100k = QString(100000, QLatin1Char('x'));
    QTest::newRow("short, as it is") << "Harbour at dawn" << "//note" << "Harbour at dawn";
    QTest::newRow("long, its start and length")
        << long100k << "//note" << QString(60, QLatin1Char('x')) + "... (100000 characters)";
    QTest::newRow("secret path") << "hunter2" << "/camera/smb_pass" << "******";
    QTest::newRow("secret in a predicate") << "hunter2" << "//field[@name=\"password\"]/@value" << "******";
    QTest::newRow("URL password, cut after it")
        << "amqp://ann:hunter2@broker/" + long100k << "//url"
        << "amqp://ann:******@broker/" + QString(35, QLatin1Char('x')) + "... (100026 characters)";
    QTest::newRow("JSON secret cut across") << R"({"token":")" + long100k + R"("})" << ""
                                            << R"({"token":"******"... (100012 characters))";
}

void TestSecretMask::excerpts()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, excerpt);
    QCOMPARE(Util::maskedExcerpt(text, name), excerpt);
}

void TestSecretMask::knownSecret_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("masked");
    QTest::newRow("echoed twice") << "writePassword(ann, s3cret): s3cret refused" << "s3cret"
                                  << "writePassword(ann, ******): ****** refused";
    QTest::newRow("not in the text") << "No keychain service available" << "s3cret"
                                     << "No keychain service available";
    QTest::newRow("no secret held, URL still masked") << "at amqp://ann:hunter2@broker/" << ""
                                                      << "at amqp://ann:******@broker/";
}

void TestSecretMask::knownSecret()
{
    QFETCH(QString, text);
    QFETCH(QString, secret);
    QFETCH(QString, masked);
    QCOMPARE(Util::maskKnownSecret(text, secret), masked);
}

// A text nested deeper than any parser takes still reaches the log masked (a
// parse error shows its excerpt): the mask reads it in time that follows its
// size, its flagged values found however deep they lie.
void TestSecretMask::deepJsonCostsItsSize_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("plain") << QByteArray(R"({"name":"password","value":"hunter2","a":)");
    // A bare value holding a quote, which a string read from elsewhere would
    // take for the start of a string.
    QTest::newRow("a quote in a bare value")
        << QByteArray(R"({"name":"password","value":"hunter2","n":1"2,"a":)");
}

void TestSecretMask::deepJsonCostsItsSize()
{
    QFETCH(QByteArray, start);
    constexpr int levels = 60000;
    QByteArray text = start;
    for (int i = 0; i < levels; ++i)
        text += R"({"a":)";
    text += R"({"name":"password","value":"deep-one"})";
    text += QByteArray(levels + 1, '}');
    QElapsedTimer timer;
    timer.start();
    const QByteArray masked = Util::maskJsonText(text);
    const qint64 took = timer.elapsed();
    QVERIFY(!masked.contains("hunter2"));
    // Past a stray quote the reading of strings is a guess: the time is what counts.
    if (!start.contains("1\"2")) {
        QVERIFY(!masked.contains("deep-one"));
        QCOMPARE(masked.count("******"), 2);
    }
    // Reading every nested value anew at each level took about 12 s here.
    QVERIFY2(took < 5000, qPrintable(QString::number(took)));
}

// A server's reply whose one element carries tens of thousands of attributes
// reaches the log at once, its secrets not shown: the stream reader checks
// each attribute against all before it.
void TestSecretMask::wideXmlElementCostsItsSize()
{
    QByteArray text = "<reply><login password='hunter2'";
    for (int i = 0; i < 60000; ++i)
        text += " a" + QByteArray::number(i) + "='v'";
    text += "/></reply>";
    QElapsedTimer timer;
    timer.start();
    const QByteArray masked = Util::maskBodyText(text, "application/xml");
    const qint64 took = timer.elapsed();
    QVERIFY(!masked.contains("hunter2"));
    QVERIFY2(masked.contains("more than 1024 attributes"), masked.left(200).constData());
    // 60,000 attributes took the stream reader about 10 s here.
    QVERIFY2(took < 2000, qPrintable(QString::number(took)));
}

QTEST_GUILESS_MAIN(TestSecretMask)
#include "tst_secretmask.moc"
