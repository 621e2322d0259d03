#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

//! Where removable volumes come from: the roots mounted now, and a signal when
//! that may have changed.
class VolumeSource : public QObject
{
    Q_OBJECT

public:
    using Lister = std::function<QStringList()>;

    using QObject::QObject;
    //! Absolute paths of the mounted removable volumes, in mount order.
    QStringList removableRoots() { return lister()(); }
    //! The listing as a call of its own: reading the mount table and asking each
    //! mount point can hang on a dying medium, so the monitor runs it on a worker.
    //! It holds copies of what it needs and may outlive the source.
    virtual Lister lister() const = 0;

signals:
    void changed();
};
