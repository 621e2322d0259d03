/*
 * Checks that an error caught as a std::exception gives its message from what() as UTF-8, byte for
 * byte, including umlauts and typographic quotation marks.
 */
#include "util/kelmerror.h"

#include <QtTest>

class TestKelmError : public QObject
{
    Q_OBJECT

private slots:
    void whatIsTheMessageInUtf8();
};

void TestKelmError::whatIsTheMessageInUtf8()
{
    const QString message = QStringLiteral("Kein Bild in „Spur 2“");
    try {
        throw Exceptions::KelmError(message);
    } catch (const std::exception &error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
        QCOMPARE(QByteArray(error.what()), message.toUtf8());
    }
}

QTEST_GUILESS_MAIN(TestKelmError)
#include "tst_kelmerror.moc"
