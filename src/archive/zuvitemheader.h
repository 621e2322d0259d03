#pragma once

#include <QFrame>

namespace Zuv {

//! The header line of a restore-job editor; a press on it makes the job current.
class ZuvItemHeader : public QFrame
{
    Q_OBJECT

public:
    explicit ZuvItemHeader(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace Zuv
