// The parse-state interface: the context of one parse as generated parsers,
// the engine's production graph and the interpreter plug-in see it.
//
// A parse state holds the input with its token buffer, the scanners of the
// current position, the stacks of the rules and inclusions entered, the state
// code, the look-ahead and last-rule texts, the rule and branch indexes, and
// the plug-in that holds output, messages, runtime literals and file names.
// The interpreter plug-in is built separately and calls states only through
// these virtual operations, so their order (152 with the destructor) is part
// of the interface between the libraries and must never change; the engine's
// states add their own operations after the last one.
// Positions are pointers into the caller's input, which outlives the parse;
// offsets count characters from the input begin.
// No data and no behaviour here: `CMV_ParseState` (pstate.h) implements it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "foundation/export.h"
#include "runtime/indent.h"
#include "runtime/message.h"
#include "runtime/scanner.h"
#include "runtime/skipscanner.h"
#include "runtime/symbol.h"

namespace morva {

template <class C>
class CMV_ParseStatePluginAbs;

template <class C>
class KIV_EXPORT CMV_ParseStateAbs {
public:
    using Ptr = const C*;  // a place in the input
    using String = std::basic_string<C>;
    using Plugin = CMV_ParseStatePluginAbs<C>;
    using Scanner = CMV_Scanner<C>;
    using SkipScanner = CMV_SkipScanner<C>;
    using SymbolCallback = const symbol<C>* (*)(int32_t tokenNumber);
    using NameCallback = const C* (*)(int32_t index);

    CMV_ParseStateAbs() = default;
    CMV_ParseStateAbs(const CMV_ParseStateAbs&) = delete;
    CMV_ParseStateAbs& operator=(const CMV_ParseStateAbs&) = delete;

    // ---- start, token and sub-expression access (1-12) ----
    virtual ~CMV_ParseStateAbs() = default;
    virtual void SetInput(uint8_t bufferKind, Ptr begin, Ptr position, Ptr end, int32_t line,
                          int32_t column) = 0;
    virtual int32_t size() = 0;
    virtual int32_t next_size() = 0;
    virtual bool matched_withparam(int32_t index, bool relative) = 0;
    virtual bool next_matched_withparam(int32_t index, bool relative) = 0;
    virtual int32_t length_withparam(int32_t index, bool relative) = 0;
    virtual int32_t next_length_withparam(int32_t index, bool relative) = 0;
    virtual String str_withparam(int32_t index, bool relative) = 0;
    virtual String next_str_withparam(int32_t index, bool relative) = 0;
    virtual String str() = 0;
    virtual String next_str() = 0;

    // ---- look-ahead and last-rule texts (13-22) ----
    virtual Ptr GetLookAheadBegin() = 0;
    virtual Ptr SetLookAheadEnd(Ptr end) = 0;
    virtual String la_str_withparam(int32_t index) = 0;
    virtual String lp_str_withparam(int32_t index) = 0;
    virtual String la_str() = 0;
    virtual String lp_str() = 0;
    virtual String la_copy() = 0;
    virtual String lp_copy() = 0;
    virtual int32_t la_length_withparam(int32_t index) = 0;
    virtual int32_t lp_length_withparam(int32_t index) = 0;

    // ---- input texts, conversions and token identity (23-42) ----
    virtual String TextFrom(int32_t offset) = 0;
    virtual String TextBetween(int32_t from, int32_t to) = 0;
    virtual String copy() = 0;
    virtual String next_copy() = 0;
    virtual int32_t itg_withparam(int32_t index, bool relative) = 0;
    virtual int32_t next_itg_withparam(int32_t index, bool relative) = 0;
    virtual int32_t itg() = 0;
    virtual int32_t next_itg() = 0;
    virtual long double dbl_withparam(int32_t index, bool relative) = 0;
    virtual long double next_dbl_withparam(int32_t index, bool relative) = 0;
    virtual long double dbl() = 0;
    virtual long double next_dbl() = 0;
    virtual bool HasCurrent() = 0;
    virtual int32_t CurrentId() = 0;
    virtual int32_t LastSymbolId() = 0;
    virtual int32_t CurrentSymbolId() = 0;
    virtual int32_t NextSymbolId() = 0;
    virtual const symbol<C>* LastSym() = 0;
    virtual const symbol<C>* CurrentSymbol() = 0;
    virtual const symbol<C>* NextSymbol() = 0;

    // ---- lines, offsets and positions (43-67) ----
    virtual int32_t Line() = 0;
    virtual int32_t Col() = 0;
    virtual int32_t Position() = 0;
    virtual int32_t LastSkipPosition() = 0;
    virtual int32_t LastPosition() = 0;
    virtual int32_t NextPosition() = 0;
    virtual int32_t AfterNextPosition() = 0;
    virtual int32_t NextEndPosition() = 0;
    virtual bool IsLastAtEnd() = 0;
    virtual bool IsSubCall() = 0;
    virtual bool IsLookAhead() = 0;
    virtual int32_t LookAheadLevel() = 0;
    virtual void SetBegin(const Ptr& begin) = 0;
    virtual void SetEnd(const Ptr& end) = 0;
    virtual Ptr End() = 0;
    virtual Ptr Begin() = 0;
    virtual Ptr LastSkipBegin() = 0;
    virtual Ptr LastBegin() = 0;
    virtual Ptr LastEnd() = 0;
    virtual int32_t NextLen() = 0;
    virtual int32_t LastLen() = 0;
    virtual int32_t AfterNextLen() = 0;
    virtual Ptr NextSkipBegin() = 0;
    virtual Ptr NextBegin() = 0;
    virtual bool AtEnd() = 0;

    // ---- accepting and scanning (68-73) ----
    virtual bool Accept(bool keep) = 0;
    virtual bool AcceptSkip(int32_t skipNumber) = 0;
    virtual int32_t GetNext(int32_t branchIndex) = 0;
    virtual int32_t Scan() = 0;
    virtual void Reset(Ptr begin, Ptr position, Ptr end) = 0;
    virtual int32_t TakeMatch() = 0;

    // ---- plug-in access and runtime literal tokens (74-83) ----
    virtual bool HasPlugin() = 0;
    virtual Plugin* GetPlugin() = 0;
    virtual bool AddToken(const String& text, const String& placeholder) = 0;
    virtual bool AddToken(const String& text, const String& placeholder, const String& scope) = 0;
    virtual void ClearTokens(const String& scope) = 0;
    virtual void PushScope(const String& scope) = 0;
    virtual void PopScope() = 0;
    virtual void ClearScopes() = 0;
    virtual String ScopeStr() = 0;
    virtual String SuccessScopeStr() = 0;

    // ---- UseExcept, stop state and messages (84-94) ----
    virtual bool GetUseExcept() = 0;
    virtual void UseExcept(bool on) = 0;
    virtual bool IsStopped() = 0;
    virtual bool ClearStop() = 0;
    virtual bool HasMessages() = 0;
    virtual void ClearMessages() = 0;
    virtual void AddMessageObject(const CMV_Message& message) = 0;
    virtual void AddMessage(const String& text) = 0;
    virtual void AddWarning(const String& text) = 0;
    virtual void AddError(const String& text) = 0;
    virtual void ParseError(const String& text, uint8_t code) = 0;

    // ---- state code, rule and branch indexes, name callbacks (95-112) ----
    virtual uint8_t GetState() = 0;
    virtual void SetState(uint8_t code) = 0;
    virtual void SetExit() = 0;
    virtual bool CanContinue() = 0;
    virtual int32_t GetRuleIndex() = 0;
    virtual int32_t GetBranchIndex() = 0;
    virtual void SetRuleIndex(int32_t index) = 0;
    virtual void SetBranchIndex(int32_t index) = 0;
    virtual void SetSymbolCallback(SymbolCallback callback) = 0;
    virtual void SetRuleNameCallback(NameCallback callback) = 0;
    virtual void SetBranchNameCallback(NameCallback callback) = 0;
    virtual const symbol<C>* SymbolOf(int32_t tokenNumber) = 0;
    virtual const C* ProductionNameText() = 0;
    virtual const C* BranchNameText() = 0;
    virtual const C* TokenNameText() = 0;
    virtual String ProductionName() = 0;
    virtual String BranchName() = 0;
    virtual String TokenName() = 0;

    // ---- counters, file names and parameters, output (113-137) ----
    virtual int32_t GetCounter() = 0;
    virtual void SetCounter(int32_t value) = 0;
    virtual void SetLookAheadMark(int32_t value) = 0;
    virtual int32_t GetLookAheadMark() = 0;
    virtual void SetLookAheadDepth(int32_t value) = 0;
    virtual int32_t GetLookAheadDepth() = 0;
    virtual String SourceName() = 0;
    virtual void SetSourceName(const String& name, bool lastFile) = 0;
    virtual String TargetName() = 0;
    virtual void SetTargetName(const String& name) = 0;
    virtual bool IsLastFile() = 0;
    virtual String SourceRoot() = 0;
    virtual void SetSourceRoot(const String& root) = 0;
    virtual String TargetRoot() = 0;
    virtual void SetTargetRoot(const String& root) = 0;
    virtual String ConfigParam() = 0;
    virtual void SetConfigParam(const String& text) = 0;
    virtual String ExtraParam() = 0;
    virtual void SetExtraParam(const String& text) = 0;
    virtual void RedirectOutput(const String& path, bool append, bool flag) = 0;
    virtual void RedirectOutputBinary(const String& path, bool append, bool flag) = 0;
    virtual void ResetOutput() = 0;
    virtual void WriteDocument() = 0;
    virtual void WriteDocument(const String& path) = 0;
    virtual std::basic_ostream<C>& out() = 0;

    // ---- indentation (138-144) ----
    virtual void SetIndentChar(uint8_t character) = 0;
    virtual void PushIndent(int32_t width) = 0;
    virtual void IncrIndent(int32_t delta) = 0;
    virtual void PopIndent() = 0;
    virtual void ClearIndents() = 0;
    virtual String IndentStr() = 0;
    virtual CMV_Indent<C>* GetIndenter() = 0;

    // ---- position, rules, break flag, scanner, inclusions (145-152) ----
    virtual int32_t SetPosition(int32_t offset) = 0;
    virtual void EnterRule(Scanner* scanner, uint8_t ruleEnd, SkipScanner* skipScanner) = 0;
    virtual void LeaveRule() = 0;
    virtual void SetBreak(bool on) = 0;
    virtual bool GetBreak() = 0;
    virtual void SetScanner(Scanner* scanner, uint8_t ruleEnd, SkipScanner* skipScanner) = 0;
    virtual int32_t GetPendingInclusion() = 0;
    virtual int32_t CurrentInclusion() = 0;
};

}  // namespace morva
