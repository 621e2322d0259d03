/*
 * Gives the authenticator interface's virtual destructor its single out-of-line definition.
 */
#include "qamqpauthenticator.h"

QAmqpAuthenticator::~QAmqpAuthenticator() = default;
