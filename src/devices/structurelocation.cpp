/*
 * Defines the virtual destructor out of line, in one translation unit.
 */
#include "devices/structurelocation.h"

StructureLocation::~StructureLocation() = default;
