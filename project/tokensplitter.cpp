/*
 * Keeps one process-wide function pointer and hands it a definition's text as a half-open
 * character range.
 */
#include "project/tokensplitter.h"

#include "foundation/whaterror.h"

namespace {
TokenDefinitionSplitter g_splitter = nullptr;  // set once at library load
}  // namespace

void SetTokenDefinitionSplitter(TokenDefinitionSplitter splitter) { g_splitter = splitter; }

void SplitTokenDefinition(const std::string& text, TokenPieces& pieces)
{
    // A call before registration would otherwise go through a null pointer.
    if (!g_splitter) throw CWhatErrorInternal("no token-definition splitter is registered");
    g_splitter(text.data(), text.data() + text.size(), pieces);
}
