// Test-only: a project read from tokens and rule texts, compiled the way a
// compilation runs: every rule text parsed by the rule parser into a compile
// store (the start rule, then the rules it calls, round by round), the local
// inclusions as sub-grammars of their own, the analysis over every
// sub-grammar, and the scanner construction (global scanners, the walk from
// each start rule, the inclusion scanners). Only the script code is left
// out: these grammars carry none.
//
// Exceptions of the construction pass through `Compile`, so a test sees the
// token errors that the compile driver would turn into diagnostics.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analysis/compsymbolsets.h"
#include "analysis/tests/node_scanners.h"
#include "analysis/tests/scanner_project.h"
#include "analysis/visitormakescanner.h"
#include "compiler/cocodefs.h"
#include "compiler/codata.h"
#include "compiler/mvscanner.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "grammar/production_incl.h"
#include "grammar/production_link.h"
#include "notation/productionparser.h"
#include "persistence/optionsprojectglobal.h"
#include "persistence/serreaderbinary.h"
#include "project/mvappldata.h"
#include "project/token.h"
#include "project/tokenregex.h"
#include "runtime/message.h"
#include "runtime/pstateplugin.h"
#include "tests/support/fake_progress.h"
#include "tests/support/mvp_writer.h"

// One production: its rule text and, for local options, its option word,
// ignore text and local inclusion production.
struct SRuleDef {
    SRuleDef(std::string n, std::string t, uint32_t o = 0, std::string i = "",
             std::string incl = "")
        : name(std::move(n)),
          text(std::move(t)),
          options(o),
          ignore(std::move(i)),
          inclusion(std::move(incl))
    {}
    std::string name, text;
    uint32_t options;
    std::string ignore;
    std::string inclusion;
};

// A project token: name and definition text ("{DYNAMIC}" for a dynamic one).
using TokenDefs = std::vector<std::pair<std::string, std::string>>;

class CompileFixture : public ::testing::Test {
public:
    // Option-word bits of a rule's local options.
    static constexpr uint32_t kLocal = 0x1;
    static constexpr uint32_t kCaseSensitive = 0x4;
    static constexpr uint32_t kSeparated = 0x8;
    static constexpr uint32_t kIgnoreRegex = 0x100;
    static constexpr uint32_t kGlobalLiterals = 0x400;
    static constexpr uint32_t kGlobalRegexs = 0x800;

    CompileFixture() : m_project(""), m_store(&m_errors, &m_project) {}

    // Reads the project; its options then are: case-sensitive, separated,
    // blank and tab ignored, no global parts, look-ahead buffer on.
    void Load(const TokenDefs& tokens, const std::vector<SRuleDef>& rules)
    {
        SProjectFile file;
        for (const auto& token : tokens) {
            SProjectElement element;
            element.key = token.first;
            element.fields.name = token.first;
            element.fields.text = token.second;
            file.tokens.push_back(element);
        }
        for (const SRuleDef& rule : rules) {
            SProjectHead head;
            head.key = rule.name;
            head.fields.element.name = rule.name;
            head.fields.element.text = rule.text;
            head.fields.element.options = rule.options;
            head.fields.ignoreChars = rule.ignore;
            head.fields.inclusion = rule.inclusion;
            file.productions.push_back(head);
        }
        ASSERT_NO_FATAL_FAILURE(kiv_scanner_test::ReadScannerProject(file, m_project, m_errors));
        COptionsProjectGlobal* o = Options();
        kiv_scanner_test::SetScannerDefaults(o);
        o->SetUseLATokenBuffer(true);
        o->SetIsNullableWarning(false);
        m_bLoaded = true;
    }

    void TearDown() override
    {
        if (!m_bLoaded) return;
        m_store.Clear(false);
        for (auto it = m_project.GetProductionsBegin(); it != m_project.GetProductionsEnd(); ++it) {
            it->second->SetInclusionIncl(nullptr);
            it->second->Reset(true);
        }
    }

    // Compiles the project for the start rule `start`; false when a step
    // refused (a parse error, the analysis stopped, a stop of the walk).
    bool Compile(const std::string& start)
    {
        CProduction_LINK* head = Head(start);
        if (head == nullptr) return false;
        m_store.Init(head, nullptr);
        morva::CProductionParser::Instance().SetCoData(&m_store);
        if (!ParseSystem(head, true)) return false;
        while (m_store.HasTempNewStartProdForInclusion()) {
            std::vector<std::pair<std::string, CProduction_LINK*>> pending;
            for (const auto& entry : m_store.TempNewStartProdForInclusion())
                pending.push_back(entry);
            m_store.ClearTempNewStartProdForInclusion();
            for (const auto& [name, link] : pending) {
                if (link->GetIsParsed()) continue;
                if (!m_store.NewSubDataForInclusion(name) ||
                    !m_store.SetActualSubData(name, systype::kInclusion) ||
                    !ParseSystem(link, false))
                    return false;
            }
        }
        m_store.SetActualSubData(start, systype::kMain);
        return MakeSystems() && (!m_bBuildScanners || MakeInclusionScanners());
    }

    COptionsProjectGlobal* Options() { return m_project.GetProjectOptions(); }
    CProduction_LINK* Head(const std::string& name) { return m_project.FindProduction(name); }
    // The number of a token in the compilation; quoted literals by their
    // quoted text.
    int32_t Sym(const std::string& name)
    {
        CToken* token = m_store.FindToken(name);
        EXPECT_NE(token, nullptr) << name;
        return token ? token->GetSym() : -1;
    }
    // The `index`-th node of the chain of `rule`'s body.
    CProduction* Node(const std::string& rule, int index)
    {
        CProduction* node = Head(rule)->GetFirstChild();
        for (int i = 0; i < index && node != nullptr; ++i) node = node->GetNextSibling();
        EXPECT_NE(node, nullptr) << rule << " " << index;
        return node;
    }
    CMVScanner* ScannerOf(const std::string& rule, int index)
    {
        return NextScanner(Node(rule, index));
    }

    // The diagnostics, "<rule>: <text>" each.
    std::vector<std::string> Diagnostics() const
    {
        std::vector<std::string> lines;
        for (auto it = m_errors.ErrorBegin(); it != m_errors.ErrorEnd(); ++it)
            lines.push_back(it->GetRulename() + ": " + it->GetErrorString());
        return lines;
    }

    // False: `Compile` stops after the analysis, the test builds the scanners.
    bool m_bBuildScanners = true;
    CFakeCompilerProgress m_progress;  // the analysis' compiler progress
    CMVErrorData m_errors;
    CMVApplData m_project;
    CCoData m_store;

private:
    // One production's text into the actual sub-grammar.
    bool ParseOne(CProduction_LINK* link)
    {
        const std::string inclusion = link->GetLocalInclusionProdName();
        if (!inclusion.empty() && inclusion != m_store.GetGlobalInclusionName()) {
            CProduction_LINK* included = m_store.FindRepositoryLink(inclusion);
            EXPECT_NE(included, nullptr) << inclusion;
            if (included == nullptr) return false;
            m_store.AddStartProdForInclusion(included);
        }
        if (link->GetIsParsed()) return true;
        morva::CProductionParser& parser = morva::CProductionParser::Instance();
        parser.SetProduction(link);
        parser.SetIsLookAhead(false);
        const std::string& text = link->GetText();
        morva::CMV_ParseStatePlugin<char> plugin;
        try {
            parser.Parse(text.data(), text.data() + text.size(), &plugin);
        } catch (const morva::CMV_Message& e) {
            ADD_FAILURE() << link->GetName() << ": " << e.GetText();
            return false;
        } catch (const CMVError& e) {
            ADD_FAILURE() << link->GetName() << ": " << e.GetErrorString();
            return false;
        }
        EXPECT_EQ(plugin.MessagesBegin(), plugin.MessagesEnd()) << link->GetName();
        if (plugin.MessagesBegin() != plugin.MessagesEnd()) return false;
        link->ResetToDefault();
        link->SetParseState(CProduction_LINK::kParsed);
        link->SetIsReachable(true);
        return true;
    }

    // A start rule and, round by round in name order, every rule it calls.
    bool ParseSystem(CProduction_LINK* start, bool addEof)
    {
        if (!m_store.IsLinkRegistered(start)) m_store.Register(start);
        if (!ParseOne(start)) return false;
        while (m_store.HasTempLinks()) {
            std::vector<std::pair<std::string, CProduction_LINK*>> round;
            for (const auto& entry : m_store.TempLinks()) round.push_back(entry);
            m_store.ClearTempLinks();
            for (const auto& [name, link] : round) {
                if (m_store.IsLinkRegistered(link)) continue;
                m_store.Register(link);
                if (link->GetIsParsed()) {
                    m_store.AddOverlap(link);
                } else if (!ParseOne(link)) {
                    return false;
                }
            }
        }
        start->SetParseState(CProduction_LINK::kStartParsed);
        if (addEof) start->AddEof();
        return true;
    }

    // Every sub-grammar analysed and given its scanners, start rule by
    // start rule.
    bool MakeSystems()
    {
        m_store.MeltOverlaps();
        m_store.SetActualSubData(m_store.GetMainStartRulename(), systype::kMain);
        CCompSymbolSets analysis(&m_store, &m_errors, &m_progress);
        if (!analysis.CompSymbolSets(true)) return false;
        std::vector<std::pair<std::string, int>> systems;
        for (const auto& entry : m_store.LexicalStates())
            systems.emplace_back(entry.first, entry.second.second);
        bool result = true;
        for (const auto& [name, type] : systems) {
            m_store.SetActualSubData(name, static_cast<signed char>(type));
            bool ok = false;
            if (!analysis.CompSymbolSets(
                    Options()->GetIsNullableWarning(), Options()->GetStartSuccNullableWarning(),
                    Options()->GetNoSkipFailAlt(), Options()->GetNoAnyFailAlt(), false, &ok)) {
                result = false;
                continue;
            }
            if (!m_bBuildScanners) continue;
            CVisitorMakeScanner(&m_project, &m_store).MakeGlobalScanners(name);
            std::vector<CProduction_LINK*> starts = {m_store.GetActualStartRule()};
            for (CProduction_LINK* melted : m_store.MeltedStartrules()) starts.push_back(melted);
            for (CProduction_LINK* link : starts) {
                CVisitorMakeScanner visitor(&m_project, &m_store);
                visitor(link);
                if (visitor.IsStopped()) result = false;
            }
        }
        if (!m_bBuildScanners) return result;
        for (const auto& entry : m_store.InclusionStartProds())
            StartScanner(entry.second, m_store.FindFirstSystemnameOf(entry.second));
        StartScanner(m_store.GetMainStartRule(), m_store.GetMainStartRulename());
        return result;
    }

    // The scanner a start rule reads its first token with.
    void StartScanner(CProduction_LINK* link, const std::string& system)
    {
        ASSERT_NE(link, nullptr);
        if (link->GetNextScanner() != nullptr) return;
        ASSERT_FALSE(system.empty());
        m_store.SetActualSubData(system, systype::kAny);
        CVisitorMakeScanner(&m_project, &m_store).MakeScanner(link, link);
    }

    // The scanners of the local inclusions, attached to every position of
    // the rules that name them.
    bool MakeInclusionScanners()
    {
        std::vector<CProduction_LINK*> links;
        for (const auto& entry : m_store.LinksByNumber()) links.push_back(entry.second);
        for (CProduction_LINK* link : links) {
            if (!link->GetIsParsed()) continue;
            const std::string name = link->GetLocalInclusionProdName();
            if (name.empty() || name == m_store.GetGlobalInclusionName()) continue;
            m_store.SetActualSubData(name, systype::kAny);
            CProduction_INCL* node = m_store.FindInclusion(name);
            if (node == nullptr || Options()->GetUseLATokenBuffer()) return false;
            link->SetInclusionIncl(node);
            CVisitorMakeScanner visitor(&m_project, &m_store);
            visitor.MakeInclusionScanner(node);
            node->Accept(visitor, link->GetInclusionProd());
            link->SetInclusionScanner();
        }
        return true;
    }

    bool m_bLoaded = false;
};

// One more compilation inside a test, for a table of projects.
struct SCompileRun : CompileFixture {
    void TestBody() override {}
    ~SCompileRun() override { TearDown(); }
};
