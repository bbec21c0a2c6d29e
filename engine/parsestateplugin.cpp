#include "engine/parsestateplugin.h"

#include <iostream>

#include "foundation/trace.h"

CMVParseStatePlugin::CMVParseStatePlugin(std::ostream* out, std::wostream* wout,
                                         const std::vector<CToken*>* dynamicTokens,
                                         bool ignoreCase)
    : morva::CMV_ParseStateDomPlugin<char>(out ? out : &std::cout),
      m_wideOut(wout ? wout : &std::wcout),
      m_dynamicTokens(dynamicTokens),
      m_ignoreCase(ignoreCase)
{
}

CMVParseStatePlugin::~CMVParseStatePlugin() = default;

void CMVParseStatePlugin::Parse()
{
    // The runtime's dynamic scanner needs no build step; the engine's own
    // scanner over the project's dynamic tokens replaces it later.
    Traced("CMVParseStatePlugin::Parse", trace::kMethod, [] {});
}
