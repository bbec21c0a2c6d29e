// The engine's parse-state plug-in: the user-side context of one engine run
// (the output that actions write to, the tokens they add at run time, the
// XML document they build), on the runtime's document plug-in.
//
// So far the least the compile store and the graph's parse states need: the
// construction from the two output streams, the project's dynamic tokens and
// the case setting, and `Parse`. The wide output, the output mode and the
// engine's own dynamic scanner come with the engine object.
// Ownership: the streams and the token list stay the caller's; the compile
// store owns the plug-in.
#pragma once

#include <ostream>
#include <vector>

#include "runtime/domplugin.h"

class CToken;

class CMVParseStatePlugin : public morva::CMV_ParseStateDomPlugin<char> {
public:
    // A null character stream writes to the process's standard output, a
    // null wide stream to its standard wide output.
    CMVParseStatePlugin(std::ostream* out, std::wostream* wout,
                        const std::vector<CToken*>* dynamicTokens, bool ignoreCase);
    ~CMVParseStatePlugin() override;

    // Has the dynamic-token scanner build itself; failures pass through.
    void Parse();

    std::wostream& WideOutput() const { return *m_wideOut; }
    const std::vector<CToken*>* DynamicTokens() const { return m_dynamicTokens; }
    bool IgnoreCase() const { return m_ignoreCase; }

private:
    std::wostream* m_wideOut;
    const std::vector<CToken*>* m_dynamicTokens;
    bool m_ignoreCase;
};
