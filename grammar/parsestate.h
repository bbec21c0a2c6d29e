// The engine's parse states: the run-time state a production graph is
// interpreted against, and the states of sub-parses and look-aheads that
// script code starts.
//
// The runtime's state serves generated parsers, which keep rule and branch
// indexes and turn them into names through callbacks. The engine keeps names
// instead: the graph nodes write the current production name, the current
// branch (symbol) name and the name of the last accepting node straight into
// the state, so the index and callback machinery of the base is switched
// off here. The state also carries a copy of the host's callback record
// (foundation/hostcallbacks.h), of which it raises the five parse events,
// the break flag the loops take, and the step observer.
//
//   CMVParseStateAbs<C>   the base's index and callback operations switched off
//   CMVParseState<C>      names, callbacks, break flag, observer; the engine's one run-time state
//   CMVSubParseState<C>   a parse of a separate text started from script code
//   CMVLAParseState<C>    a look-ahead started from script code at its parent's position
//
// Sub-parse and look-ahead states raise no host events (their callbacks stay
// null), switch the plug-in's UseExcept off for their lifetime (errors are
// recorded and stop the state) and give the old setting back when deleted.
// They must be deleted in the reverse order of their making: a look-ahead
// writes into its parent when it goes.
// Ownership: the names point into the graph's nodes, the parent, plug-in,
// observer and input are borrowed; each state owns its token buffer and the
// run record it shares with the states made from it (`SRunShared`).
// Every operation is virtual and the order is shared with the interpreter
// plug-in: operations added here follow the base's last one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "grammar/parsestateplugin.h"
#include "foundation/export.h"
#include "foundation/hostcallbacks.h"
#include "foundation/progress.h"
#include "grammar/stepobserver.h"
#include "runtime/pstate.h"

class CInclusionTable;
class CRunTable;
template <class C>
class CMVParseState;

// The parse states of the productions that script code calls during a run
// (grammar/exprprodimpl.h): the one a call runs on now and those that
// nested calls suspended, the innermost last. Every call gives its state
// back when it ends (also by an exception), so both are empty between runs.
// Shared with the productions' call objects, which may outlive the state
// whose run it belongs to.
struct SCallStates {
    CMVParseState<char>* current = nullptr;       // owned by the calls
    std::vector<CMVParseState<char>*> suspended;  // owned by the calls
};

// What the parse states of one run share: the run's progress display, the
// last percentage of the input reported to it, the run tables the engine
// runs the project from, and how many productions run
// inside one another over all the states (calls, inclusions and the
// productions that script code starts on states of their own). A state made
// on its own holds its own; a sub-parse or look-ahead state uses its
// parent's, and the engine hands its progress display to its run-time
// state's. Kept apart per engine, so that one application's run neither
// reports to another's display nor counts into another's nesting.
// The host's continue function is asked only on the rare path: with the
// progress question after a token and after a number of WHILE passes (a
// loop whose body may read nothing), so a run that wants no stop pays
// nothing per token.
// The engine also hands its project's inclusion table to its run-time
// state's, and the run keeps the states of its script-called productions.
struct SRunShared {
    // Loop passes between two questions to the host.
    static constexpr int32_t kPassesPerQuestion = 4096;

    CProgressAbstr* progress = &CommandLineRunProgress();  // borrowed; never null
    int32_t percent = 100;              // the engine sets 100 with a new input, 0 before a run
    std::size_t nestedProductions = 0;  // productions entered now, over every state
    const CRunTable* table = nullptr;   // borrowed; the run's tables, null: the chains' loop
    ContinueFn continueFn = nullptr;    // the host's; null: never asked
    int32_t passesLeft = kPassesPerQuestion;  // loop passes until the host is asked again
    // Borrowed; the project's inclusion nodes by the numbers its scanners
    // report; null: a pending inclusion has no node.
    const CInclusionTable* inclusions = nullptr;
    // The states of the script-called productions now running; made when
    // the first such production is defined for the run.
    std::shared_ptr<SCallStates> calls;

    // False once the host wants the run stopped (a signal, a time limit).
    bool HostLetsContinue() const { return continueFn == nullptr || continueFn(); }
    // Counts one loop pass; false when the host, asked every
    // `kPassesPerQuestion` passes, wants the run stopped.
    bool CountPass()
    {
        if (continueFn == nullptr || --passesLeft > 0) return true;
        passesLeft = kPassesPerQuestion;
        return continueFn();
    }
};

template <class C>
class KIV_EXPORT CMVParseStateAbs : public morva::CMV_ParseState<C, CMVParseStatePlugin> {
public:
    using Base = morva::CMV_ParseState<C, CMVParseStatePlugin>;
    using typename Base::NameCallback;
    using typename Base::Ptr;
    using typename Base::SymbolCallback;
    using ScopeIterator = CMVParseStatePlugin::ScopeIterator;

    CMVParseStateAbs(CMVParseStatePlugin* plugin, Ptr begin, Ptr end, morva::EBufferKind kind)
        : Base(plugin, begin, end, kind)
    {}
    ~CMVParseStateAbs() override = default;

    int32_t GetRuleIndex() override { return 0; }
    int32_t GetBranchIndex() override { return 0; }
    void SetRuleIndex(int32_t) override {}
    void SetBranchIndex(int32_t) override {}
    void SetSymbolCallback(SymbolCallback) override {}
    void SetRuleNameCallback(NameCallback) override {}
    void SetBranchNameCallback(NameCallback) override {}
    const morva::symbol<C>* SymbolOf(int32_t) override { return nullptr; }
    // Through the virtual plug-in accessor; a state without plug-in has no stream.
    std::basic_ostream<C>& out() override
    {
        auto* plugin = this->GetPlugin();
        if (!plugin)
            throw morva::CMV_Message("no output stream: the parse state has no plug-in",
                                     morva::EMessageKind::Message);
        return plugin->out();
    }

    // ---- added behind the base's last operation, in this order ----
    // The plug-in's XML document; null without plug-in or holder.
    virtual xercesc::DOMDocument* GetDocument() = 0;
    // Hands the engine's document holder to the plug-in; nothing without plug-in.
    virtual void SetXmlWriter(morva::CMV_Xerces* writer) = 0;
    // The document's root element as script code holds it; none without plug-in.
    virtual morva::dnode GetRootElement() = 0;
    // The active scopes of the run-time tokens' innermost level; need a plug-in.
    virtual ScopeIterator ScopesBegin() = 0;
    virtual ScopeIterator ScopesEnd() = 0;
    // Two free places in the order, kept for the interpreter plug-in.
    virtual void ReservedSlot1() {}
    virtual void ReservedSlot2() {}
};

template <class C>
class KIV_EXPORT CMVParseState : public CMVParseStateAbs<C> {
public:
    using Abs = CMVParseStateAbs<C>;
    using Base = typename Abs::Base;
    using typename Abs::Ptr;
    using String = std::basic_string<C>;

    // A state over [begin, end); the plug-in may be null (errors are then thrown).
    CMVParseState(CMVParseStatePlugin* plugin, Ptr begin, Ptr end,
                  morva::EBufferKind kind = morva::EBufferKind::OneToken)
        : Abs(plugin, begin, end, kind)
    {}
    ~CMVParseState() override = default;
    CMVParseState(const CMVParseState&) = delete;
    CMVParseState& operator=(const CMVParseState&) = delete;

    // ---- overrides of the base ----
    const C* ProductionNameText() override { return m_productionName; }
    const C* BranchNameText() override { return m_branchName; }
    const C* TokenNameText() override
    {
        static constexpr C kEmpty[] = {0};
        return m_lastTokenName ? m_lastTokenName : kEmpty;
    }
    String ProductionName() override { return Text(m_productionName); }
    String BranchName() override { return Text(m_branchName); }
    String TokenName() override { return Text(m_lastTokenName); }

    // ---- own operations, in their order ----
    bool Accept(bool keep) override { return Base::Accept(keep); }
    bool HasPlugin() override { return Base::HasPlugin(); }
    CMVParseStatePlugin* GetPlugin() override { return this->Plugin(); }
    virtual const C* CurrentProductionName() { return m_productionName; }
    virtual const C* CurrentBranchName() { return m_branchName; }
    virtual const C* LastTokenName() { return m_lastTokenName; }
    // Always sets the flag, whatever the argument: only the loops clear it
    // (`TakeBreak`, `ClearBreak`).
    void SetBreak(bool) final { Base::SetBreak(true); }
    // The questions every step asks, final so that the graph's calls are
    // direct: while no rare event is due, none of them can be set.
    bool GetBreak() final { return this->RareEventsDue() && Base::GetBreak(); }
    bool CanContinue() final { return !this->RareEventsDue() || Base::CanContinue(); }
    bool IsStopped() final { return this->RareEventsDue() && Base::IsStopped(); }
    int32_t GetPendingInclusion() final
    {
        return this->RareEventsDue() ? Base::GetPendingInclusion() : 0;
    }
    // The positions the accept event carries, final so that they are read
    // straight from the buffer.
    int32_t Position() final { return Base::Position(); }
    int32_t LastPosition() final { return Base::LastPosition(); }
    int32_t LastSkipPosition() final { return Base::LastSkipPosition(); }
    xercesc::DOMDocument* GetDocument() override
    {
        auto* plugin = this->GetPlugin();
        return plugin ? plugin->GetDocument() : nullptr;
    }
    void SetXmlWriter(morva::CMV_Xerces* writer) override
    {
        if (auto* plugin = this->GetPlugin()) plugin->SetXerces(writer);
    }
    morva::dnode GetRootElement() override
    {
        auto* plugin = this->GetPlugin();
        return plugin ? plugin->GetRootNode() : morva::dnode{};
    }
    typename Abs::ScopeIterator ScopesBegin() override { return NeedPlugin().ScopesBegin(); }
    typename Abs::ScopeIterator ScopesEnd() override { return NeedPlugin().ScopesEnd(); }

    // ---- not virtual: what the graph nodes and the engine write ----
    void SetProductionName(const C* name) { m_productionName = name; }
    void SetBranchName(const C* name) { m_branchName = name; }
    void SetLastTokenName(const C* name) { m_lastTokenName = name; }
    // `IsSubCall` without the virtual call: a sub-parse or look-ahead state.
    bool SubCall() const { return m_subCall; }
    void ClearBreak() { Base::SetBreak(false); }
    // Reads the break flag and clears it in one step.
    bool TakeBreak()
    {
        if (!this->RareEventsDue()) return false;
        const bool set = Base::GetBreak();
        Base::SetBreak(false);
        return set;
    }

    // The host's callbacks, copied from the engine's record; only the five
    // parse events are raised here.
    void SetCallbacks(const SHostCallbacks& callbacks) { m_callbacks = callbacks; }
    OnEnterProductionFn GetOnEnterProduction() const { return m_callbacks.onEnterProduction; }
    OnExitProductionFn GetOnExitProduction() const { return m_callbacks.onExitProduction; }
    OnAcceptTokenFn GetOnAcceptToken() const { return m_callbacks.onAcceptToken; }
    OnBeginBranchFn GetOnBeginBranch() const { return m_callbacks.onBeginBranch; }
    OnEndBranchFn GetOnEndBranch() const { return m_callbacks.onEndBranch; }
    void SetOnEnterProduction(OnEnterProductionFn callback)
    {
        m_callbacks.onEnterProduction = callback;
    }
    void SetOnExitProduction(OnExitProductionFn callback)
    {
        m_callbacks.onExitProduction = callback;
    }
    void SetOnAcceptToken(OnAcceptTokenFn callback) { m_callbacks.onAcceptToken = callback; }
    void SetOnBeginBranch(OnBeginBranchFn callback) { m_callbacks.onBeginBranch = callback; }
    void SetOnEndBranch(OnEndBranchFn callback) { m_callbacks.onEndBranch = callback; }

    CStepObserver* GetStepObserver() const { return m_observer; }
    void SetStepObserver(CStepObserver* observer)
    {
        m_observer = observer;
        if (observer) this->m_rareEvents = true;
    }
    // The observer when one is installed and not disabled, else null. An
    // installed observer keeps the rare-events flag set (`SetStepObserver`,
    // `ProgressAsked`), so a run without one asks the flag only.
    CStepObserver* ActiveObserver() const
    {
        if (!this->RareEventsDue()) return nullptr;
        return m_observer && !m_observer->IsDisabled() ? m_observer : nullptr;
    }

    // The scope events a run may fire, as bits: a run asks its scope whether
    // the project handles an event only when the event's bit is set. The
    // engine clears the bits of the events the project defines no handler
    // for before a run; every bit is set otherwise, so that a state made on
    // its own asks the scope at every event.
    enum EScopeEvent : uint8_t {
        kAcceptTokenEvent = 1,
        kEnterProductionEvent = 2,
        kExitProductionEvent = 4,
        kBeginBranchEvent = 8,
        kEndBranchEvent = 16,
        kAllScopeEvents = 31,
    };
    bool MayHandle(EScopeEvent event) const { return (m_scopeEvents & event) != 0; }
    void SetScopeEvents(uint8_t events) { m_scopeEvents = events; }
    uint8_t GetScopeEvents() const { return m_scopeEvents; }

    // The deepest nesting of look-aheads a run allows (project option
    // "MaxLAStackSize"); not one of the virtual operations.
    int32_t GetMaxLAStackSize() const { return m_maxLAStackSize; }
    void SetMaxLAStackSize(int32_t size) { m_maxLAStackSize = size; }

    // The progress question after a token: due when a rare event is (the
    // flag stays set while the progress object answers or traces anything
    // of its own), or when the input read reaches the next whole percent.
    bool ProgressDue()
    {
        return this->RareEventsDue() ||
               this->OnBuffer([](auto& buffer) { return buffer.LastEnd(); }) >= m_progressMark;
    }
    // Input read between two progress questions at the most (characters).
    static constexpr int64_t kStopQuestionBytes = int64_t{1} << 16;
    // After the full progress question: `percent` is the share reported so
    // far; the question is due again where the input read passes it.
    // `loud`: the progress object must hear every question.
    void ProgressAsked(int32_t percent, bool loud)
    {
        const Ptr begin = this->Begin();
        const auto total = static_cast<int64_t>(this->End() - begin);
        // The least length whose whole percent exceeds `percent`; the end
        // of the input when no share is left to report.
        int64_t length = total;
        if (percent < 0)
            length = 0;
        else if (total > 0 && percent < 100)
            length = ((percent + 1) * total + 99) / 100;
        // The host's stop request is asked with this question, so it comes
        // at least once per `kStopQuestionBytes` of input read, also where
        // a percent spans far more.
        const Ptr read = this->OnBuffer([](auto& buffer) { return buffer.LastEnd(); });
        if (read >= begin && length - (read - begin) > kStopQuestionBytes)
            length = (read - begin) + kStopQuestionBytes;
        m_progressMark = begin + length;
        this->SettleRareEvents(loud || m_observer != nullptr);
    }

    // What this state shares with the other states of its run; not one of
    // the virtual operations.
    SRunShared& Run() const { return *m_run; }

    // A look-ahead ending below this state hands its look-ahead begin up.
    void SetLookAheadBegin(Ptr begin) { this->m_laBegin = begin; }

    // An EXIT without OK ended the parse in the recording mode: a parse
    // that script code started then did not match, although its code (6)
    // is no stop.
    void SetExitFailed() { m_exitFailed = true; }
    bool GetExitFailed() const { return m_exitFailed; }

protected:
    // A nested state starts with its parent's production and branch names,
    // its observer and its free integers (mark as is, depth one deeper).
    void TakeOverFrom(CMVParseState& parent)
    {
        m_productionName = parent.m_productionName;
        m_branchName = parent.m_branchName;
        m_observer = parent.m_observer;
        m_maxLAStackSize = parent.m_maxLAStackSize;
        m_scopeEvents = parent.m_scopeEvents;
        m_run = parent.m_run;
        m_subCall = true;
        this->SetLookAheadMark(parent.GetLookAheadMark());
        this->SetLookAheadDepth(parent.GetLookAheadDepth() + 1);
    }

private:
    static String Text(const C* text) { return text ? String(text) : String(); }
    CMVParseStatePlugin& NeedPlugin()
    {
        auto* plugin = this->GetPlugin();
        if (!plugin)
            throw morva::CMV_Message("no run-time tokens: the parse state has no plug-in",
                                     morva::EMessageKind::Message);
        return *plugin;
    }

    const C* m_lastTokenName = nullptr;   // borrowed from the node that accepted last
    const C* m_productionName = nullptr;  // borrowed from the production being run
    const C* m_branchName = nullptr;      // borrowed from the innermost structure
    // A copy of the host's record, not a pointer to it: the token loop
    // tests its callbacks once per token without a further indirection.
    SHostCallbacks m_callbacks;
    CStepObserver* m_observer = nullptr;  // borrowed; null unless installed
    Ptr m_progressMark = nullptr;         // where the next progress question is due
    int32_t m_maxLAStackSize = 10;        // look-ahead nesting a run allows
    bool m_exitFailed = false;            // an EXIT without OK ended the parse
    bool m_subCall = false;               // made from a parent: a sub-parse or look-ahead
    SRunShared m_ownRun;                  // the run's shared record, unless a parent's is used
    SRunShared* m_run = &m_ownRun;        // this state's or its first parent's
    // The EScopeEvent bits of the events a run may fire.
    uint8_t m_scopeEvents = kAllScopeEvents;
};

template <class C>
class KIV_EXPORT CMVSubParseState : public CMVParseState<C> {
public:
    using typename CMVParseState<C>::Ptr;

    // A parse of [begin, end) with the parent's plug-in and buffer kind.
    CMVSubParseState(CMVParseState<C>& parent, Ptr begin, Ptr end)
        : CMVParseState<C>(parent.GetPlugin(), begin, end,
                           static_cast<morva::EBufferKind>(parent.GetBufferKind())),
          m_savedUseExcept(parent.GetUseExcept())
    {
        this->TakeOverFrom(parent);
        this->UseExcept(false);
    }
    ~CMVSubParseState() override
    {
        if (this->Plugin()) this->Plugin()->UseExcept(m_savedUseExcept);
    }

    bool IsSubCall() override { return true; }

private:
    bool m_savedUseExcept;  // the plug-in's setting when the state was made
};

template <class C>
class KIV_EXPORT CMVLAParseState : public CMVParseState<C> {
public:
    // A look-ahead on the parent's input, from the end of the parent's last
    // accepted token, one level deeper than the parent.
    explicit CMVLAParseState(CMVParseState<C>& parent)
        : CMVParseState<C>(parent.GetPlugin(), parent.Begin(), parent.End(),
                           static_cast<morva::EBufferKind>(parent.GetBufferKind())),
          m_parent(parent),
          m_savedUseExcept(parent.GetUseExcept()),
          m_level(parent.LookAheadLevel() + 1)
    {
        this->SetInput(parent.GetBufferKind(), parent.Begin(), parent.LastEnd(), parent.End(), 0,
                       0);
        this->TakeOverFrom(parent);
        this->UseExcept(false);
        if (this->GetBufferKind() == static_cast<uint8_t>(morva::EBufferKind::LookAhead))
            parent.Buffer().LendTokens(this->Buffer());
    }
    ~CMVLAParseState() override
    {
        if (auto* plugin = this->Plugin()) {
            plugin->UseExcept(m_savedUseExcept);
            if (auto* dynamic = plugin->GetDynamicScanner()) dynamic->DeleteLevels(m_level);
        }
        m_parent.SetLookAheadBegin(this->GetLookAheadBegin());
        m_parent.SetLookAheadEnd(this->LastEnd());
        if (this->GetBufferKind() == static_cast<uint8_t>(morva::EBufferKind::LookAhead))
            m_parent.Buffer().TakeBackTokens(this->Buffer());
    }

    bool IsSubCall() override { return true; }
    bool IsLookAhead() override { return true; }
    int32_t LookAheadLevel() override { return m_level; }

    CMVParseState<C>& GetParent() const { return m_parent; }

private:
    CMVParseState<C>& m_parent;  // borrowed; outlives this state
    bool m_savedUseExcept;       // the plug-in's setting when the state was made
    int32_t m_level;             // the parent's level plus one
};

extern template class CMVParseStateAbs<char>;
extern template class CMVParseState<char>;
extern template class CMVSubParseState<char>;
extern template class CMVLAParseState<char>;
