/*
 * Gives the interpreter interface its destructor and the bodies of its reserved positions, which
 * only pass an empty lambda through the trace. The remaining operations are pure virtual, so a
 * plug-in has to implement them but may leave the reserved ones alone.
 */
#include "interpreter/plugin_interpreter.h"

#include "foundation/trace.h"

CPlugin_Interpreter::~CPlugin_Interpreter()
{
    TraceEnter("CPlugin_Interpreter::~CPlugin_Interpreter", "", trace::kMethod);
}

// The reserved positions keep the order of the operations the plug-in
// implements; the engine never calls them.
void CPlugin_Interpreter::ReservedOperation9()
{
    // This body holds position 9, between Init at 8 and InitDynamicScanner at 10. Without it each
    // later operation would move up one place and no longer match a separately built plug-in.
    Traced("CPlugin_Interpreter::ReservedOperation9", trace::kAccessor, [] {});
}
void CPlugin_Interpreter::ReservedOperation14()
{
    Traced("CPlugin_Interpreter::ReservedOperation14", trace::kAccessor, [] {});
}
void CPlugin_Interpreter::ReservedOperation15()
{
    Traced("CPlugin_Interpreter::ReservedOperation15", trace::kAccessor, [] {});
}
void CPlugin_Interpreter::ReservedOperation20()
{
    Traced("CPlugin_Interpreter::ReservedOperation20", trace::kAccessor, [] {});
}
void CPlugin_Interpreter::ReservedOperation22()
{
    Traced("CPlugin_Interpreter::ReservedOperation22", trace::kAccessor, [] {});
}
void CPlugin_Interpreter::ReservedOperation24()
{
    Traced("CPlugin_Interpreter::ReservedOperation24", trace::kAccessor, [] {});
}
void CPlugin_Interpreter::ReservedOperation25()
{
    Traced("CPlugin_Interpreter::ReservedOperation25", trace::kAccessor, [] {});
}
void CPlugin_Interpreter::ReservedOperation28()
{
    Traced("CPlugin_Interpreter::ReservedOperation28", trace::kAccessor, [] {});
}
