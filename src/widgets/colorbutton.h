/*
 * Declares a button whose shown colour lives in its painter, while the popup's grid keeps its own
 * current cell; setColor updates both.
 */
#pragma once

#include "widgets/colorpainter.h"

#include <QPushButton>
#include <QSharedPointer>

class ColorPopup;

//! A button showing its colour that opens a colour popup to change it.
class ColorButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ColorButton(QWidget *parent = nullptr);
    ~ColorButton() override;

    QColor color() const { return m_painter.color(); }
    ColorPopup *popup() const { return m_popup.data(); }

signals:
    void editingFinished();

public slots:
    void setColors(const QList<QColor> &colors);
    void setColor(const QColor &c);
    void setPixmap(const QPixmap &p);
    void onButtonClicked(bool checked);
    void onPopupAboutToClose(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorPainter m_painter;
    // Also a QObject child of the button. Members are destroyed before the QWidget base, so the
    // popup is deleted here and has left the child list by then.
    QSharedPointer<ColorPopup> m_popup;
};
