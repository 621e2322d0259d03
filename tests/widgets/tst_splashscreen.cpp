// The splash screen: progress ticks by pixel probes at chosen points of the
// expected duration, the release stamp, the version and message lines, finishing.

#include "widgets/splashscreen.h"

#include <QDir>
#include <QPainter>
#include <QTest>

namespace {

QImage render(SplashScreen *splash)
{
    QImage image(500, 385, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // drawContents is protected; a grab paints it on top of the picture.
    painter.drawPixmap(0, 0, splash->grab());
    return image;
}

int elapsedTicks(const QImage &image, const QColor &elapsed)
{
    int count = 0;
    for (int i = 0; i < 100; ++i) {
        if (image.pixel(20 + 2 * i, 337) == elapsed.rgb())
            ++count;
    }
    return count;
}

} // namespace

class TestSplashScreen : public QObject
{
    Q_OBJECT

private slots:
    void ticks_data()
    {
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<int>("ticks");
        QTest::newRow("half way") << 3000 << 1500 << 51;
        QTest::newRow("done") << 3000 << 3000 << 100;
        QTest::newRow("overdue") << 3000 << 9000 << 100;
        QTest::newRow("no expectation") << 0 << 1500 << 1;
    }
    void ticks()
    {
        QFETCH(int, expected);
        QFETCH(int, elapsed);
        QFETCH(int, ticks);
        SplashScreen *splash = SplashScreen::instance();
        QVERIFY(splash);
        SplashScreen::setProgressColors(QColor(0, 0, 200), QColor(0, 200, 0));
        SplashScreen::setExpectedDuration(expected);
        splash->setElapsedForTest(elapsed);
        QCOMPARE(elapsedTicks(render(splash), QColor(0, 200, 0)), ticks);
    }

    void textsAndStamp()
    {
        SplashScreen *splash = SplashScreen::instance();
        SplashScreen::setVersion(QStringLiteral("2023.1"));
        SplashScreen::setBuild(QStringLiteral("42"));
        SplashScreen::setMessage(QStringLiteral("Initializing Database connections..."));
        SplashScreen::addError(QStringLiteral("no database"));
        SplashScreen::setReleaseType(QStringLiteral("release"));
        const QImage plain = render(splash);
        SplashScreen::setReleaseType(QStringLiteral("beta"));
        const QImage stamped = render(splash);
        // The stamp is drawn across the centre only for non-release builds.
        int differing = 0;
        for (int y = 150; y < 230; ++y)
            for (int x = 150; x < 350; ++x)
                differing += plain.pixel(x, y) != stamped.pixel(x, y);
        QVERIFY(differing > 100);
        QDir().mkpath(QStringLiteral(KELM_BINARY_DIR "/screenshots"));
        stamped.save(QStringLiteral(KELM_BINARY_DIR "/screenshots/splash.png"));
    }

    void finishForgetsTheInstance()
    {
        SplashScreen::instance()->setElapsedForTest(1234);
        SplashScreen::finish();
        QCOMPARE(SplashScreen::launchTime(), 1234);
        QVERIFY(!SplashScreen::instance());
    }
};

QTEST_MAIN(TestSplashScreen)
#include "tst_splashscreen.moc"
