#pragma once

namespace Thread {

//! A call posted to the target object of a message-processor thread, run on
//! that thread.
template <typename T>
class Message
{
public:
    virtual ~Message() = default;
    virtual void execute(T &target) = 0;
};

template <typename T>
class Message0 : public Message<T>
{
public:
    using Function = void (T::*)();
    explicit Message0(Function function) : m_function(function) {}
    void execute(T &target) override { (target.*m_function)(); }

private:
    Function m_function;
};

//! Holds its own copy of the argument: the poster's value may be gone by the
//! time the target thread runs the call.
template <typename T, typename A>
class Message1 : public Message<T>
{
public:
    using Function = void (T::*)(const A &);
    Message1(Function function, const A &argument) : m_function(function), m_argument(argument) {}
    void execute(T &target) override { (target.*m_function)(m_argument); }

private:
    Function m_function;
    A m_argument;
};

} // namespace Thread
