// The pictures start-up and the main window name are in the program: a name no
// resource has would leave the splash screen or the logo blank without a word.

#include "logger/startup.h"
#include "widgets/splashscreen.h"

#include <QFile>
#include <QPixmap>
#include <QTest>

class TestStartupResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Startup::initResources(); }

    void namedPicturesExist_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("splash screen") << QString::fromLatin1(Startup::splashImage);
        QTest::newRow("logo") << QString::fromLatin1(Startup::logoImage);
    }
    void namedPicturesExist()
    {
        QFETCH(QString, path);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QVERIFY2(!QPixmap(path).isNull(), qPrintable(path));
    }

    void splashScreenShowsItsPicture()
    {
        Startup::setUpSplashScreen();
        SplashScreen *splash = SplashScreen::instance();
        QVERIFY(splash);
        QVERIFY(!splash->pixmap().isNull());
        QCOMPARE(splash->pixmap().size(), QPixmap(QString::fromLatin1(Startup::splashImage)).size());
        SplashScreen::finish();
    }
};

QTEST_MAIN(TestStartupResources)
#include "tst_startupresources.moc"
