#pragma once

#include <QList>
#include <QObject>

//! The application-wide hub whose signals tell panels that do not know each other
//! that a log entry, a marker, the sequence-entry selection or the current template
//! changed. It has no state; emitters call the signals on instance().
class KelmSignals : public QObject
{
    Q_OBJECT

public:
    //! The hub, made on first use (on the GUI thread) and kept until the process ends.
    static KelmSignals *instance();

signals:
    void signalMarkerAdded(int id);
    void signalMarkerRemoved(int id);
    void signalMarkerUpdated(int id);
    void signalMarkerInProximity(int id);
    void signalLogAdded(int id);
    void signalLogRemoved(int id);
    void signalLogUpdated(int id);
    void signalSequenceSelectionChanged(const QList<int> &ids);
    void signalTemplateChanged(int id);

private:
    KelmSignals();
};
