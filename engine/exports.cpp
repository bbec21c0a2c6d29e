#include "engine/exports.h"

#include "persistence/engineversion.h"

int KivGetVersionMajor() { return engine_version::kMajor; }
int KivGetVersionMinor() { return engine_version::kMinor; }
int KivGetVersionRelease() { return engine_version::kRelease; }
