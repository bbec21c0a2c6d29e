// Symbol visibility of the engine library.
//
// Everything is built with hidden visibility; only what a host or the
// interpreter plug-in must reach is marked `KIV_EXPORT`. Exported classes
// carry their type information across the library boundary, so that
// `dynamic_cast` and exceptions work between the engine and its plug-ins.
#pragma once

#define KIV_EXPORT __attribute__((visibility("default")))
