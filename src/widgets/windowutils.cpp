#include "widgets/windowutils.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>
#include <QtDebug>

namespace WindowUtils {

QRect fitToScreen(QRect g, const QRect &s)
{
    if (g.left() < s.left() + 20)
        g.setLeft(s.left() + 20);
    if (g.top() < s.top() + 30)
        g.setTop(s.top() + 30);
    if (g.right() > s.left() + s.width() - 20)
        g.moveLeft(s.left() + 20);
    if (g.bottom() > s.top() + s.height() - 40)
        g.moveTop(s.top() + 30);
    if (g.right() > s.right() - 20)
        g.setRight(g.left() + s.width() - 40);
    if (g.bottom() > s.bottom() - 40)
        g.setBottom(g.top() + s.height() - 70);
    return g;
}

void toggleFullScreen(QWidget *window)
{
    if (!window)
        return;
    window->setWindowState(window->windowState() ^ (Qt::WindowFullScreen | Qt::WindowActive));
    if (window->isFullScreen())
        return;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    const QRect g = window->geometry();
    qDebug() << "\ndesktop:" << s << "window:" << g;
    const QRect fitted = fitToScreen(g, s);
    if (fitted != g) {
        qDebug() << "new window:" << fitted;
        window->setGeometry(fitted);
    }
}

void emptyLayout(QLayout *layout)
{
    if (!layout)
        return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *nested = item->layout()) {
            emptyLayout(nested);
            delete nested;
            continue;
        }
        delete item;
    }
}

} // namespace WindowUtils

QPainterPath roundedRectPath(const QRect &rect, int r, bool squareTop)
{
    const int W = rect.width();
    const int H = rect.height();
    const int c = r / 2;
    QPainterPath path;
    path.moveTo(0, H - r);
    if (squareTop) {
        path.lineTo(0, 0);
        path.lineTo(W, 0);
    } else {
        path.lineTo(0, r);
        path.cubicTo(0, c, c, 0, r, 0);
        path.lineTo(W - r, 0);
        path.cubicTo(W - c, 0, W, c, W, r);
    }
    path.lineTo(W, H - r);
    path.cubicTo(W, H - c, W - c, H, W - r, H);
    path.lineTo(r, H);
    path.cubicTo(c, H, 0, H - c, 0, H - r);
    return path;
}
