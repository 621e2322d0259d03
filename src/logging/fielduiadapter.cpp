/*
 * Starts an editor adapter unbound, leaving update() to its subclasses.
 */
#include "logging/fielduiadapter.h"

#include "logging/loglist.h"

namespace Logging {

FieldUIAdapter::FieldUIAdapter(QObject *parent) : QObject(parent) {}

FieldUIAdapter::~FieldUIAdapter() = default;

} // namespace Logging
