#pragma once

#include <QLabel>
#include <QPixmap>

//! A label showing one picture, which the user may replace by clicking (file
//! dialog) or by dropping an image or an image file.
class ImageLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ImageLabel(QWidget *parent = nullptr);
    ~ImageLabel() override;

    //! Shows the picture as it is and forgets any user change.
    void setPixmap(const QPixmap &pixmap);
    QPixmap pixmap() const;
    //! The user's picture when the user changed it; null otherwise.
    QPixmap changedPixmap() const;
    //! Takes a picture the user chose; a null one is ignored.
    void takeUserPixmap(const QPixmap &pixmap);
    //! The first of the files that exists, is readable and loads as a picture.
    static QPixmap loadFirstImage(const QStringList &paths);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    class ImageLabelPrivate;
    ImageLabelPrivate *d;
};
