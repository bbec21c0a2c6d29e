/*
 * Walks the chains of a grammar rule and gives its reading nodes a scanner made from the tokens
 * that may come next. A scanner combines an ignore part, a literal part, a regex part and a set of
 * dynamic tokens. Every part is looked up in the store first and built only on a miss, so nodes
 * with equal needs share scanners. `MakeGlobalScanners` must run before the walk, because later
 * steps fetch the global parts and the ANY scanner from the store. Options come from the project
 * or the rule, and the visitor remembers both the options it read and the scanners it chose.
 */
#include "analysis/visitormakescanner.h"

// The engine drives this file through `MakeGlobalScanners`, the visitor's
// call on a rule head, `MakeScanner` and `MakeInclusionScanner`; the other
// steps are public for the suites and do nothing the four do not.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "compiler/cocodefs.h"
#include "compiler/codata.h"
#include "compiler/mvignorescanner.h"
#include "compiler/mvliteralscanner.h"
#include "compiler/mvregexscanner.h"
#include "compiler/mvscanner.h"
#include "compiler/mvskipscanner.h"
#include "compiler/scannerkey.h"
#include "compiler/scannerpart.h"
#include "foundation/enginetexts.h"
#include "foundation/trace.h"
#include "foundation/utlregex.h"
#include "foundation/utltext.h"
#include "foundation/whaterror.h"
#include "grammar/chainanswers.h"
#include "grammar/childchains.h"
#include "grammar/production_alt.h"
#include "grammar/production_any.h"
#include "grammar/production_cond.h"
#include "grammar/production_count.h"
#include "grammar/production_if.h"
#include "grammar/production_incl.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_opt.h"
#include "grammar/production_orep.h"
#include "grammar/production_rep.h"
#include "grammar/production_sem.h"
#include "grammar/production_skip.h"
#include "grammar/production_t.h"
#include "grammar/prodtypes.h"
#include "persistence/optionsprojectglobal.h"
#include "project/mvappldata.h"
#include "project/mvtokenerror.h"
#include "project/token.h"
#include "runtime/symbol.h"

namespace {

// Bits of the project's and a rule's option word.
constexpr uint32_t kIgnoreWhiteSpaceBit = 0x2;
constexpr uint32_t kCaseSensitiveBit = 0x4;
constexpr uint32_t kSeparatedBit = 0x8;
constexpr uint32_t kUseIgnoreRegexBit = 0x100;
constexpr uint32_t kGlobalLiteralScannerBit = 0x400;
constexpr uint32_t kGlobalRegexScannerBit = 0x800;
constexpr uint32_t kCreateInterfaceBit = 0x20000;
constexpr uint32_t kTestAllLiteralsBit = 0x100000;
// This bit and the next are tested only in a rule's word. For the project the same two settings
// come from `GetTestAllLiteralsAlways` and `GetTestAllRegexsAlways`.
constexpr uint32_t kTestAllLiteralsAlwaysBit = 0x8000000;
constexpr uint32_t kTestAllRegexsAlwaysBit = 0x10000000;

// `CRestoken` details of an ignore pattern naming a token the project lacks.
constexpr int32_t kMissingGlobalIgnoreToken = 45;
// Used when the pattern comes from a rule's options, where the rule's name is reported with it.
// The global number goes out with an empty rule name.
constexpr int32_t kMissingLocalIgnoreToken = 46;
// `CEnginetexts` texts of internal errors.
constexpr int kTokenNotFoundText = 15;
constexpr int kSkipTokenNotFoundText = 18;

bool Bit(uint32_t word, uint32_t bit) { return (word & bit) != 0; }

}  // namespace

// Later methods use both pointers without testing them for null, so both must be valid for as long
// as the visitor works.
CVisitorMakeScanner::CVisitorMakeScanner(CMVApplData* project, CCoData* store)
    : m_pProject(project), m_pStore(store)
{
    Traced("CVisitorMakeScanner::CVisitorMakeScanner", trace::kStep, [] {});
}

// A copy walks every rule again for itself (and finds the scanners in place).
CVisitorMakeScanner::CVisitorMakeScanner(const CVisitorMakeScanner& other)
    : CProductionVisitorLinkParam(other), m_pProject(other.m_pProject), m_pStore(other.m_pStore)
{
    // Only the base and the two pointers are taken over. The remembered choices hold addresses of
    // the other visitor's kept options, so they would never match here.
    Traced("CVisitorMakeScanner::CVisitorMakeScanner(const", trace::kStep, [] {});
}

CVisitorMakeScanner::~CVisitorMakeScanner()
{
    Traced("CVisitorMakeScanner::~CVisitorMakeScanner", trace::kStep, [] {});
}

// ---------------------------------------------------------------------------
// options

const SScannerOptions& CVisitorMakeScanner::GetScannerOptions(CProduction_LINK* rule) const
{
    // The reference points into the kept options, and a later reading for the same rule overwrites
    // what it shows. The lambda spells out its reference return type, since a deduced one would
    // return a copy.
    return Traced("CVisitorMakeScanner::GetScannerOptions", trace::kMethod,
                  [&]() -> const SScannerOptions& { return KeptOptions(rule).options; });
}

// Returns the kept entry for the rule and reads the options again only if something they depend on
// has changed. `GetScanner` stores the address of the entry and compares it later, so entries have
// to stay in place while the map grows.
const CVisitorMakeScanner::SKeptOptions& CVisitorMakeScanner::KeptOptions(
    CProduction_LINK* rule) const
{
    // The texts among the options are fixed for a compilation; a change
    // of a flag (the words) reads the options again.
    const COptionsProjectGlobal* project = m_pProject->GetProjectOptions();
    // A missing project counts as word 0 here. It is `ReadScannerOptions` that throws for it, and
    // it does so before `read` is set, so a failed reading is not kept as a good one.
    const uint32_t projectWord = project != nullptr ? project->GetOptionsULong() : 0;
    const bool local = rule != nullptr && rule->HasLocalOptions();
    const uint32_t ruleWord = local ? rule->GetOptions() : 0;
    // A rule without options of its own reads as the project does: one
    // reading serves all of them.
    SKeptOptions& kept = m_optionsOfRule[local ? rule : nullptr];
    // For example, if the project word goes from 0x4 to 0xC, the next call finds 0x4 kept, reads
    // again and gives the entry a new reading number. `local` is compared as well because a rule
    // word of 0 also stands for a rule without options.
    if (!kept.read || kept.projectWord != projectWord || kept.local != local ||
        kept.ruleWord != ruleWord) {
        kept.options = ReadScannerOptions(rule);
        kept.projectWord = projectWord;
        kept.ruleWord = ruleWord;
        kept.local = local;
        kept.read = true;
        // One counter serves all entries, so no two readings carry the same number. Scanners
        // chosen under the former options stop matching because their number is older.
        kept.reading = ++m_optionReadings;
    }
    return kept;
}

// Without local options the project fills every field. With them the rule's own word and texts
// decide, and the project is used only for the two settings below and to find out whether global
// parts can be shared.
SScannerOptions CVisitorMakeScanner::ReadScannerOptions(CProduction_LINK* rule) const
{
    return Traced("CVisitorMakeScanner::ReadScannerOptions", trace::kMethod, [&] {
        const COptionsProjectGlobal* project = m_pProject->GetProjectOptions();
        if (project == nullptr) throw CWhatErrorInternal("no project options");
        const uint32_t word = project->GetOptionsULong();
        SScannerOptions o;
        // These two are settings of the project alone, so they are read before the paths split.
        o.noAnyFailAlt = project->GetNoAnyFailAlt();
        o.laTokenBuffer = project->GetUseLATokenBuffer();
        if (rule == nullptr || !rule->HasLocalOptions()) {
            o.useGlobalLiteralScanner = Bit(word, kGlobalLiteralScannerBit);
            o.useGlobalRegexScanner = Bit(word, kGlobalRegexScannerBit);
            // The project's ignore settings are by definition the ones the global ignore scanner
            // was made from, so no comparison is needed on this path.
            o.useGlobalIgnore = true;
            o.ignoreWhiteSpace = Bit(word, kIgnoreWhiteSpaceBit);
            o.useIgnoreRegex = Bit(word, kUseIgnoreRegexBit);
            o.ignoreChars = project->GetIgnoreChars();
            o.ignoreRegex = project->GetIgnoreRegex();
            o.caseSensitive = Bit(word, kCaseSensitiveBit);
            o.separated = Bit(word, kSeparatedBit);
            o.testAllLiterals = Bit(word, kTestAllLiteralsBit);
            o.testAllLiteralsAlways = project->GetTestAllLiteralsAlways();
            o.testAllRegexsAlways = project->GetTestAllRegexsAlways();
            o.inclusionName = project->GetInclusionProd();
            return o;
        }
        const uint32_t own = rule->GetOptions();
        // A global part serves only scanners that read text as it does.
        const bool sameReading = Bit(own, kCaseSensitiveBit) == Bit(word, kCaseSensitiveBit) &&
                                 Bit(own, kSeparatedBit) == Bit(word, kSeparatedBit);
        // With a project word of 0x404 and a rule word of 0x400, the rule asks for the global
        // literal scanner but differs in case sensitivity. `sameReading` is then false and the
        // rule gets a literal part of its own.
        o.useGlobalLiteralScanner = sameReading && Bit(own, kGlobalLiteralScannerBit);
        o.useGlobalRegexScanner = sameReading && Bit(own, kGlobalRegexScannerBit);
        o.useIgnoreRegex = Bit(own, kUseIgnoreRegexBit);
        // A rule has a single ignore text. Its 0x100 bit decides whether that text is a list of
        // characters or a pattern, and so which project text it is compared with.
        const std::string text = rule->GetIgnoreChars();
        const bool projectRegex = Bit(word, kUseIgnoreRegexBit);
        // Both the kind and the text must agree. If the project ignores the characters "ab" and
        // the rule has the text "ab" with the regex bit set, the kinds differ and the rule gets
        // its own ignore scanner.
        o.useGlobalIgnore =
            o.useIgnoreRegex == projectRegex &&
            text == (projectRegex ? project->GetIgnoreRegex() : project->GetIgnoreChars());
        o.ignoreWhiteSpace = Bit(own, kIgnoreWhiteSpaceBit);
        // Both fields take the same text, as `MakeIgnoreScanner` looks only at the one that
        // `useIgnoreRegex` selects.
        o.ignoreChars = text;
        o.ignoreRegex = text;
        o.caseSensitive = Bit(own, kCaseSensitiveBit);
        o.separated = Bit(own, kSeparatedBit);
        o.testAllLiterals = Bit(own, kTestAllLiteralsBit);
        o.testAllLiteralsAlways = Bit(own, kTestAllLiteralsAlwaysBit);
        o.testAllRegexsAlways = Bit(own, kTestAllRegexsAlwaysBit);
        o.inclusionName = rule->GetLocalInclusionProdName();
        return o;
    });
}

// ---------------------------------------------------------------------------
// parts

CMVLiteralScanner* CVisitorMakeScanner::GetLiteralScanner(const CBSet& tokens, bool useGlobal,
                                                          bool testAllLiteralsAlways,
                                                          bool ignoreCase)
{
    // Literals are found by elimination: what is neither a regex nor a dynamic token stays in the
    // set. Returns null when no literal part is needed. A new scanner belongs to the store, so
    // callers must not delete the result.
    return Traced(
        "CVisitorMakeScanner::GetLiteralScanner", trace::kMethod, [&]() -> CMVLiteralScanner* {
            if (tokens.IsEmpty()) return nullptr;
            CBSet literals = tokens;
            literals.Subtract(m_pStore->GetAllRegexSet());
            literals.Subtract(m_pStore->GetAllDynamicSet());
            if (useGlobal) {
                // With `testAllLiteralsAlways` the global scanner is returned even if none of the
                // tokens is a literal. An empty token set has already returned null above,
                // whatever the flags say.
                if (!literals.IsEmpty() || testAllLiteralsAlways)
                    return m_pStore->GetGlobalLiteralScanner();
                return nullptr;
            }
            if (literals.IsEmpty()) return nullptr;
            auto key = std::make_unique<SScannerKey>();
            key->m_Symnos = std::move(literals);
            // The literal scanner is not told about separation, so the key holds a fixed value.
            // Rules that differ only in that option then share one scanner.
            key->m_bSeparated = true;
            key->m_bIgnoreCase = ignoreCase;
            // The key must be complete in its set and flags before the lookup. Its token list is
            // filled only after a miss, and from the key's own set, because `literals` has been
            // moved from.
            if (CMVLiteralScanner* found = m_pStore->FindLiteralScanner(key.get())) return found;
            const CBSet& symbols = key->m_Symnos;
            key->m_vSymTokens.reserve(symbols.Count());
            for (int32_t n = symbols.First(); n != -1; n = symbols.Next(n))
                key->m_vSymTokens.push_back(m_pStore->TokenAt(n));
            // The scanner receives the address of the vector inside the key. That address stays
            // good after insertion because the same heap object is handed to the store, so the key
            // must not be copied or moved from here on.
            auto scanner = std::make_unique<CMVLiteralScanner>(&key->m_vSymTokens, ignoreCase);
            scanner->Parse();
            // Both objects are still held by their smart pointers here, so a refused insertion
            // frees them when the exception leaves. They are released only after the store has
            // accepted them.
            if (!m_pStore->InsertLiteralScanner(key.get(), scanner.get()))
                throw CWhatErrorInternal("could not insert literal scanner");
            key.release();  // NOLINT(bugprone-unused-return-value): the store owns the key now
            return scanner.release();
        });
}

CMVRegexScanner* CVisitorMakeScanner::GetRegexScanner(const CBSet& tokens, bool useGlobal,
                                                      bool testAllRegexsAlways, bool separated,
                                                      bool ignoreCase)
{
    // Mirrors `GetLiteralScanner` with the sets exchanged: what is neither a literal nor a dynamic
    // token counts as a pattern. Separation does reach the regex scanner, so here it is part of
    // the key.
    return Traced(
        "CVisitorMakeScanner::GetRegexScanner", trace::kMethod, [&]() -> CMVRegexScanner* {
            if (tokens.IsEmpty()) return nullptr;
            CBSet patterns = tokens;
            patterns.Subtract(m_pStore->GetAllLiteralSet());
            patterns.Subtract(m_pStore->GetAllDynamicSet());
            if (useGlobal) {
                // The end of input and the empty token are not sorted out on this path. A set
                // holding only one of them still gets the global scanner.
                if (!patterns.IsEmpty() || testAllRegexsAlways)
                    return m_pStore->GetGlobalRegexScanner();
                return nullptr;
            }
            if (patterns.IsEmpty()) return nullptr;
            // The end of input and the empty token are read without a pattern.
            if (patterns.Count() == 1 &&
                (patterns.Contains(morva::kTokenEof) || patterns.Contains(morva::kTokenEps)))
                return nullptr;
            // The lookup uses a key on the stack, and a heap key is made only on a miss. The set
            // is copied into it, not moved, because the loop below still runs over `patterns`.
            SScannerKey wanted;
            wanted.m_Symnos = patterns;
            wanted.m_bSeparated = separated;
            wanted.m_bIgnoreCase = ignoreCase;
            if (CMVRegexScanner* found = m_pStore->FindRegexScanner(&wanted)) return found;
            auto key = std::make_unique<SScannerKey>(std::move(wanted));
            for (int32_t n = patterns.First(); n != -1; n = patterns.Next(n))
                key->m_vSymTokens.push_back(m_pStore->TokenAt(n));
            auto scanner =
                std::make_unique<CMVRegexScanner>(&key->m_vSymTokens, ignoreCase, separated);
            scanner->Parse();
            if (!m_pStore->InsertRegexScanner(key.get(), scanner.get()))
                throw CWhatErrorInternal("could not insert regex scanner");
            key.release();  // NOLINT(bugprone-unused-return-value): the store owns the key now
            return scanner.release();
        });
}

CMVIgnoreScanner* CVisitorMakeScanner::MakeIgnoreScanner(
    // Characters then pattern, as the option reads.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    bool useIgnoreRegex, const std::string& chars, const std::string& pattern, int32_t missingId,
    const std::string& ruleName, bool emptyCharsToo)
{
    // Serves both `GetIgnoreScanner` forms. Scanners for patterns and for characters are filed
    // separately, the first under the pattern text and the second under the text `SymName` makes
    // of the characters.
    return Traced("CVisitorMakeScanner::MakeIgnoreScanner", trace::kMethod,
                  [&]() -> CMVIgnoreScanner* {
                      if (useIgnoreRegex) {
                          // A pattern such as `Blank` has no meta characters and is looked up as a
                          // token, while one such as `[ab]+` is used as written. An empty pattern
                          // also goes to the token lookup, and ends in the token error if nothing
                          // is found.
                          std::string source = pattern;
                          // A pattern without meta characters names a token.
                          if (source.empty() || utl::IsLiteralRegex(source)) {
                              const CToken* token = m_pProject->FindToken(source);
                              if (token == nullptr)
                                  throw CMVTokenError(missingId, scannerpart::kIgnorePrefix,
                                                      ruleName, scannerpart::kScannerPage, 0);
                              source = token->EvalRegexText(false, false);
                          }
                          // The search uses the text after a token name has been replaced by its
                          // regex. A rule that names the token and a rule that spells out the same
                          // regex therefore get the same scanner.
                          if (CMVIgnoreScanner* found = m_pStore->FindIgnoreRegexScanner(source))
                              return found;
                          auto scanner = std::make_unique<CMVIgnoreScanner>();
                          scanner->SetIgnoreRegex(source);
                          scanner->Parse();
                          if (!m_pStore->InsertIgnoreRegexScanner(source, scanner.get()))
                              throw CWhatErrorInternal("could not insert ignore scanner");
                          return scanner.release();
                      }
                      const std::string key = SymName(chars);
                      // The lookup comes before the test for empty characters. Once a rule has
                      // filed a scanner for empty characters, a call with `emptyCharsToo` false
                      // finds it as well.
                      if (CMVIgnoreScanner* found = m_pStore->FindIgnoreCharScanner(key))
                          return found;
                      // For the project, no characters to ignore means no ignore part. A rule that
                      // ignores nothing gets a real, empty scanner instead.
                      if (chars.empty() && !emptyCharsToo) return nullptr;
                      auto scanner = std::make_unique<CMVIgnoreScanner>();
                      scanner->SetIgnoreChars(chars);
                      if (!m_pStore->InsertIgnoreCharScanner(key, scanner.get()))
                          throw CWhatErrorInternal("could not insert ignore scanner");
                      return scanner.release();
                  });
}

CMVIgnoreScanner* CVisitorMakeScanner::GetIgnoreScanner(bool useIgnoreRegex,
                                                        const std::string& chars,
                                                        const std::string& pattern)
{
    // The form for the global scanners, which belong to no rule, so an error carries no rule name.
    return Traced("CVisitorMakeScanner::GetIgnoreScanner(bool", trace::kMethod, [&] {
        return MakeIgnoreScanner(useIgnoreRegex, chars, pattern, kMissingGlobalIgnoreToken, "",
                                 /*emptyCharsToo=*/false);
    });
}

CMVIgnoreScanner* CVisitorMakeScanner::GetIgnoreScanner(CProduction_LINK* rule,
                                                        bool useGlobalIgnore, bool useIgnoreRegex,
                                                        const std::string& chars,
                                                        const std::string& pattern)
{
    return Traced("CVisitorMakeScanner::GetIgnoreScanner(CProduction_LINK*", trace::kMethod,
                  [&]() -> CMVIgnoreScanner* {
                      // The characters and the pattern play no part in this case.
                      // `ReadScannerOptions` has already found them equal to the project's, or the
                      // rule has no options of its own.
                      if (useGlobalIgnore) return m_pStore->GetGlobalIgnoreScanner();
                      return MakeIgnoreScanner(
                          useIgnoreRegex, chars, pattern, kMissingLocalIgnoreToken,
                          rule ? rule->GetName() : std::string(), /*emptyCharsToo=*/true);
                  });
}

CMVSkipScanner* CVisitorMakeScanner::GetSkipScanner(int32_t skipSym, bool separated,
                                                    bool ignoreCase)
{
    // Returns the scanner that looks for the stop tokens of the skip symbol, or null if there is
    // nothing to skip. The token list is kept in the skip node itself, so making a scanner changes
    // that node.
    return Traced("CVisitorMakeScanner::GetSkipScanner", trace::kMethod, [&]() -> CMVSkipScanner* {
        // -1 says that no skip follows. Any other number has to be known to the store, and an
        // unknown one is an internal error.
        if (skipSym == -1) return nullptr;
        CProduction_SKIP* skip = m_pStore->FindSkip(skipSym);
        if (skip == nullptr)
            throw CWhatErrorInternal(
                GetEngineTextWithParam(kSkipTokenNotFoundText, utl::itos(skipSym).c_str()));
        if (skip->GetSkipSet().IsEmpty()) return nullptr;
        // Dynamic tokens have no text before a run: the skip cannot stop at them.
        skip->SkipSetDelItem(m_pStore->GetAllDynamicSet());
        // The set was reduced in the node before this lookup, so finding and filing both see the
        // reduced set. Tokens are appended to the node's list only after a miss, so a skip whose
        // scanner is filed does not get them twice.
        if (CMVSkipScanner* found = m_pStore->FindSkipScanner(skip)) return found;
        const CBSet stops = skip->GetSkipSet();
        for (int32_t n = stops.First(); n != -1; n = stops.Next(n)) {
            CToken* token = m_pStore->TokenAt(n);
            if (token == nullptr)
                throw CWhatErrorInternal(
                    GetEngineTextWithParam(kTokenNotFoundText, utl::itos(n).c_str()));
            skip->GetTokens().push_back(token);
        }
        // The scanner is given the address of the node's token list, so the list must be filled
        // before this line and the skip node has to stay alive.
        auto scanner = std::make_unique<CMVSkipScanner>(&skip->GetTokens(), skip->GetNoFailAlt(),
                                                        skip->GetNoFail(), ignoreCase, separated);
        // The alternatives have to be added before `Parse` is called.
        const CBSet& alternatives = skip->GetAltsSet();
        for (int32_t n = alternatives.First(); n != -1; n = alternatives.Next(n))
            scanner->AddAlternative(n);
        scanner->Parse();
        if (!m_pStore->InsertSkipScanner(skip, scanner.get()))
            throw CWhatErrorInternal("could not insert skip scanner");
        CMVSkipScanner* made = scanner.release();
        // Done only for a newly made scanner. One found above is returned with the symbol it
        // already has.
        made->SetSkipSym(m_pStore->FindToken(skip->GetName()));
        return made;
    });
}

// ---------------------------------------------------------------------------
// combined scanners

CMVScanner* CVisitorMakeScanner::CombinedScanner(const std::string& name, const CBSet* tokens,
                                                 const CBSet& dynamic,
                                                 const SScannerOptions& options,
                                                 CMVIgnoreScanner* ignore,
                                                 CMVLiteralScanner* literal, CMVRegexScanner* regex)
{
    // Joins the parts into one scanner or finds an equal one in the store. It returns null if
    // there is no part and no dynamic token, so callers must expect a node without a scanner.
    return Traced("CVisitorMakeScanner::CombinedScanner", trace::kMethod, [&]() -> CMVScanner* {
        if (ignore == nullptr && literal == nullptr && regex == nullptr && dynamic.IsEmpty())
            return nullptr;
        // Testing every literal of the global part, the admissible set makes
        // no difference to the scan.
        // (The found scanner tests every literal too: the settings are compared.)
        const bool sameFirst = !(options.useGlobalLiteralScanner && options.testAllLiterals);
        // With both flags on, nodes admitting {3, 5} and {3, 9} can share a scanner if their
        // parts, dynamic tokens, inclusion name and these settings agree. With either flag off
        // their token sets are compared too.
        const SScannerSettings settings{options.separated, options.IgnoreCase(),
                                        options.testAllLiterals};
        if (CMVScanner* found = m_pStore->FindScanner(ignore, literal, regex, sameFirst, tokens,
                                                      &dynamic, options.inclusionName, settings))
            return found;
        auto scanner = std::make_unique<CMVScanner>(name, tokens);
        scanner->AddDynSymnos(&dynamic);
        scanner->IgnoreCase(options.IgnoreCase());
        scanner->IgnoreWhitespace(options.ignoreWhiteSpace);
        scanner->SetSeparated(options.separated);
        scanner->SetNoAnyFailAlt(options.noAnyFailAlt);
        scanner->SetTestAllLiterals(options.testAllLiterals);
        scanner->SetUseGlobalIgnore(options.useGlobalIgnore);
        scanner->SetUseGlobalLiteralScanner(options.useGlobalLiteralScanner);
        scanner->SetUseGlobalRegexScanner(options.useGlobalRegexScanner);
        scanner->SetLiteralScanner(literal);
        scanner->SetRegexScanner(regex);
        scanner->SetIgnoreScanner(ignore);
        scanner->SetInclusionName(options.inclusionName);
        // The store takes over the scanner with this call, and the plain pointer is only handed
        // back to the caller.
        CMVScanner* made = scanner.release();
        m_pStore->InsertScanner(made);
        return made;
    });
}

CMVScanner* CVisitorMakeScanner::GetScanner(CProduction* node, CProduction_LINK* rule,
                                            bool bInclusion)
{
    // Chooses the scanner for a node and sets the node's skip scanner on the way. For an
    // inclusion, the following tokens and the skip symbol come from the linked rule instead of the
    // node, so `rule` must not be null then.
    return Traced("CVisitorMakeScanner::GetScanner", trace::kMethod, [&] {
        const SKeptOptions& kept = KeptOptions(rule);
        const SScannerOptions& o = kept.options;
        const CBSet* tokens = bInclusion ? rule->GetNextSet() : node->GetNextSet();
        // The remembered scanners are plain pointers into the store. When its refiling count has
        // moved they may no longer be the filed ones, so all of them are forgotten and chosen
        // again.
        if (m_chosenAtRefiling != m_pStore->ScannerRefilings()) {
            m_chosenScanners.clear();
            m_chosenAtRefiling = m_pStore->ScannerRefilings();
        }
        // The hash only narrows the search. Two different sets may both hash to 17, and the full
        // comparison of the sets below tells them apart.
        const std::size_t hash = tokens->Hash();
        const auto [from, to] = m_chosenScanners.equal_range(hash);
        const auto same = std::find_if(from, to, [&](const auto& entry) {
            // The address of the kept options is not enough, since a rule whose options were read
            // again keeps its entry. The reading number is what rules out choices made under the
            // old options.
            const SChosenScanner& c = entry.second;
            return c.kept == &kept && c.reading == kept.reading && c.inclusion == bInclusion &&
                   c.tokens == *tokens;
        });
        CMVScanner* scanner = nullptr;
        // A remembered null is a valid answer too, so a hit is told by the iterator and not by the
        // pointer.
        if (same != to) {
            scanner = same->second.scanner;
        } else {
            CMVIgnoreScanner* ignore = GetIgnoreScanner(rule, o.useGlobalIgnore, o.useIgnoreRegex,
                                                        o.ignoreChars, o.ignoreRegex);
            // An inclusion never takes the global literal or regex part. Parts are made for
            // exactly the tokens that may follow, whatever the options say.
            CMVLiteralScanner* literal =
                GetLiteralScanner(*tokens, o.useGlobalLiteralScanner && !bInclusion,
                                  o.testAllLiteralsAlways, o.IgnoreCase());
            CMVRegexScanner* regex =
                GetRegexScanner(*tokens, o.useGlobalRegexScanner && !bInclusion,
                                o.testAllRegexsAlways, o.separated, o.IgnoreCase());
            // Given dynamic tokens {4, 9} in the sub-grammar and admissible tokens {2, 9}, the
            // scanner gets {9} without the lookahead token buffer and {4, 9} with it.
            CBSet dynamic = m_pStore->GetAllSubDynsSet();
            if (!o.laTokenBuffer) dynamic.Intersect(*tokens);
            // The registry names every scanner it files, so a node's own
            // name would be replaced before anything reads it.
            scanner = CombinedScanner(std::string(), tokens, dynamic, o, ignore, literal, regex);
            // Remembered only after every part has been made, so a call that throws leaves no
            // entry behind.
            m_chosenScanners.emplace(
                hash, SChosenScanner{&kept, kept.reading, bInclusion, *tokens, scanner});
        }
        // The skip scanner is set outside the remembered choice, because two nodes with equal
        // token sets can have different skip symbols. A symbol of -1 sets it to null.
        const int32_t skipSym = bInclusion ? rule->GetNextSkipSym() : node->GetNextSkipSym();
        node->SetSkipScanner(GetSkipScanner(skipSym, o.separated, o.IgnoreCase()));
        return scanner;
    });
}

CMVScanner* CVisitorMakeScanner::MakeGlobalScanner(const std::string& name, bool bAny, bool bGlobal)
{
    return Traced("CVisitorMakeScanner::MakeGlobalScanner", trace::kMethod, [&] {
        // Taken as a copy, since the flags are changed below and the kept options are shared by
        // every rule without options of its own.
        SScannerOptions o = GetScannerOptions(nullptr);
        bool global = bGlobal;
        // If the project already has all four flags on, the ANY scanner is made with the options
        // unchanged. If even one is off, all four are switched on, in this copy only.
        if (bAny && !(o.testAllLiterals && o.useGlobalIgnore && o.useGlobalLiteralScanner &&
                      o.useGlobalRegexScanner)) {
            // ANY accepts every token: it reads with everything there is.
            o.testAllLiterals = o.useGlobalIgnore = true;
            o.useGlobalLiteralScanner = o.useGlobalRegexScanner = true;
            global = true;
        }
        CMVIgnoreScanner* ignore = GetIgnoreScanner(o.useIgnoreRegex, o.ignoreChars, o.ignoreRegex);
        // For the global scanner itself the global part is not requested. The literal part is made
        // from all literals of the sub-grammar.
        CMVLiteralScanner* literal = GetLiteralScanner(m_pStore->GetAllSubLiteralsSet(),
                                                       o.useGlobalLiteralScanner && !global,
                                                       o.testAllLiteralsAlways, o.IgnoreCase());
        CMVRegexScanner* regex =
            GetRegexScanner(m_pStore->GetAllSubRegexsSet(), o.useGlobalRegexScanner && !bGlobal,
                            o.testAllRegexsAlways, o.separated, o.IgnoreCase());
        const CBSet* tokens = &m_pStore->GetAllSubTokensSet();
        CBSet dynamic = m_pStore->GetAllSubDynsSet();
        if (!o.laTokenBuffer) dynamic.Intersect(*tokens);
        return CombinedScanner(name, tokens, dynamic, o, ignore, literal, regex);
    });
}

void CVisitorMakeScanner::MakeGlobalScanners(const std::string& startRuleName)
{
    // The order matters: making the ANY scanner can fetch global parts from the store, so the
    // global scanner has to be set first. The store parses the global scanner last, with the
    // project's own reading settings.
    Traced("CVisitorMakeScanner::MakeGlobalScanners", trace::kMethod, [&] {
        m_pStore->SetGlobalScanner(MakeGlobalScanner("e_globalscanner_" + startRuleName,
                                                     /*bAny=*/false, /*bGlobal=*/true));
        m_pStore->SetGlobalAnyScanner(MakeGlobalScanner("e_globalanyscanner_" + startRuleName,
                                                        /*bAny=*/true, /*bGlobal=*/false));
        const COptionsProjectGlobal* project = m_pProject->GetProjectOptions();
        m_pStore->ParseGlobalScanner(project->GetSeparated(), project->GetCaseSensitive());
    });
}

void CVisitorMakeScanner::UseAnyScanner(CProduction* node)
{
    Traced("CVisitorMakeScanner::UseAnyScanner", trace::kMethod, [&] {
        CMVScanner* any = m_pStore->GetGlobalAnyScanner();
        // A sub-grammar without tokens and without ignorable text has no ANY
        // scanner, and nothing for the node to read with either.
        if (any == nullptr) return;
        // The skip scanner follows the reading settings of the ANY scanner and not those of the
        // node's rule, so both read the text in the same way.
        node->SetNextScanner(any);
        node->SetSkipScanner(
            GetSkipScanner(node->GetNextSkipSym(), any->GetSeparated(), any->GetIgnoreCase()));
    });
}

bool CVisitorMakeScanner::MakeScanner(CProduction* node, CProduction_LINK* rule)
{
    // Returns false only if `TestContinue` asks to stop. True does not promise a scanner, because
    // `GetScanner` and the ANY scanner may both yield null.
    return Traced("CVisitorMakeScanner::MakeScanner", trace::kMethod, [&] {
        // A node keeps the scanner it has, so walking it again costs little. A node left with null
        // is tried again on the next call.
        if (node->GetNextScanner() != nullptr) return true;
        if (!TestContinue()) return false;
        if (!node->ExpectingAny())
            node->SetNextScanner(GetScanner(node, rule, /*bInclusion=*/false));
        else
            UseAnyScanner(node);
        return true;
    });
}

void CVisitorMakeScanner::MakeInclusionScanner(CProduction_INCL* node)
{
    // Works like `MakeScanner` for an inclusion, but takes the rule from the node's link and does
    // not ask `TestContinue`.
    Traced("CVisitorMakeScanner::MakeInclusionScanner", trace::kMethod, [&] {
        if (node->GetNextScanner() != nullptr) return;
        CProduction_LINK* rule = node->GetLink();
        if (rule == nullptr) throw CWhatErrorInternal("incl without link");
        if (node->ExpectingAny()) {
            UseAnyScanner(node);
            return;
        }
        CMVScanner* scanner = GetScanner(node, rule, /*bInclusion=*/true);
        node->SetNextScanner(scanner);
        // The test is needed because `GetScanner` gives null when nothing that follows can be
        // read.
        if (scanner != nullptr) scanner->SetInclusion(node);
    });
}

// ---------------------------------------------------------------------------
// the walk

void CVisitorMakeScanner::operator()(CProduction_LINK* head)
{
    // The head is passed twice because it is both the node visited and the rule whose options
    // apply to it.
    Traced("CVisitorMakeScanner::operator()", trace::kMethod, [&] {
        if (head != nullptr) head->Accept(*this, head);
    });
}

// Has two roles. During a running walk it only adds the chain to the list and returns; otherwise
// it starts a walk and works the list off in a loop. The call stack therefore does not grow with
// the nesting of the grammar.
void CVisitorMakeScanner::WalkChain(CProduction* first, CProduction_LINK* rule)
{
    if (first == nullptr) return;
    if (m_pChains != nullptr) {
        m_pChains->push_back({first, rule});
        return;
    }
    // The break questions of the nodes (`CompBreak`) share their answers,
    // which the scanners do not change.
    const CChainAnswersPass pass;
    std::vector<SChainToWalk> chains{{first, rule}};
    // Marks the walk as running for as long as it is in scope. The destructor clears the mark even
    // if a visit throws; otherwise later calls would add to a list that no longer exists. It is
    // declared after `chains`, so it goes first.
    struct SRunning {
        SRunning(CVisitorMakeScanner& visitor, std::vector<SChainToWalk>* list) : self(visitor)
        {
            self.m_pChains = list;
        }
        ~SRunning() { self.m_pChains = nullptr; }
        CVisitorMakeScanner& self;
    } running(*this, &chains);
    // The nodes come in the order of a walk that descends into each nested
    // chain and called rule where it meets it: the chains a node lists are
    // walked next, in the order listed, before the rest of its own chain.
    while (!chains.empty()) {
        SChainToWalk& top = chains.back();
        // The node and its rule are copied out because `top` dangles after the pop below, and also
        // when the visit lists more chains and the vector grows.
        CProduction* node = top.next;
        CProduction_LINK* const nodeRule = top.rule;
        // The sibling chain ends after an inclusion and a BREAK.
        top.next = node->IsInclusion() || node->GetType() == ENodeKind::BR ? nullptr
                                                                           : node->GetNextSibling();
        if (top.next == nullptr) chains.pop_back();
        // Counted after the pop, so the part from here on is exactly what this visit adds.
        const size_t listed = chains.size();
        node->Accept(*this, nodeRule);
        // The list is worked from its end. If node A is followed by B and lists the chains X and
        // Y, the list reads B, X, Y after the visit and B, Y, X after the reversal. X is then
        // walked first, Y next and B last.
        std::reverse(chains.begin() + static_cast<std::ptrdiff_t>(listed), chains.end());
    }
}

// Asks a node its break question unless the answer is known to change nothing. Outside a running
// walk the question is always asked; inside one `rule` must not be null.
void CVisitorMakeScanner::CompBreakOf(CProduction* node, CProduction_LINK* rule)
{
    // A node's question walks the rest of its chain and the chains nested in
    // it, never a called rule: within a running walk every node met in
    // `rule`'s chains lies in its body, so without a BREAK or EXIT there the
    // answers are all no, and a no changes nothing.
    if (m_pChains != nullptr && !RuleHoldsBreak(rule)) return;
    node->CompBreak();
}

bool CVisitorMakeScanner::RuleHoldsBreak(CProduction_LINK* rule)
{
    // One lookup both finds and reserves the entry, so the chains of a rule are searched once. The
    // answer is kept as long as the visitor, so the rule must not gain a BREAK or EXIT after it
    // was first asked.
    const auto [entry, added] = m_ruleBreaks.try_emplace(rule, false);
    if (added) entry->second = ChainsHoldBreak(rule->GetFirstChild());
    return entry->second;
}

bool CVisitorMakeScanner::Visit(CProduction*, CProduction_LINK*)
{
    // The fallback for a node kind without a visit of its own. A new kind needs an overload here,
    // or the walk ends with this exception.
    return Traced("CVisitorMakeScanner::Visit(CProduction*", trace::kMethod,
                  []() -> bool { throw CWhatError("must not be called"); });
}

bool CVisitorMakeScanner::Visit(CProduction_LINK* node, CProduction_LINK*)
{
    return Traced("CVisitorMakeScanner::Visit(CProduction_LINK*", trace::kMethod, [&] {
        // Each rule is walked once per visitor. This also ends the recursion of a grammar: a rule
        // that calls itself comes back here, is found in the set and returns.
        if (!m_visitedRules.insert(node).second) return true;
        node->CompBreak();
        // Other rule heads get no scanner of their own. The rule passes itself as `rule`, so its
        // own options apply to its scanner and to its whole chain, whoever called it.
        if (node->GetParseState() == CProduction_LINK::kStartParsed ||
            Bit(node->GetOptions(), kCreateInterfaceBit))
            MakeScanner(node, node);
        WalkChain(node->GetFirstChild(), node);
        return true;
    });
}

bool CVisitorMakeScanner::Visit(CProduction_NT* node, CProduction_LINK* rule)
{
    // The first child is the head of the called rule. Passing the caller's `rule` on does no harm,
    // because the visit of a head ignores that argument and uses the head instead.
    return Traced("CVisitorMakeScanner::Visit(CProduction_NT*", trace::kMethod, [&] {
        CompBreakOf(node, rule);
        MakeScanner(node, rule);
        // A rule not walked yet lists its chain for the running walk.
        if (CProduction* called = node->GetFirstChild()) called->Accept(*this, rule);
        return true;
    });
}

bool CVisitorMakeScanner::Visit(CProduction_T* node, CProduction_LINK* rule)
{
    return Traced("CVisitorMakeScanner::Visit(CProduction_T*", trace::kMethod, [&] {
        CompBreakOf(node, rule);
        MakeScanner(node, rule);
        return true;
    });
}

bool CVisitorMakeScanner::Visit(CProduction_ANY* node, CProduction_LINK* rule)
{
    // Handled like a terminal. Whether the node gets the global ANY scanner is decided in
    // `MakeScanner` by `ExpectingAny`, not by the kind of node.
    return Traced("CVisitorMakeScanner::Visit(CProduction_ANY*", trace::kMethod, [&] {
        CompBreakOf(node, rule);
        MakeScanner(node, rule);
        return true;
    });
}

bool CVisitorMakeScanner::Visit(CProduction_ALT* node, CProduction_LINK* rule)
{
    // A branching node gets no scanner here; only the nodes in its chains do. The nested chains
    // pass on the same `rule`, since they belong to its body. The visits of the other nesting
    // kinds below work the same way.
    return Traced("CVisitorMakeScanner::Visit(CProduction_ALT*", trace::kMethod, [&] {
        CompBreakOf(node, rule);
        ForEachChildChain(node, [&](CProduction* chain) { WalkChain(chain, rule); });
        return true;
    });
}

bool CVisitorMakeScanner::Visit(CProduction_OPT* node, CProduction_LINK* rule)
{
    return Traced("CVisitorMakeScanner::Visit(CProduction_OPT*", trace::kMethod, [&] {
        CompBreakOf(node, rule);
        ForEachChildChain(node, [&](CProduction* chain) { WalkChain(chain, rule); });
        return true;
    });
}

bool CVisitorMakeScanner::Visit(CProduction_OREP* node, CProduction_LINK* rule)
{
    return Traced("CVisitorMakeScanner::Visit(CProduction_OREP*", trace::kMethod, [&] {
        CompBreakOf(node, rule);
        ForEachChildChain(node, [&](CProduction* chain) { WalkChain(chain, rule); });
        return true;
    });
}

bool CVisitorMakeScanner::Visit(CProduction_REP* node, CProduction_LINK* rule)
{
    return Traced("CVisitorMakeScanner::Visit(CProduction_REP*", trace::kMethod, [&] {
        CompBreakOf(node, rule);
        ForEachChildChain(node, [&](CProduction* chain) { WalkChain(chain, rule); });
        return true;
    });
}

bool CVisitorMakeScanner::Visit(CProduction_COUNT* node, CProduction_LINK* rule)
{
    return Traced("CVisitorMakeScanner::Visit(CProduction_COUNT*", trace::kMethod, [&] {
        CompBreakOf(node, rule);
        ForEachChildChain(node, [&](CProduction* chain) { WalkChain(chain, rule); });
        return true;
    });
}

bool CVisitorMakeScanner::Visit(CProduction_COND* node, CProduction_LINK* rule)
{
    return Traced("CVisitorMakeScanner::Visit(CProduction_COND*", trace::kMethod, [&] {
        CompBreakOf(node, rule);
        ForEachChildChain(node, [&](CProduction* chain) { WalkChain(chain, rule); });
        return true;
    });
}

bool CVisitorMakeScanner::Visit(CProduction_IF* node, CProduction_LINK* rule)
{
    // Unlike the other nesting kinds, the break question goes to the heads of the two branches and
    // not to the node. Either branch may be absent.
    return Traced("CVisitorMakeScanner::Visit(CProduction_IF*", trace::kMethod, [&] {
        if (CProduction* branch = node->GetIfBranch()) CompBreakOf(branch, rule);
        if (CProduction* branch = node->GetElseBranch()) CompBreakOf(branch, rule);
        ForEachChildChain(node, [&](CProduction* chain) { WalkChain(chain, rule); });
        return true;
    });
}

bool CVisitorMakeScanner::Visit(CProduction_INCL* node, CProduction_LINK* rule)
{
    // Makes no scanner for the inclusion itself, which is the job of `MakeInclusionScanner`. It
    // only lets the included rule be walked.
    return Traced("CVisitorMakeScanner::Visit(CProduction_INCL*", trace::kMethod, [&] {
        CompBreakOf(node, rule);
        if (CProduction* included = node->GetFirstChild()) included->Accept(*this, rule);
        return true;
    });
}

bool CVisitorMakeScanner::Visit(CProduction_SKIP* node, CProduction_LINK* rule)
{
    // A skip node gets no scanner from its own visit. Its skip scanner is made when a node names
    // it as the next skip symbol.
    return Traced("CVisitorMakeScanner::Visit(CProduction_SKIP*", trace::kMethod, [&] {
        CompBreakOf(node, rule);
        return true;
    });
}

bool CVisitorMakeScanner::Visit(CProduction_SEM*, CProduction_LINK*)
{
    // A semantic action reads no input, so there is nothing to prepare.
    return Traced("CVisitorMakeScanner::Visit(CProduction_SEM*", trace::kMethod,
                  [] { return true; });
}

bool CVisitorMakeScanner::Visit(CProduction_BR*, CProduction_LINK*)
{
    // Nothing to do for the node itself. `WalkChain` already ends the chain after it, so siblings
    // behind a BREAK are not reached through this chain.
    return Traced("CVisitorMakeScanner::Visit(CProduction_BR*", trace::kMethod,
                  [] { return true; });
}
