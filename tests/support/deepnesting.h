#pragma once

#include <QByteArray>
#include <QThread>

#include <optional>
#include <utility>

namespace TestSupport {

//! Elements nested \a depth levels deep, each named \a name, with \a inner at
//! the bottom: "<a><a>...inner...</a></a>".
inline QByteArray nestedXml(int depth, const QByteArray &inner = QByteArray(), const QByteArray &name = "a")
{
    const QByteArray open = '<' + name + '>';
    const QByteArray close = "</" + name + '>';
    return open.repeated(depth) + inner + close.repeated(depth);
}

//! The smallest stack a thread of the program gets: glibc's default when the
//! stack limit is unlimited. A parse that recursed once per level of a deep
//! document overflows it, and so ends the test, whatever limit the shell
//! running the test has set.
constexpr uint SmallestThreadStack = 2 * 1024 * 1024;

//! Runs \a call on a thread with a stack of \a stackBytes and returns its result.
template <class Call>
auto onThreadStack(Call &&call, uint stackBytes = SmallestThreadStack)
{
    std::optional<decltype(call())> result;
    QThread *thread = QThread::create([&] { result.emplace(call()); });
    thread->setStackSize(stackBytes);
    thread->start();
    thread->wait();
    delete thread;
    return std::move(*result);
}

} // namespace TestSupport
