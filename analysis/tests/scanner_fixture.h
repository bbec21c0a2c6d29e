// Test-only: a compile store started on S over a small project, with makers
// for the nodes the rule parser would register, for the scanner
// construction's suites.
//
// Project tokens: WHILE "while", PLUS "\+", ID "[a-z]+", NUM "[0-9]+", WS
// "[ \t]+", NAME and OTHER (dynamic). Productions S, X (project options), A
// (own options: case-insensitive, asks for the global parts, the project's
// ignore characters) and B (own options as the project's, ignore character
// "#"). Project options as `SetUp` sets them: case-sensitive, separated,
// ignore characters tab and blank (IgnoreWhiteSpace), no global parts.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "analysis/tests/scanner_project.h"
#include "compiler/codata.h"
#include "foundation/mverrordata.h"
#include "foundation/whaterror.h"
#include "grammar/production_any.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_skip.h"
#include "grammar/production_t.h"
#include "persistence/optionsprojectglobal.h"
#include "persistence/serreaderbinary.h"
#include "project/mvappldata.h"
#include "project/token.h"
#include "project/tokenregex.h"
#include "tests/support/analysis_driver.h"
#include "tests/support/mvp_writer.h"

class ScannerFixture : public ::testing::Test {
protected:
    // The option words of A and B: UseLocalOptions, Separated, the global
    // parts; B also CaseSensitive.
    static constexpr uint32_t kWordA = 0x1 | 0x8 | 0x400 | 0x800;
    static constexpr uint32_t kWordB = 0x1 | 0x4 | 0x8 | 0x400 | 0x800;

    ScannerFixture() : m_project(""), m_store(&m_errors, &m_project) {}

    static SProjectFile Project()
    {
        SProjectFile file;
        auto token = [&](const std::string& name, const std::string& text) {
            SProjectElement element;
            element.key = name;
            element.fields.name = name;
            element.fields.text = text;
            file.tokens.push_back(element);
        };
        token("WHILE", "while");
        token("PLUS", "\\+");
        token("ID", "[a-z]+");
        token("NUM", "[0-9]+");
        token("WS", "[ \\t]+");
        token("NAME", "{DYNAMIC}");
        token("OTHER", "{DYNAMIC}");
        auto head = [&](const std::string& name, uint32_t word, const std::string& ignore) {
            SProjectHead h;
            h.key = name;
            h.fields.element.name = name;
            h.fields.element.text = "EOF";
            h.fields.element.options = word;
            h.fields.ignoreChars = ignore;
            file.productions.push_back(h);
        };
        head("S", 0, "");
        head("X", 0, "");
        head("A", kWordA, "\t ");
        head("B", kWordB, "#");
        return file;
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            kiv_scanner_test::ReadScannerProject(Project(), m_project, m_errors));
        COptionsProjectGlobal* o = Options();
        kiv_scanner_test::SetScannerDefaults(o);
        ASSERT_EQ(o->GetIgnoreChars(), "\t ");
        ASSERT_EQ(o->GetOptionsULong() & 0xF0C, 0x0Cu);
        // No run-time parse state: the construction never reaches it, and
        // without plug-in there is no dynamic scanner to prepare.
        m_store.Init(Head("S"), nullptr);
        m_store.Register(Head("S"));
    }

    void TearDown() override
    {
        m_store.Clear(false);
        for (auto it = m_project.GetProductionsBegin(); it != m_project.GetProductionsEnd(); ++it) {
            it->second->SetInclusionIncl(nullptr);
            it->second->Reset(true);
        }
    }

    COptionsProjectGlobal* Options() { return m_project.GetProjectOptions(); }
    std::string ProjectIgnoreChars() { return Options()->GetIgnoreChars(); }
    CProduction_LINK* Head(const std::string& name) { return m_project.FindProduction(name); }
    // The number of a project token in the compilation (declared on first use).
    int32_t Sym(const std::string& name)
    {
        CToken* token = m_store.FindToken(name);
        EXPECT_NE(token, nullptr) << name;
        return token ? token->GetSym() : -1;
    }

    CProduction_T* Terminal(CProduction_LINK* rule, const std::string& token)
    {
        return m_store.NewTermVal(0, rule, m_store.FindToken(token));
    }
    CProduction_NT* Call(CProduction_LINK* callee)
    {
        return m_store.NewNTermVal(0, callee->GetName(), callee);
    }
    CProduction_SKIP* Skip(CProduction_LINK* rule)
    {
        auto* node = m_store.Register(new CProduction_SKIP(0, rule, "", ENodeKind::SKIP));
        m_store.Declare(node);
        return node;
    }
    CProduction_ANY* Any(CProduction_LINK* rule)
    {
        auto* node = m_store.Register(new CProduction_ANY(0, rule, ""));
        m_store.Declare(node);
        return node;
    }
    // The rule body of `head`: the nodes in one chain.
    static void SetBody(CProduction_LINK* head, std::initializer_list<CProduction*> nodes)
    {
        CProduction* first = *nodes.begin();
        for (auto it = nodes.begin() + 1; it != nodes.end(); ++it) first->SetNextLast(*it);
        head->SetFirstChild(first);
    }
    // The analysis up to the next sets, which the tests set themselves.
    void Analyse(std::vector<CProduction_LINK*> heads, CBSet anyTokens = CBSet())
    {
        CAnalysisDriver(std::move(heads), std::move(anyTokens)).Run(&m_errors);
    }

    // The text of the `CWhatError` `call` raises; "" for none.
    template <class Call>
    static std::string WhatOf(Call call)
    {
        try {
            call();
        } catch (const CWhatError& e) {
            return e.what();
        }
        return "";
    }

    CMVErrorData m_errors;
    CMVApplData m_project;
    CCoData m_store;
};
