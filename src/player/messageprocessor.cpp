/*
 * Passes the parent to QObject; ticking is left to subclasses.
 */
#include "player/messageprocessor.h"

namespace Thread {

MessageProcessor::MessageProcessor(QObject *parent) : QObject(parent) {}

MessageProcessor::~MessageProcessor() = default;

} // namespace Thread
