/*
 * Keeps its own pixmap beside a flag telling whether the user replaced it. Clicks and drops of
 * files go through loadFirstImage(), and each new picture ends in takeUserPixmap(), which sets the
 * flag; setPixmap() clears it.
 */
#include "widgets/imagelabel.h"

#include "util/filenames.h"
#include "util/imageutils.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>

class ImageLabel::ImageLabelPrivate : public QObject
{
public:
    explicit ImageLabelPrivate(QObject *parent) : QObject(parent) {}
    QPixmap pixmap;
    bool changed = false;
};

ImageLabel::ImageLabel(QWidget *parent)
    : QLabel(parent)
    , d(new ImageLabelPrivate(this))
{
    setAcceptDrops(true);
}

ImageLabel::~ImageLabel() = default;

// Hides the QLabel function of the same name, which is not virtual: a call through a QLabel
// pointer would bypass this pixmap and the flag.
void ImageLabel::setPixmap(const QPixmap &pixmap)
{
    d->pixmap = pixmap;
    d->changed = false;
    update();
}

QPixmap ImageLabel::pixmap() const
{
    return d->pixmap;
}

QPixmap ImageLabel::changedPixmap() const
{
    return d->changed ? d->pixmap : QPixmap();
}

void ImageLabel::takeUserPixmap(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return;
    d->changed = true;
    // Shrunk or enlarged to fit the label's present size, and changedPixmap() returns this scaled
    // copy: 400x200 in a 100x100 label becomes 100x50.
    d->pixmap = pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    update();
}

QPixmap ImageLabel::loadFirstImage(const QStringList &paths)
{
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.exists() || !info.isReadable())
            continue;
        const QImage picture = Util::pictureFromFile(path, Util::shownPictureBox());
        if (!picture.isNull())
            return QPixmap::fromImage(picture);
    }
    return QPixmap();
}

void ImageLabel::paintEvent(QPaintEvent *event)
{
    // Without a picture the base class paints, so a text set on the label shows as a placeholder.
    if (d->pixmap.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawPixmap((width() - d->pixmap.width()) / 2, (height() - d->pixmap.height()) / 2, d->pixmap);
}

void ImageLabel::mousePressEvent(QMouseEvent *event)
{
    const QString path = QFileDialog::getOpenFileName(
        nullptr, tr("Open File"), Util::startFolder(),
        tr("Images (*.png *.jpg *.jpeg)"));
    // A cancelled dialog gives an empty path, which loadFirstImage() skips; the resulting null
    // picture is ignored and the old one stays.
    takeUserPixmap(loadFirstImage({path}));
    event->accept();
}

void ImageLabel::dragEnterEvent(QDragEnterEvent *event)
{
    if (!isEnabled()) {
        QLabel::dragEnterEvent(event);
        return;
    }
    const QMimeData *mime = event->mimeData();
    bool localFile = false;
    // toLocalFile() is empty for a URL that is not a local file, so web links alone do not
    // qualify.
    for (const QUrl &url : mime->urls())
        localFile = localFile || !url.toLocalFile().isEmpty();
    if (localFile || mime->hasImage())
        event->acceptProposedAction();
    else
        QLabel::dragEnterEvent(event);
}

void ImageLabel::dragMoveEvent(QDragMoveEvent *event)
{
    event->accept();
}

void ImageLabel::dropEvent(QDropEvent *event)
{
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    const QMimeData *mime = event->mimeData();
    // Image data wins over file URLs when a drop carries both.
    if (mime->hasImage()) {
        takeUserPixmap(QPixmap::fromImage(qvariant_cast<QImage>(mime->imageData())));
        return;
    }
    QStringList paths;
    for (const QUrl &url : mime->urls())
        paths.append(url.toLocalFile());
    const QPixmap pixmap = loadFirstImage(paths);
    if (!pixmap.isNull()) {
        takeUserPixmap(pixmap);
        event->acceptProposedAction();
    }
}
