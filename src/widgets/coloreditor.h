#pragma once

#include "widgets/colorpainter.h"

#include <QSharedPointer>
#include <QWidget>

class ColorPopup;

//! The colour editor of item views: shows its colour and a popup to change it.
class ColorEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ColorEditor(QWidget *parent = nullptr);
    ~ColorEditor() override;

    void showPopup();
    //! The grid's current colour.
    QColor colors() const;
    QColor color() const { return m_painter.color(); }
    ColorPopup *popup() const { return m_popup.data(); }

signals:
    void editingFinished();

public slots:
    void setColors(const QList<QColor> &colors);
    void setColor(const QColor &c);
    void setPixmap(const QPixmap &p);
    void onPopupAboutToClose(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorPainter m_painter;
    QSharedPointer<ColorPopup> m_popup;
};
