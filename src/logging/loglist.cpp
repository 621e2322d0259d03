/*
 * Keeps the current list in a QPointer without owning it, so instance() returns null once that
 * list is destroyed.
 */
#include "logging/loglist.h"

#include <QPointer>

namespace Logging {

namespace {

QPointer<LogList> current;

} // namespace

LogList::LogList(QObject *parent) : QObject(parent)
{
}

LogList::~LogList() = default;

LogList *LogList::instance()
{
    return current.data();
}

void LogList::setInstance(LogList *list)
{
    current = list;
}

} // namespace Logging
