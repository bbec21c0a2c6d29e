// Test-only: a compile store over a small project read from a project file,
// with the project's regular expressions computed as before a compilation,
// and helpers that make the nodes the rule parser would make.
//
// Project tokens: PLUS "\+" and WHILE "while" (literal patterns), ID
// "[a-z]+" and NUM "[0-9]+" (patterns), EMPTY "a*" (matches the empty text),
// DYN "{DYNAMIC}", ACT (a token with an action: consequence, parameters,
// return type). Productions: S, A, B, C, L, P, L2, Alpha, Beta, X.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/codata.h"
#include "compiler/cosubdata.h"
#include "grammar/parsestateplugin.h"
#include "foundation/mverrordata.h"
#include "foundation/whaterror.h"
#include "grammar/production_link.h"
#include "grammar/production_sem.h"
#include "persistence/serreaderbinary.h"
#include "project/mvappldata.h"
#include "project/tokenregex.h"
#include "runtime/pstate.h"
#include "tests/support/bset_dump.h"
#include "tests/support/mvp_writer.h"

inline SProjectFile StoreTestProject()
{
    SProjectFile file;
    auto token = [&](const std::string& name, const std::string& text) {
        SProjectElement element;
        element.key = name;
        element.fields.name = name;
        element.fields.text = text;
        file.tokens.push_back(element);
    };
    token("PLUS", "\\+");
    token("WHILE", "while");
    token("ID", "[a-z]+");
    token("NUM", "[0-9]+");
    token("EMPTY", "a*");
    token("DYN", "{DYNAMIC}");
    token("ACT", "act");
    file.tokens.back().fields.csqu = "return a;";
    file.tokens.back().fields.params = "int a";
    file.tokens.back().fields.returnType = "int";
    for (const char* name : {"S", "A", "B", "C", "L", "P", "L2", "Alpha", "Beta", "X"}) {
        SProjectHead head;
        head.key = name;
        head.fields.element.name = name;
        head.fields.element.text = "EOF";
        file.productions.push_back(head);
    }
    return file;
}

class StoreFixture : public ::testing::Test {
protected:
    StoreFixture() : m_project(""), m_store(&m_errors, &m_project), m_state(nullptr, m_text, m_text)
    {}

    void SetUp() override
    {
        auto in = InputOf(CMvpWriter().ProjectFile(StoreTestProject()).Bytes());
        CSerReaderBinary reader(in);
        m_project.SerRead(reader);
        ComputeAllRegexTexts(m_project.GetTokensBegin(), m_project.GetTokensEnd(), m_errors, true);
        ASSERT_EQ(m_errors.GetErrorCount(), 0);
    }

    CProduction_LINK* Head(const std::string& name) { return m_project.FindProduction(name); }

    // The text of the internal error or other `CWhatError` `call` raises; "" for none.
    template <class Call>
    static std::string ErrorOf(Call call)
    {
        try {
            call();
        } catch (const CWhatError& e) {
            return e.what();
        }
        return "";
    }

    // A SEM node registered in the actual record, which owns it.
    CProduction* Sem(CProduction_LINK* head)
    {
        return m_store.Register(new CProduction_SEM(0, head, "x;"));
    }

    // A compile-time plug-in over the store's dynamic tokens, handed to the
    // store on `state` the way the engine hands it.
    CMVParseStatePlugin* HandPlugin(CCoData::ParseState* state, bool ignoreCase = false)
    {
        return m_store.SetParseStatePlugin(
            std::make_unique<CMVParseStatePlugin>(nullptr, nullptr, m_store.DynamicTokens(),
                                                  ignoreCase),
            state);
    }

    static constexpr char m_text[] = "";
    CMVErrorData m_errors;
    CMVApplData m_project;
    CCoData m_store;
    CCoData::ParseState m_state;
};

// The store started on S with S registered, as the sub-grammar suites begin.
class StartedStoreFixture : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        m_store.Init(Head("S"), &m_state);
        m_store.Register(Head("S"));
    }
    void TearDown() override
    {
        // The heads belong to the project; the store's inclusion nodes and
        // numbers do not outlive it.
        m_store.Clear(false);
        for (auto it = m_project.GetProductionsBegin(); it != m_project.GetProductionsEnd(); ++it) {
            it->second->SetInclusionIncl(nullptr);
            it->second->Reset(true);
        }
    }
};
