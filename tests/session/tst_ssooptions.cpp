// The single sign-on option files: read whole as they are, up to their size
// limit, and refused beyond it or when they cannot be read.

#include "session/ssooptions.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::MessageLog;

// Writes a user name file into a temporary share, points the "sso-options" setting at it and
// checks what ssoUser() returns and logs. Each data row starts from a removed file, so rows do not
// depend on each other. The setting must be in place before the first lookup and is removed at the
// end.
class TestSsoOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_share.isValid());
        // QFile does not create folders, so the server's folder has to exist before a row writes
        // into it.
        QVERIFY(QDir().mkpath(m_share.filePath(QStringLiteral("127.0.0.9"))));
        Settings::instance()->setValue(Settings::Key("sso-options"), m_share.path() + QStringLiteral("/%1/%2"),
                                       Settings::LocalStore);
    }

    void cleanupTestCase() { Settings::instance()->remove(Settings::Key("sso-options")); }

    void optionFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("warning");
        QTest::newRow("a user name") << QByteArray("demo") << true << "demo" << QString();
        QTest::newRow("a line end stays") << QByteArray("demo\n") << true << "demo\n" << QString();
        // The two bytes c3 b6 decode to one character, so five bytes become a name of four.
        QTest::newRow("utf-8") << QByteArray("J\xc3\xb6rg") << true << QString::fromUtf8("J\xc3\xb6rg") << QString();
        QTest::newRow("at the limit") << QByteArray(10240, 'x') << true << QString(10240, QLatin1Char('x'))
                                      << QString();
        // With 10241 bytes the result is empty, not the first 10240 characters.
        QTest::newRow("one byte over") << QByteArray(10241, 'x') << true << QString()
                                       << "secrets file seems to be larger than expected";
        QTest::newRow("missing") << QByteArray() << false << QString() << "secrets file does not exist";
    }

    void optionFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, written);
        QFETCH(QString, expected);
        QFETCH(QString, warning);
        const QHostAddress server(QStringLiteral("127.0.0.9"));
        const QString path = m_share.filePath(QStringLiteral("127.0.0.9/user"));
        // Without this the "missing" row would find the file left by the row before it.
        QFile::remove(path);
        // The inner scope closes the file, which flushes its content before ssoUser() reads it.
        if (written) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), qint64(content.size()));
        }
        QCOMPARE(ssoOptionPath(server, QStringLiteral("user")), path);
        // Must exist before the lookup to catch its warning.
        MessageLog log;
        QCOMPARE(ssoUser(server), expected);
        if (!warning.isEmpty())
            QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(warning));
    }

private:
    QTemporaryDir m_share;
};

QTEST_GUILESS_MAIN(TestSsoOptions)
#include "tst_ssooptions.moc"
