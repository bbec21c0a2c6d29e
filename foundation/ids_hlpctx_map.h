// The help-context map: from a message id to the number of the help page a
// host opens for it.
//
// A message id means something only together with the kind of message table
// it comes from, so there is one map per kind that has help pages. Each map
// is process-wide, created empty at library start-up and filled with its
// fixed entries on its first lookup; after that it never changes. Several ids
// may share one help page.
//
// No lookup fails: a kind without a map, and an id without an entry, answer
// a default (0, or the general token-error page for the token messages).
// Not for message texts: those are in the message tables.
// Not thread-safe: the engine runs on its caller's thread only.
#pragma once

#include <cstdint>

// The kinds of message table a diagnostic's message id can come from.
enum class EHlpCtxKind : int32_t {
    Parse = 1,     // grammar diagnostics, `CMverrortexts`
    Token = 2,     // token and regular-expression messages of the project database
    Itp = 3,       // messages of the script interpreter interface
    Unmapped = 4,  // passed by the project database and the token regex computation; no map
    Engine = 5,    // engine texts, `CEnginetexts`
    None = 8,      // a diagnostic without a message id; no map
};

// The help-context number of `id` under `kind`; 0 for a kind without a map.
int32_t HlpCtxFromIDS(int32_t id, EHlpCtxKind kind);

// The lookups of one kind; an id without an entry answers 0, except for the
// token messages, which answer the page of the general token error.
uint32_t Parse_HlpCtxFromIDS(uint32_t id);
uint32_t Token_HlpCtxFromIDS(uint32_t id);
uint32_t Itp_HlpCtxFromIDS(uint32_t id);
uint32_t Engine_HlpCtxFromIDS(uint32_t id);

// Fill the map of one kind with its entries; filling again changes nothing.
void Parse_HlpCtxFromIDSInit();
void Token_HlpCtxFromIDSInit();
void Itp_HlpCtxFromIDSInit();
void Engine_HlpCtxFromIDSInit();
