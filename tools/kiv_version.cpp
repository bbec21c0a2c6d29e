// kiv_version: loads libkiv_engine.so through its exported functions and
// prints the engine's version. It is the command-line host until the engine
// can transform.
#include <cstdio>

#include "engine/exports.h"

int main()
{
    std::printf("Morvane engine libkiv_engine.so %d.%d.%d\n", KivGetVersionMajor(),
                KivGetVersionMinor(), KivGetVersionRelease());
    std::printf("Transforming texts is not available yet: this build offers the foundation only.\n");
    return 0;
}
