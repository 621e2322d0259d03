#pragma once

#include <QSplashScreen>

//! The start-up window: a picture with version and build, an optional rotated
//! release stamp, the latest start-up message, the start-up errors and a row of
//! ticks that fill as the start takes its expected time.
class SplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    //! The splash screen, made on first use; null for the rest of the run once finished.
    static SplashScreen *instance();
    static void start();
    static void setMessage(const QString &message);
    static void addError(const QString &error);
    static void setVersion(const QString &version);
    static void setBuild(const QString &build);
    static void setReleaseType(const QString &type);
    static void setTextColor(const QColor &color);
    static void setMessageColor(const QColor &color);
    static void setProgressColors(const QColor &remaining, const QColor &elapsed);
    static void setExpectedDuration(int milliseconds);
    static void finish();
    static int launchTime();
    static Qt::KeyboardModifiers finishModifiers();

    //! The share of the expected duration that has passed, 0 to 100.
    int progress() const;
    //! Sets the launch clock's elapsed time, so the ticks can be shown at any point.
    void setElapsedForTest(qint64 milliseconds);

protected:
    void drawContents(QPainter *painter) override;

private:
    SplashScreen();
    class SplashScreenPrivate;
    SplashScreenPrivate *d;
};
