/*
 * Describes the folder by a translated placeholder format and nothing else.
 */
#include "devices/unknownstructure.h"

#include <QCoreApplication>

Structure::Description UnknownStructure::description() const
{
    return simpleDescription(QCoreApplication::translate("Device", "[unknown format]"));
}
