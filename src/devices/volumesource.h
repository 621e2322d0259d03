#pragma once

#include <QObject>
#include <QStringList>

//! Where removable volumes come from: the roots mounted now, and a signal when
//! that may have changed.
class VolumeSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    //! Absolute paths of the mounted removable volumes, in mount order.
    virtual QStringList removableRoots() = 0;

signals:
    void changed();
};
