#pragma once

#include <QObject>

class QWidget;

//! Draws a warning sign inside another widget; its message shows as a tooltip
//! and, on a click, in a warning box. An empty message removes the sign.
class WarningIcon : public QObject
{
    Q_OBJECT

public:
    explicit WarningIcon(QWidget *widget);
    ~WarningIcon() override;

    void setMessage(const QString &message);
    QString message() const;
    void setAlignment(Qt::Alignment alignment);
    //! Where the sign sits in the widget.
    QRect iconRect() const;

    //! Shows the message box; replaceable so a test need not run a modal loop.
    static void setMessageBoxFunction(void (*show)(QWidget *parent, const QString &message));

private:
    class WarningIconImpl;
    WarningIconImpl *d;
};
