// From a grammar to read tokens: graphs built in code, analysed, given their
// scanners by the construction, then each position's scanner reads a table
// of inputs through the runtime's composed scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/mvdynamicscanner.h"
#include "analysis/mvscanner.h"
#include "analysis/mvskipscanner.h"
#include "analysis/tests/scanner_fixture.h"
#include "analysis/visitormakescanner.h"
#include "grammar/production_incl.h"
#include "tests/support/bset_dump.h"

namespace {

// What one scan at the start of a text found.
struct SRead {
    int32_t symbol = 0;     // token number; 0 for none
    int32_t length = 0;     // of the token
    int32_t skipped = 0;    // ignored characters before it
    int32_t inclusion = -1;  // the inclusion number when an inclusion starts here
};

SRead ReadOne(const CMVScanner& scanner, const std::string& text,
              morva::CMV_DynamicScanner<char>* dynamic = nullptr)
{
    morva::CMV_Match<char> match;
    match.Reset(text.data());
    int32_t inclusion = -1;
    morva::CMV_LocalScanner<char>* ignoreCursor = nullptr;
    morva::CMV_Scanner<char>::TriedSet tried;
    SRead read;
    const bool found = scanner.Scan(match, text.data(), text.data() + text.size(), inclusion,
                                    morva::EMatchKind::None, ignoreCursor, dynamic, tried);
    read.inclusion = inclusion;
    read.skipped = static_cast<int32_t>(match.m_begin - text.data());
    if (found && match.m_matched && match.m_symbol != nullptr) {
        read.symbol = match.m_symbol->id;
        read.length = match.m_length;
    }
    return read;
}

class ScanEndTest : public ScannerFixture {
protected:
    // S = "while" ID A NUM SKIP "+" NAME ;   A = "while" "while" ;
    // A reads case-insensitively; X = "+" NUM is an inclusion.
    void SetUp() override
    {
        ScannerFixture::SetUp();
        m_while = Terminal(Head("S"), "WHILE");
        m_id = Terminal(Head("S"), "ID");
        m_call = Call(Head("A"));
        m_num = Terminal(Head("S"), "NUM");
        m_skip = Skip(Head("S"));
        m_plus = Terminal(Head("S"), "PLUS");
        m_name = Terminal(Head("S"), "NAME");
        m_inA = Terminal(Head("A"), "WHILE");
        m_inA2 = Terminal(Head("A"), "WHILE");
        SetBody(Head("S"), {m_while, m_id, m_call, m_num, m_skip, m_plus, m_name});
        SetBody(Head("A"), {m_inA, m_inA2});
        SetBody(Head("X"), {Terminal(Head("X"), "PLUS"), Terminal(Head("X"), "NUM")});
        Analyse({Head("S"), Head("A"), Head("X")});
        // The next sets and skip symbol as the analysis leaves them.
        m_while->NextSetUnite(MakeBSet({Sym("ID")}));
        m_id->NextSetUnite(MakeBSet({Sym("WHILE")}));
        m_call->NextSetUnite(MakeBSet({Sym("NUM")}));
        m_num->NextSetUnite(MakeBSet({Sym("PLUS")}));
        m_num->SetNextSkipSym(m_skip->GetSym());
        m_skip->SkipSetUnite(MakeBSet({Sym("PLUS")}));
        m_plus->NextSetUnite(MakeBSet({Sym("NAME")}));
        m_name->NextSetUnite(MakeBSet({morva::kTokenEof}));
        m_inA->NextSetUnite(MakeBSet({Sym("WHILE")}));
        m_inA2->NextSetUnite(MakeBSet({Sym("NUM")}));
        Head("S")->SetParseState(CProduction_LINK::kStartParsed);

        CVisitorMakeScanner visitor(&m_project, &m_store);
        visitor.MakeGlobalScanners("S");
        visitor(Head("S"));
        ASSERT_FALSE(visitor.IsStopped());
    }

    CProduction_T *m_while, *m_id, *m_num, *m_plus, *m_name, *m_inA, *m_inA2;
    CProduction_NT* m_call;
    CProduction_SKIP* m_skip;
};

}  // namespace

TEST_F(ScanEndTest, EveryPositionReadsItsTokens)
{
    const int32_t kWhile = Sym("WHILE"), kId = Sym("ID"), kNum = Sym("NUM");
    struct Case {
        const char* what;
        CProduction* node;  // whose scanner reads
        std::string input;
        int32_t symbol, length, skipped;
    };
    const std::vector<Case> cases = {
        {"a pattern after blanks", m_while, "  \tabc", kId, 3, 3},
        {"the longest pattern match", m_while, "whilex ", kId, 6, 0},
        {"a literal not in the next set is no token here", m_id, "+", 0, 0, 0},
        {"the literal of the position", m_id, "while", kWhile, 5, 0},
        {"whole words only", m_id, "whiled", 0, 0, 0},
        {"case regarded outside A", m_id, "WHILE", 0, 0, 0},
        {"the token after the call", m_call, "7", kNum, 1, 0},
        {"case ignored in A", m_inA, "WHILE", kWhile, 5, 0},
        {"A's own literal after a blank", m_inA, " While ", kWhile, 5, 1},
        {"A's last token", m_inA2, "42", kNum, 2, 0},
        {"end of input", m_name, "   ", morva::kTokenEof, 0, 3},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.node->GetNextScanner(), nullptr) << c.what;
        const SRead read = ReadOne(*c.node->GetNextScanner(), c.input);
        EXPECT_EQ(read.symbol, c.symbol) << c.what;
        EXPECT_EQ(read.length, c.length) << c.what;
        EXPECT_EQ(read.skipped, c.skipped) << c.what;
    }
    ASSERT_NE(m_num->GetSkipScanner(), nullptr);
    EXPECT_EQ(m_num->GetSkipScanner()->GetRegexText(), "(\\+)");
}

TEST_F(ScanEndTest, ALiteralWinsATieAgainstAPattern)
{
    // Where both WHILE and ID are admissible: equal length goes to the
    // literal, a longer pattern match wins.
    CProduction_T* both = Terminal(Head("S"), "PLUS");
    both->NextSetUnite(MakeBSet({Sym("WHILE"), Sym("ID")}));
    CVisitorMakeScanner visitor(&m_project, &m_store);
    visitor.MakeScanner(both, Head("S"));
    ASSERT_NE(both->GetNextScanner(), nullptr);
    EXPECT_EQ(ReadOne(*both->GetNextScanner(), "while").symbol, Sym("WHILE"));
    EXPECT_EQ(ReadOne(*both->GetNextScanner(), "whiles").symbol, Sym("ID"));
    EXPECT_EQ(ReadOne(*both->GetNextScanner(), "while(").symbol, Sym("WHILE"));
}

TEST_F(ScanEndTest, DynamicTokensAreReadWithTheirRuntimeTexts)
{
    CTokenList placeholders{m_store.FindToken("NAME")};
    CMVDynamicScanner names(&placeholders, false);
    names.Parse();
    ASSERT_TRUE(names.AddToken("Hans", "NAME", 0));
    ASSERT_NE(m_plus->GetNextScanner(), nullptr);
    const SRead read = ReadOne(*m_plus->GetNextScanner(), " Hans", &names);
    EXPECT_EQ(read.symbol, Sym("NAME"));
    EXPECT_EQ(read.length, 4);
}

TEST_F(ScanEndTest, AnInclusionScannerIsTriedFirst)
{
    ASSERT_TRUE(m_store.NewSubDataForInclusion("X"));
    CProduction_INCL* incl = m_store.FindInclusion("X");
    CVisitorMakeScanner visitor(&m_project, &m_store);
    visitor.MakeInclusionScanner(incl);
    ASSERT_NE(incl->GetNextScanner(), nullptr);
    CMVScanner* atId = m_while->GetNextScanner();
    atId->SetInclusion(incl);
    const SRead comment = ReadOne(*atId, " +");
    EXPECT_EQ(comment.inclusion, incl->GetInclusionNumber()) << "the inclusion starts here";
    const SRead token = ReadOne(*atId, " abc");
    EXPECT_EQ(token.inclusion, -1);
    EXPECT_EQ(token.symbol, Sym("ID"));
    const SRead own = ReadOne(*incl->GetNextScanner(), "+");
    EXPECT_EQ(own.inclusion, -1) << "the inclusion's own scanner does not enter it again";
    EXPECT_EQ(own.symbol, Sym("PLUS"));
    atId->SetInclusion(nullptr);
}
