// Precompiled header of the test programs: Qt Test, which every test includes
// whole, and the headers of the libraries' own precompiled header.
#pragma once
#ifdef __cplusplus
#include "kelm_pch.h"
#include <QtTest/QtTest>
#endif
