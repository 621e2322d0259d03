#pragma once

#include <QFont>
#include <QPalette>
#include <QProxyStyle>

//! The application's widget style: a proxy over the platform style with the dark
//! palette, its own frames, tree branches, tab close buttons, slider handles and
//! invisible splitters, the file-tree pixmaps and the embedded fonts.
class QuillmereStyle : public QProxyStyle
{
    Q_OBJECT

public:
    QuillmereStyle();
    ~QuillmereStyle() override;

    static QPalette applicationPalette();
    //! The embedded font of that name, registered on first request and cached;
    //! the default font (with a warning) when there is none or it cannot be loaded.
    static QFont embeddedFont(const QString &name);

    void polish(QPalette &palette) override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QPixmap standardPixmap(StandardPixmap pixmap, const QStyleOption *option = nullptr,
                           const QWidget *widget = nullptr) const override;

private:
    void drawBranch(const QStyleOption *option, QPainter *painter) const;
    void drawTabClose(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
};
