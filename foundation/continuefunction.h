// The host's continue function: asked during long compilations and runs
// whether to go on (false means stop); null: no host question, always go on.
//
// Each application object keeps the one its host set (the engine's exported
// `_SetContinueFn` sets it on the library's application object) and hands it
// to its compiler progress and, with every start scope its engine makes, to
// the interpreter plug-in, so a function set later reaches the plug-in with
// the next start scope.
// Not a progress report: it only answers go-on or stop.
#pragma once

using ContinueFn = bool (*)();
