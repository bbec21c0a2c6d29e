// The host's continue function: asked during long compilations and runs
// whether to go on (false means stop).
//
// One process-wide pointer, null at start (no host question: always go on).
// The engine's exported `_SetContinueFn` stores it; binding the interpreter
// reads it and hands it to the interpreter plug-in, so a function set later
// reaches the plug-in only with the next binding.
// Not a progress report: it only answers go-on or stop.
#pragma once

using ContinueFn = bool (*)();

// Stores `function` (null allowed) and returns it.
ContinueFn SetContinueFunction(ContinueFn function);

// The stored function, or null.
ContinueFn GetContinueFunction();
