/*
 * Defines the step target's virtual destructor, outside the class.
 */
#include "grammar/engineabstr.h"

CEngineAbstr::~CEngineAbstr() = default;
