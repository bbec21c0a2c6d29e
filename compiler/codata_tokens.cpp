// Token declaration and numbering of the compile store: every token a rule
// uses gets a compile-time token of its own, numbered densely after the six
// special tokens and filed as literal, regular-expression or dynamic token in
// the store and in the actual record; SKIP and ANY nodes get skip tokens;
// terminal nodes get their generated names.
#include "compiler/codata.h"

#include <algorithm>
#include <cassert>
#include <memory>

#include "compiler/cosubdata.h"
#include "foundation/trace.h"
#include "foundation/utltext.h"
#include "foundation/whaterror.h"
#include "grammar/production_any.h"
#include "grammar/production_link.h"
#include "grammar/production_skip.h"
#include "grammar/production_t.h"
#include "persistence/optionsprojectglobal.h"
#include "project/mvappldata.h"
#include "project/token.h"
#include "project/tokenliteral.h"
#include "project/tokenskip.h"

// The token numbered n sits at index n - 1, so a table of 6 tokens gives 7. Nothing is reserved:
// the number stays the same until a token is pushed.
int32_t CCoData::GetNextTokenNo() const
{
    return Traced("CCoData::GetNextTokenNo", trace::kMethod,
                  [&] { return static_cast<int32_t>(m_vTokens.size()) + 1; });
}

// Numbers the token, enters it in the table and files it by kind in the store and the actual
// record. The caller says whether it is a literal; the dynamic flag counts for literals only. The
// table keeps the pointer, so the token must be allocated for it and not be entered twice.
CToken* CCoData::ProcessNewToken(CToken* token, bool bLiteral)
{
    return Traced("CCoData::ProcessNewToken", trace::kMethod, [&] {
        // The number is read before the push below; read afterwards it would be one too high and
        // TokenAt would give a different token.
        const int32_t n = GetNextTokenNo();
        token->SetSym(n);
        m_vTokens.push_back(token);
        if (bLiteral && token->GetDynamic()) {
            CCoSubData* actual = RequireActual();
            AddDynamicToken(n, token);
            // A dynamic literal is entered twice in the record: as a dynamic symbol through
            // AddDynamicToken, and here as a token symbol.
            actual->AddTokenSym(n);
        } else if (bLiteral) {
            AddLiteralToken(n, token);
        } else {
            // The regular expression is parsed before the token is filed, so the token reaches the
            // record already parsed.
            token->ParseToken(false);
            AddRegexToken(n, token);
        }
        return token;
    });
}

void CCoData::AddLiteralToken(int32_t n, CToken* token)
{
    Traced("CCoData::AddLiteralToken", trace::kStep, [&] {
        // A number that the store has filed already is not listed again, which keeps the vector
        // free of duplicates. The record below is told in either case, as it may be a different
        // one from the first time.
        if (!m_AllTokensSet.Contains(n)) {
            m_AllLiteralSet.Add(n);
            m_vLiteralTokens.push_back(token);
            m_AllTokensSet.Add(n);
        }
        RequireActual()->AddLiteralToken(n, token);
    });
}

void CCoData::AddRegexToken(int32_t n, CToken* token)
{
    Traced("CCoData::AddRegexToken", trace::kStep, [&] {
        // The same guard as for literals. The set of all tokens is shared by the kinds, so a
        // number filed as a literal is not filed again as a regular expression in the store.
        if (!m_AllTokensSet.Contains(n)) {
            m_AllRegexSet.Add(n);
            m_vRegexTokens.push_back(token);
            m_AllTokensSet.Add(n);
        }
        RequireActual()->AddRegexToken(n, token);
    });
}

// Call this once per number: there is no guard, and a repeat would list the token twice in the
// vector. ProcessNewToken keeps to this by passing a fresh number. AddSubDataToken goes to the
// record directly for tokens already in the table.
void CCoData::AddDynamicToken(int32_t n, CToken* token)
{
    Traced("CCoData::AddDynamicToken", trace::kStep, [&] {
        m_AllTokensSet.Add(n);
        m_AllDynamicSet.Add(n);
        m_vDynamicTokens.push_back(token);
        RequireActual()->AddDynamicSym(n);
    });
}

// Makes a numbered token known to the actual record without changing the store's own sets. It is
// needed when a sub-grammar uses a token first declared by another one. The kind is taken from the
// token itself, not from a flag of the caller.
void CCoData::AddSubDataToken(CToken* token)
{
    Traced("CCoData::AddSubDataToken", trace::kMethod, [&] {
        CCoSubData* actual = RequireActual();
        const int32_t n = token->GetSym();
        if (token->IsLiteral() && token->GetDynamic())
            actual->AddDynamicSym(n);
        else if (token->IsLiteral())
            actual->AddLiteralToken(n, token);
        else
            actual->AddRegexToken(n, token);
    });
}

CToken* CCoData::TokenAt(int32_t n) const
{
    return Traced("CCoData::TokenAt", trace::kMethod, [&] {
        // Numbers start at 1: in a table of 8, numbers 1 to 8 are valid, while 0 and 9 throw. The
        // test for less than 1 comes first because a negative number would turn into a huge one in
        // the cast.
        if (n < 1 || static_cast<std::size_t>(n) > m_vTokens.size())
            throw CWhatErrorInternal("Token index out of range");
        CToken* token = m_vTokens[static_cast<std::size_t>(n) - 1];
        if (token == nullptr) throw CWhatErrorInternal("Token of index is NULL");
        return token;
    });
}

// Despite being a search, this can extend the table. A token in use is filed in the actual record
// and returned; otherwise the project's token is copied and numbered. Null means that neither the
// table nor the project knows the name.
CToken* CCoData::FindToken(const std::string& name)
{
    return Traced("CCoData::FindToken", trace::kMethod, [&]() -> CToken* {
        if (CToken* used = UsedTokenNamed(name)) {
            AddSubDataToken(used);
            return used;
        }
        CToken* project = m_pApplData ? m_pApplData->FindToken(name) : nullptr;
        if (project == nullptr) return nullptr;
        if (project->IsRegexLiteral()) {
            // The copy gets the number, so the project's own token stays unchanged. The unique
            // pointer frees the copy if taking over the literal throws.
            auto copy = std::make_unique<CTokenLiteral>();
            copy->AssignRegexLiteral(*project);
            return ProcessNewToken(copy.release(), true);
        }
        return ProcessNewToken(new CToken(*project), false);
    });
}

CToken* CCoData::FindUsedTokenToText(const std::string& text, bool caseSensitive) const
{
    return Traced("CCoData::FindUsedTokenToText", trace::kMethod, [&]() -> CToken* {
        // Every quoted literal of every rule asks here; a walk of the table
        // made declaring n literals cost n squared.
        IndexUsedLiteralTexts();
        const auto& index = caseSensitive ? m_mUsedLiteralTexts : m_mUsedLiteralTextsCi;
        // The second index is keyed by upper-case text, so the wanted text must be folded too:
        // begin finds a token declared as Begin, since both become BEGIN. The exact index would
        // miss it.
        const auto it = index.find(caseSensitive ? text : utl::Upper(text));
        CToken* found = it == index.end() ? nullptr : it->second;
#ifndef NDEBUG
        // The index must answer exactly as the walk of the table would.
        const auto walked = std::find_if(m_vTokens.begin(), m_vTokens.end(),
                                         CFOFindLiteralText(text, caseSensitive));
        assert(found == (walked == m_vTokens.end() ? nullptr : *walked));
#endif
        return found;
    });
}

// Brings the indexes up to date from the first token not yet seen. With 6 tokens indexed and 8 in
// the table, just the last two are visited. Names and texts are read once, so changing them on an
// indexed token leaves the old keys in place until the indexes are forgotten.
void CCoData::IndexUsedLiteralTexts() const
{
    Traced("CCoData::IndexUsedLiteralTexts", trace::kStep, [&] {
        // The table only grows between clears; a shorter table was cleared
        // and refilled behind the index's back.
        if (m_nIndexedTokens > m_vTokens.size()) ForgetUsedLiteralTexts();
        // The tokens `CFOFindLiteralText` can accept, keyed by what it compares;
        // the first token of a text keeps its entry.
        for (; m_nIndexedTokens < m_vTokens.size(); ++m_nIndexedTokens) {
            const CToken* token = m_vTokens[m_nIndexedTokens];
            if (token == nullptr) continue;
            // The name is entered before the literal test, so tokens of other kinds can also be
            // found by name.
            m_mUsedTokenNames.emplace(token->GetName(), m_vTokens[m_nIndexedTokens]);
            if (!token->IsLiteral() || !token->HasRegexText()) continue;
            std::string literal = token->GetPureLiteral();
            CToken* entry = m_vTokens[m_nIndexedTokens];
            // The folded text is entered first because the next insertion moves the string away.
            m_mUsedLiteralTextsCi.emplace(utl::Upper(literal), entry);
            m_mUsedLiteralTexts.emplace(std::move(literal), entry);
        }
    });
}

CToken* CCoData::UsedTokenNamed(const std::string& name) const
{
    // Every token name of every rule asks here: a walk of the table made
    // naming n tokens cost n squared.
    IndexUsedLiteralTexts();
    const auto it = m_mUsedTokenNames.find(name);
    CToken* found = it == m_mUsedTokenNames.end() ? nullptr : it->second;
#ifndef NDEBUG
    // The index must answer exactly as the walk of the table would.
    assert(found == FindT(name, m_vTokens));
#endif
    return found;
}

void CCoData::ForgetUsedLiteralTexts() const
{
    // New maps: cleared ones would keep their buckets.
    m_mUsedLiteralTexts = std::unordered_map<std::string, CToken*>();
    m_mUsedLiteralTextsCi = std::unordered_map<std::string, CToken*>();
    m_mUsedTokenNames = std::unordered_map<std::string, CToken*>();
    // With the count back at zero the next search indexes the whole table again. Without this the
    // emptied maps would miss the tokens indexed earlier.
    m_nIndexedTokens = 0;
}

// Resolves a quoted literal in three steps: a token in use with the same text, then a copy of the
// project's token with that text, then a new literal. Two spellings that expand to the same text
// thus share one number.
CToken* CCoData::DeclareToken(const std::string& quoted, int32_t /*position*/, bool caseSensitive)
{
    return Traced("CCoData::DeclareToken", trace::kMethod, [&] {
        // The quotes go before the escapes are expanded, so a quote character that an escape
        // produces is not mistaken for the delimiter.
        const std::string text = utl::ExpandEscapesCopy(utl::StripQuotes(quoted));
        CToken* result = FindUsedTokenToText(text, caseSensitive);
        if (result == nullptr) {
            CToken* project =
                m_pApplData ? m_pApplData->FindTokenToText(text, caseSensitive) : nullptr;
            if (project != nullptr)
                result = ProcessNewToken(new CTokenLiteral(*project), true);
            else
                result = ProcessNewToken(new CTokenLiteral(0, quoted, text), true);
        }
        // This matters for a token found in the table, which the actual record may not have yet. A
        // token just made has already been filed there by ProcessNewToken.
        AddSubDataToken(result);
        return result;
    });
}

// Resolves a name used as a literal. If the project knows the name, its token decides the text;
// otherwise the text is derived from the name and a matching entry is offered to the project.
// Either way the rule gets a compile-time token separate from the project's object.
CToken* CCoData::DeclareNamedLiteral(const std::string& name, int32_t /*position*/,
                                     bool caseSensitive)
{
    return Traced("CCoData::DeclareNamedLiteral", trace::kMethod, [&] {
        // One literal text has one number per compilation: a token of the
        // table with the same text serves before a new one is made.
        auto usedOr = [&](const std::string& text, auto make) -> CToken* {
            // The maker runs after the search has failed, so no token is allocated when the text
            // is already in use.
            if (CToken* used = FindUsedTokenToText(text, caseSensitive)) return used;
            return ProcessNewToken(make(), true);
        };
        CToken* result = nullptr;
        if (CToken* project = m_pApplData ? m_pApplData->FindToken(name) : nullptr) {
            // The name is tried before the text, so a token already in use under this name wins
            // over another one with an equal text.
            result = UsedTokenNamed(name);
            if (result == nullptr) {
                result = usedOr(project->GetPureLiteral(),
                                [&]() -> CToken* { return new CTokenLiteral(*project); });
            }
        } else {
            // A leading underscore is not part of the text: _if stands for the literal if, while
            // the project entry keeps the name _if.
            const std::string text = utl::TrimLeftCopy(name, "_");
            CToken* similar =
                m_pApplData ? m_pApplData->FindTokenToText(text, caseSensitive) : nullptr;
            std::unique_ptr<CToken> entry;
            if (similar != nullptr) {
                entry = std::make_unique<CToken>(*similar);
                entry->SetName(name);
            } else {
                entry = std::make_unique<CToken>(0, name, text);
            }
            // Ownership passes when the insertion succeeds. If it is refused, the unique pointer
            // still owns the entry and deletes it at the end of the block.
            if (m_pApplData != nullptr && m_pApplData->InsertToken(entry.get(), false)) {
                // The application data owns the token now.
                // NOLINTNEXTLINE(bugprone-unused-return-value)
                entry.release();
                m_bTokensAdded = true;
            }
            if (similar != nullptr) {
                // The copy carries the name of the similar token, not the one asked for. A later
                // call finds the inserted project entry by name, misses in the table's names and
                // reaches this same token through its text.
                result = usedOr(text, [&]() -> CToken* { return new CToken(*similar); });
            } else {
                result =
                    usedOr(text, [&]() -> CToken* { return new CTokenLiteral(0, name, text); });
            }
        }
        AddSubDataToken(result);
        return result;
    });
}

// The node gets its number from the common sequence and its name from the number: with 8 tokens in
// the table it becomes SKIP9. The token enters the table but none of the literal,
// regular-expression or dynamic sets.
void CCoData::Declare(CProduction_SKIP* node)
{
    Traced("CCoData::Declare(CProduction_SKIP*", trace::kMethod, [&] {
        const int32_t n = GetNextTokenNo();
        const std::string name = "SKIP" + std::to_string(n);
        node->SetSym(n);
        node->SetSkipSym(n);
        node->SetName(name);
        const COptionsProjectGlobal* options =
            m_pApplData ? m_pApplData->GetProjectOptions() : nullptr;
        // Without application data or project options the flag defaults to true.
        node->SetNoFailAlt(options ? options->GetNoSkipFailAlt() : true);
        // The number was computed from the table's size, so no other token may be entered between
        // that and this push.
        m_vTokens.push_back(new CTokenSkip(n, name));
    });
}

// Shares the numbering with SKIP, so an ANY declared right after SKIP9 is ANY10. Unlike there, no
// skip symbol or option is set on the node.
void CCoData::Declare(CProduction_ANY* node)
{
    Traced("CCoData::Declare(CProduction_ANY*", trace::kMethod, [&] {
        const int32_t n = GetNextTokenNo();
        const std::string name = "ANY" + std::to_string(n);
        node->SetSym(n);
        node->SetName(name);
        m_vTokens.push_back(new CTokenSkip(n, name));
    });
}

// The token must be numbered before this call, as the node copies its number and text as they are
// now.
CProduction_T* CCoData::NewTermVal(int32_t position, CProduction_LINK* rule, CToken* token)
{
    return Traced("CCoData::NewTermVal(", trace::kMethod, [&] {
        auto node = std::make_unique<CProduction_T>(position, rule, token->GetName(), ENodeKind::T);
        node->SetSym(token->GetSym());
        node->SetText(token->GetText());
        SetTermName(node.get());
        RequireActual();
        return Register(node.release());
    });
}

CProduction_T* CCoData::NewEOF(int32_t position, CProduction_LINK* rule)
{
    return Traced("CCoData::NewEOF", trace::kMethod, [&] {
        CCoSubData* actual = RequireActual();
        auto node = std::make_unique<CProduction_T>(position, rule, "EOF", ENodeKind::T);
        // End of input has the fixed number 1, one of the special tokens, so no new token is
        // declared for it.
        node->SetSym(1);
        SetTermName(node.get());
        m_vTermVals.push_back(node.release());
        actual->Register(m_vTermVals.back());
        return m_vTermVals.back();
    });
}

// The node's name must be set first, since the generated name is derived from it.
void CCoData::SetTermName(CProduction_T* node)
{
    Traced("CCoData::SetTermName", trace::kStep,
           [&] { node->SetGenName(GetTermName(node->GetName())); });
}

// Quotes are stripped before the symbol name is formed, so a quoted literal and its bare text give
// the same generated name.
std::string CCoData::GetTermName(const std::string& text) const
{
    return Traced("CCoData::GetTermName", trace::kMethod,
                  [&] { return SymName(utl::StripQuotes(text)); });
}

// Searches the actual record alone, so the answer depends on which sub-grammar is current.
CProduction_SKIP* CCoData::FindSkip(int32_t n) const
{
    return Traced("CCoData::FindSkip", trace::kMethod,
                  [&] { return RequireActual()->FindSkip(n); });
}

// The range runs over a vector of the actual record. Adding ANY nodes during a walk can move its
// elements and invalidate the iterators.
CCoRange<std::vector<CProduction_ANY*>::const_iterator> CCoData::AnyTokens() const
{
    return Traced("CCoData::AnyTokens", trace::kStep, [&] { return RequireActual()->AnyTokens(); });
}
