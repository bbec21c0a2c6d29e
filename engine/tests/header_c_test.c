/* The public header compiles as C, and a C program linked against the
   library reaches its exports: make the objects, ask the version, free them.
   Exit code 0 when every check holds; each failure prints one line. */
#include <stdio.h>

#include "engine/kiv_engine.h"

static int failures = 0;

static void Check(int condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

int main(void)
{
    KivInitFn init = &_Init;
    _Init();
    init();
    Check(_MV_Get_Api() != NULL, "_Init makes the interface object");
    Check(_GetVersionMajor() == 1, "major version 1");
    Check(_GetVersionMinor() == 7, "minor version 7");
    Check(_GetVersionRelease() == 5, "release 5");
    Check(_IsCommandlineProgram(), "a command-line program after loading");
    Check(!_LoadProject(NULL), "no project without a name");
    _Free();
    Check(_MV_Get_Api() == NULL, "_Free deletes the interface object");
    Check(!_IsCommandlineProgram(), "false without the objects");
    Check(_TransformTextToText("a", true, true, NULL) == NULL, "no text without the objects");
    return failures == 0 ? 0 : 1;
}
