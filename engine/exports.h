// The exported C functions of libkiv_engine.so.
//
// Each keeps its exact exported name (leading underscore included) through an
// asm label; the linker version script engine/kiv_engine.map lists them. No
// C++ exception crosses these functions.
#pragma once

#include "foundation/export.h"

extern "C" {
KIV_EXPORT int KivGetVersionMajor() __asm__("_GetVersionMajor");
KIV_EXPORT int KivGetVersionMinor() __asm__("_GetVersionMinor");
KIV_EXPORT int KivGetVersionRelease() __asm__("_GetVersionRelease");
}
