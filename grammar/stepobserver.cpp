/*
 * Holds the observer interface's only out-of-line code.
 */
#include "grammar/stepobserver.h"

// Being the only non-pure virtual, it anchors the vtable here.
CStepObserver::~CStepObserver() = default;
