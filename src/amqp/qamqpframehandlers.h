#pragma once

class QAmqpMethodFrame;
class QAmqpContentFrame;
class QAmqpContentBodyFrame;

//! Receives the method frames of the channel it registered for; returns whether
//! it handled the frame.
class QAmqpMethodFrameHandler
{
public:
    virtual bool _q_method(const QAmqpMethodFrame &frame) = 0;

protected:
    ~QAmqpMethodFrameHandler() = default;
};

//! Receives the content headers of the channel it registered for.
class QAmqpContentFrameHandler
{
public:
    virtual void _q_content(const QAmqpContentFrame &frame) = 0;

protected:
    ~QAmqpContentFrameHandler() = default;
};

//! Receives the body frames of the channel it registered for.
class QAmqpContentBodyFrameHandler
{
public:
    virtual void _q_body(const QAmqpContentBodyFrame &frame) = 0;

protected:
    ~QAmqpContentBodyFrameHandler() = default;
};
