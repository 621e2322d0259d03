#pragma once

#include <QObject>

namespace Thread {

//! The target object of a message-processor thread: besides the calls posted
//! to it, it is ticked whenever no call arrived for its tick interval.
class MessageProcessor : public QObject
{
    Q_OBJECT

public:
    explicit MessageProcessor(QObject *parent = nullptr);
    ~MessageProcessor() override;

    //! Milliseconds of idleness between ticks.
    virtual int tickInterval() = 0;
    virtual void tick() = 0;
};

} // namespace Thread
