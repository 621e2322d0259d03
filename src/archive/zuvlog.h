#pragma once

#include <QTextEdit>

namespace Zuv {

//! The archive server's notifications and connection changes, as they come.
class ZuvLog : public QTextEdit
{
    Q_OBJECT

public:
    explicit ZuvLog(QWidget *parent = nullptr);

public slots:
    void onConnectionChanged(bool connected);
    void onNotification(const QString &text);
};

} // namespace Zuv
