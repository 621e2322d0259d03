/*
 * Keeps a single start-up window and paints the progress of the start on it. The static setters
 * reach the window through instance(), store a value in the private object and mostly repaint at
 * once; drawContents() reads those values back. start() sets the clock that progress() measures
 * against the expected duration. finish() saves the launch time and the held modifier keys in
 * file-level variables, which outlive the window, and from then on instance() returns null, so
 * later setter calls do nothing.
 */
#include "widgets/splashscreen.h"

#include "widgets/widgetresources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QtDebug>

namespace {
SplashScreen *g_instance = nullptr;
// Set once a window has been finished; it stops instance() from making a second one.
bool g_finished = false;
int g_launchTime = 0;
Qt::KeyboardModifiers g_modifiers;
}

// The values drawContents() paints. It is a QObject child of the window, so it is deleted along
// with it.
class SplashScreen::SplashScreenPrivate : public QObject
{
public:
    explicit SplashScreenPrivate(SplashScreen *owner) : QObject(owner), owner(owner) {}

    qint64 elapsed() const
    {
        // Zero or more replaces the clock; a negative value, such as the default -1, leaves the
        // timer in charge. Before start() the timer is invalid and counts as 0.
        if (elapsedOverride >= 0)
            return elapsedOverride;
        return timer.isValid() ? timer.elapsed() : 0;
    }

    int progress() const
    {
        // A zero duration would divide by zero below. Otherwise 2500 ms of 10000 gives 25, and the
        // bound holds the result at 100 once the start overruns.
        if (expectedDuration == 0)
            return 0;
        return int(qBound<qint64>(0, elapsed() * 100 / expectedDuration, 100));
    }

    void getScreenShot()
    {
        QPixmap pixmap(owner->size());
        owner->render(&pixmap);
        pixmap.save(QStringLiteral("splash.png"));
    }

    QString version;
    QString build;
    QStringList messages;
    QStringList errors;
    QString releaseStamp;
    double stampAngle = -30.0;
    QColor textColor = QColor(78, 55, 49);
    QColor messageColor = QColor(78, 55, 49);
    QColor errorColor = QColor(235, 29, 19);
    QColor elapsedColor = QColor(247, 112, 0);
    QColor remainingColor = QColor(215, 74, 0);
    QElapsedTimer timer;
    qint64 elapsedOverride = -1;
    int expectedDuration = 10000;
    SplashScreen *owner;
};

// The comma expression registers the resources before the base class loads the picture; a call in
// the constructor body would come too late.
SplashScreen::SplashScreen()
    : QSplashScreen(QPixmap((Kelm::initWidgetResources(), QStringLiteral(":/splash/splashscreen"))))
    , d(new SplashScreenPrivate(this))
{
}

SplashScreen *SplashScreen::instance()
{
    if (!g_instance && !g_finished)
        g_instance = new SplashScreen;
    return g_instance;
}

namespace {

// Applies a change and paints it immediately, without waiting for the event loop. After finish()
// there is no window and the change is not run at all, which is why the callers' lambdas can use
// instance() without a check.
template<typename Change>
void change(Change apply)
{
    if (SplashScreen *splash = SplashScreen::instance()) {
        apply();
        splash->repaint();
    }
}

} // namespace

// A repeated call restarts the clock from zero.
void SplashScreen::start()
{
    if (SplashScreen *splash = instance()) {
        splash->d->timer.start();
        splash->show();
    }
}

void SplashScreen::setMessage(const QString &message)
{
    if (SplashScreen *splash = instance()) {
        qDebug() << "SplashScreen::setMessage:" << message << splash->progress();
        splash->d->messages.append(message);
        splash->repaint();
    }
}

void SplashScreen::addError(const QString &error)
{
    change([&] { instance()->d->errors.append(error); });
}

void SplashScreen::setVersion(const QString &version)
{
    change([&] { instance()->d->version = tr("Version: %1").arg(version); });
}

void SplashScreen::setBuild(const QString &build)
{
    change([&] { instance()->d->build = build.isEmpty() ? QString() : tr("build: %1").arg(build); });
}

void SplashScreen::setReleaseType(const QString &type)
{
    change([&] {
        // Either spelling, with or without quotation marks, clears the stamp; any other type is
        // painted as given.
        const bool release = type == QLatin1String("release") || type == QLatin1String("\"release\"");
        instance()->d->releaseStamp = release ? QString() : type;
    });
}

void SplashScreen::setTextColor(const QColor &color)
{
    change([&] { instance()->d->textColor = color; });
}

void SplashScreen::setMessageColor(const QColor &color)
{
    change([&] { instance()->d->messageColor = color; });
}

void SplashScreen::setProgressColors(const QColor &remaining, const QColor &elapsed)
{
    change([&] {
        instance()->d->remainingColor = remaining;
        instance()->d->elapsedColor = elapsed;
    });
}

// Nothing is repainted here: the new duration shows with the next paint.
void SplashScreen::setExpectedDuration(int milliseconds)
{
    if (SplashScreen *splash = instance())
        splash->d->expectedDuration = milliseconds;
}

void SplashScreen::finish()
{
    SplashScreen *splash = g_instance;
    if (!splash)
        return;
    // Taken before the pending events are processed, so the time they need is not counted.
    g_launchTime = int(splash->d->elapsed());
    qDebug() << "SplashScreen::finish: launch time was:" << g_launchTime;
    QCoreApplication::processEvents();
    g_modifiers = QGuiApplication::queryKeyboardModifiers();
    g_finished = true;
    // Deletion is left to the event loop, while the pointer is cleared at once so that instance()
    // cannot hand out a window about to go.
    splash->deleteLater();
    g_instance = nullptr;
}

int SplashScreen::launchTime()
{
    return g_launchTime;
}

Qt::KeyboardModifiers SplashScreen::finishModifiers()
{
    return g_modifiers;
}

int SplashScreen::progress() const
{
    return d->progress();
}

void SplashScreen::setElapsedForTest(qint64 milliseconds)
{
    d->elapsedOverride = milliseconds;
}

void SplashScreen::drawContents(QPainter *painter)
{
    if (!d->releaseStamp.isEmpty()) {
        painter->save();
        QFont font = painter->font();
        font.setItalic(true);
        font.setPixelSize(30);
        painter->setFont(font);
        const QFontMetrics metrics(font);
        // The box is centred on the origin, so after the move to the window's centre the rotation
        // turns it about its own middle. The 40 extra pixels leave 20 on each side of the text.
        QRect box(0, 0, metrics.horizontalAdvance(d->releaseStamp) + 40, metrics.height() + 40);
        box.moveCenter(QPoint(0, 0));
        painter->setPen(QPen(QColor(255, 0, 0, 150), 2));
        painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter->translate(width() / 2, height() / 2);
        painter->rotate(d->stampAngle);
        painter->drawText(box, Qt::AlignCenter, d->releaseStamp);
        painter->drawRect(box);
        painter->drawRect(box.adjusted(-4, -4, 4, 4));
        painter->restore();
    }
    if (!d->version.isEmpty()) {
        painter->save();
        QFont font = painter->font();
        font.setPixelSize(12);
        painter->setFont(font);
        painter->setPen(d->textColor);
        painter->drawText(QRect(25, 5, 250, 30), Qt::AlignLeft | Qt::AlignBottom, d->version);
        painter->restore();
    }
    if (!d->build.isEmpty()) {
        painter->save();
        QFont font = painter->font();
        font.setItalic(true);
        font.setPixelSize(10);
        painter->setFont(font);
        painter->setPen(d->textColor);
        painter->drawText(QRect(25, 35, 250, 30), Qt::AlignLeft | Qt::AlignTop, d->build);
        painter->restore();
    }
    if (!d->messages.isEmpty()) {
        painter->save();
        painter->setPen(d->messageColor);
        painter->drawText(QRect(20, 340, width() - 40, 30), Qt::AlignLeft | Qt::AlignVCenter, d->messages.last());
        painter->restore();
    }
    if (!d->errors.isEmpty()) {
        painter->save();
        QFont font = painter->font();
        font.setItalic(true);
        font.setPixelSize(10);
        painter->setFont(font);
        painter->setPen(d->errorColor);
        painter->drawText(QRect(20, 366, width() - 20, 30), Qt::AlignLeft | Qt::AlignTop,
                          d->errors.join(QStringLiteral(", ")));
        painter->restore();
    }
    const int value = d->progress();
    painter->save();
    for (int i = 0; i < 100; ++i) {
        // Ticks stand two pixels apart, from x 20 to 218, one for each percent. At a value of 25,
        // ticks 0 to 25 take the elapsed colour.
        painter->setPen(QPen(i <= value ? d->elapsedColor : d->remainingColor, 1));
        painter->drawLine(20 + 2 * i, 335, 20 + 2 * i, 340);
    }
    painter->restore();
}
