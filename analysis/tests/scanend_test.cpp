// From rule texts to read tokens: a project compiled as a compilation does
// it (rule parser, analysis, scanner construction), then each position's
// scanner reads a table of inputs through the runtime's composed scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/tests/compile_fixture.h"
#include "compiler/mvdynamicscanner.h"
#include "compiler/mvignorescanner.h"
#include "compiler/mvscanner.h"
#include "compiler/mvskipscanner.h"
#include "grammar/production_incl.h"
#include "grammar/production_t.h"

namespace {

// What one scan at the start of a text found.
struct SRead {
    int32_t symbol = 0;      // token number; 0 for none
    int32_t length = 0;      // of the token
    int32_t skipped = 0;     // ignored characters before it
    int32_t inclusion = -1;  // the inclusion number when an inclusion starts here
};

// Runs a single scan from the start of the text with fresh state, so no call influences another.
// Without a dynamic scanner the position has only its fixed tokens to read.
SRead ReadOne(const CNodeScanner& scanner, const std::string& text,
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
    // Copied whether or not a token was found, because an inclusion can start here without any
    // token being read. It stays -1 if the scan does not set it.
    read.inclusion = inclusion;
    // The match begins behind the ignored characters, so the distance from the start of the text
    // is their number. For " \t" it is 2, although only the end of the input follows.
    read.skipped = static_cast<int32_t>(match.m_begin - text.data());
    // All three conditions must hold before the symbol is read; otherwise symbol and length keep
    // their 0.
    if (found && match.m_matched && match.m_symbol != nullptr) {
        read.symbol = match.m_symbol->id;
        read.length = match.m_length;
    }
    return read;
}

// KW's text also fits ID's pattern, which makes the ties between literal and pattern possible. The
// two {DYNAMIC} tokens get their texts only at run time.
const TokenDefs kTokens = {
    {"KW", "while"},       {"ID", "[a-z]+"},       {"NUM", "[0-9]+"},
    {"NAME", "{DYNAMIC}"}, {"OTHER", "{DYNAMIC}"},
};

class ScanEndTest : public CompileFixture {
protected:
    // S has the project's options and X as its inclusion; A ignores case
    // and asks for the global parts, which it cannot share.
    void SetUp() override
    {
        // Node numbers in the tests count the parts of S from 0: KW, ID, A, NUM, SKIP, "+", NAME,
        // the choice, A. A node's scanner reads what comes after that node, so Node("S", 0) reads
        // ID and Node("S", 6) reads KW or ID.
        Load(kTokens,
             {{"S", "KW ID A NUM SKIP \"+\" NAME (KW | ID) A", kLocal | kCaseSensitive | kSeparated,
               "\t ", "X"},
              {"A", "KW KW", kLocal | kSeparated | kGlobalLiterals | kGlobalRegexs, "\t ", ""},
              {"X", "\"+\" NUM"}});
        // Inclusions are attached only without a look-ahead token buffer.
        Options()->SetUseLATokenBuffer(false);
        // The options have to be set before this call, since compiling builds the scanners from
        // them.
        ASSERT_TRUE(Compile("S"));
        ASSERT_EQ(Diagnostics(), std::vector<std::string>{});
    }
};

}  // namespace

TEST_F(ScanEndTest, EveryPositionReadsItsTokens)
{
    // Token numbers are looked up by name, so the table does not depend on how the compilation
    // numbers them.
    const int32_t kWhile = Sym("KW"), kId = Sym("ID"), kNum = Sym("NUM");
    // The first KW in A; its scanner reads the second KW under A's own options, which ignore case.
    CProduction* inA = Head("A")->GetFirstChild();
    struct Case {
        const char* what;
        CProduction* node;  // whose scanner reads
        std::string input;
        int32_t symbol, length, skipped;
    };
    // Where KW and ID are both admissible, the longer match wins: "while" gives 5 characters for
    // each and goes to the literal, while "whiles" gives 6 for the pattern. Where only KW is
    // admissible, "whiled" gives nothing, because the literal must end at a word boundary.
    const std::vector<Case> cases = {
        {"a pattern after blanks", Node("S", 0), "  \tabc", kId, 3, 3},
        {"the longest pattern match", Node("S", 0), "whilex ", kId, 6, 0},
        {"a literal not in the next set is no token here", Node("S", 1), "9", 0, 0, 0},
        {"the literal of the position", Node("S", 1), "while", kWhile, 5, 0},
        {"whole words only", Node("S", 1), "whiled", 0, 0, 0},
        {"case regarded outside A", Node("S", 1), "WHILE", 0, 0, 0},
        {"the token after the call", Node("S", 2), "7", kNum, 1, 0},
        {"case ignored in A", inA, "WHILE", kWhile, 5, 0},
        {"A's own literal after a blank", inA, " While ", kWhile, 5, 1},
        {"the end of the input", Node("S", 1), " \t", morva::kTokenEof, 0, 2},
        {"a literal wins a tie against a pattern", Node("S", 6), "while", kWhile, 5, 0},
        {"a longer pattern match beats the literal", Node("S", 6), "whiles", kId, 6, 0},
        {"the literal ends at a non-word character", Node("S", 6), "while(", kWhile, 5, 0},
        {"a pattern of the alternative", Node("S", 6), "\tabc", kId, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.node->GetNextScanner(), nullptr);
        const SRead read = ReadOne(*c.node->GetNextScanner(), c.input);
        EXPECT_EQ(read.symbol, c.symbol);
        EXPECT_EQ(read.length, c.length);
        EXPECT_EQ(read.skipped, c.skipped);
        // S has X as its inclusion, but none of these inputs has the "+" that starts X, so no
        // inclusion may be reported.
        EXPECT_EQ(read.inclusion, -1);
    }
    // NUM stands right before SKIP and therefore carries a skip scanner. Its pattern is the "+"
    // that ends the skipped part, escaped because a plain + is an operator in a regex.
    ASSERT_NE(Node("S", 3)->GetSkipScanner(), nullptr);
    EXPECT_EQ(SkipScanner(Node("S", 3))->GetRegexText(), "(\\+)");
}

TEST_F(ScanEndTest, DynamicTokensAreReadWithTheirRuntimeTexts)
{
    // Each runtime text is tied to a placeholder token by name: "Hans" is read as NAME and "Otto"
    // as OTHER.
    CTokenList placeholders{m_store.FindToken("NAME"), m_store.FindToken("OTHER")};
    CMVDynamicScanner names(&placeholders, false);
    names.Parse();
    ASSERT_TRUE(names.AddToken("Hans", "NAME", 0));
    ASSERT_TRUE(names.AddToken("Otto", "OTHER", 0));
    // Node 5 is the "+" in S, after which only NAME may come.
    CMVScanner* afterPlus = ScannerOf("S", 5);
    ASSERT_NE(afterPlus, nullptr);
    const SRead read = ReadOne(*afterPlus, " Hans", &names);
    EXPECT_EQ(read.symbol, Sym("NAME"));
    EXPECT_EQ(read.length, 4);
    // Without the look-ahead buffer a position tries only its own dynamic
    // tokens: OTHER is not admissible after "+".
    EXPECT_EQ(ReadOne(*afterPlus, "Otto", &names).symbol, 0);
    EXPECT_EQ(ReadOne(*afterPlus, "Hansi", &names).symbol, 0) << "whole words only";
}

TEST_F(ScanEndTest, AnInclusionScannerIsTriedFirst)
{
    CProduction_INCL* incl = m_store.FindInclusion("X");
    ASSERT_NE(incl, nullptr);
    ASSERT_NE(incl->GetNextScanner(), nullptr);
    CMVScanner* atId = ScannerOf("S", 0);
    ASSERT_EQ(atId->GetInclusion(), incl);
    // The blank is ignored first, then the "+" matches the start of X. With " abc" the inclusion
    // does not match and the position's own ID is read.
    const SRead comment = ReadOne(*atId, " +");
    EXPECT_EQ(comment.inclusion, incl->GetInclusionNumber()) << "the inclusion starts here";
    const SRead token = ReadOne(*atId, " abc");
    EXPECT_EQ(token.inclusion, -1);
    EXPECT_EQ(token.symbol, Sym("ID"));
    // Here the same "+" comes back as an ordinary token, with the inclusion number still at -1.
    const SRead own = ReadOne(*incl->GetNextScanner(), "+");
    EXPECT_EQ(own.inclusion, -1) << "the inclusion's own scanner does not enter it again";
    EXPECT_EQ(own.symbol, Sym("\"+\""));
    // The inclusion's positions read its own tokens.
    CMVScanner* inX = ScannerOf("X", 0);
    // Node 0 of X is its "+", so this scanner reads the NUM after it.
    ASSERT_NE(inX, nullptr);
    EXPECT_EQ(ReadOne(*inX, "12").symbol, Sym("NUM"));
}

// Uses the plain compile fixture with a grammar of its own, because the ignore pattern has to be
// chosen before compiling and ScanEndTest compiles in its SetUp.
TEST_F(CompileFixture, AnIgnorePatternSkipsCommentsBeforeEveryToken)
{
    Load({{"ID", "[a-z]+"}}, {{"S", "ID ID"}});
    Options()->SetUseIgnoreRegex(true);
    // The pattern repeats blanks and comments, and a comment must include its line end. "# note\n"
    // has 7 characters and two blanks follow, which makes 9 skipped. In the last row no line end
    // comes, so only the blanks can be ignored and the "#" starts no ID.
    Options()->SetIgnoreCharsToOptions("([ \\t\\n]|#[^\\n]*\\n)*");
    ASSERT_TRUE(Compile("S"));
    CMVScanner* first = ScannerOf("S", 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->GetIgnoreScanner(), nullptr);
    EXPECT_EQ(first->GetIgnoreScanner()->GetName(), "e_ignrgxscanner_0");
    const struct {
        const char* input;
        int32_t length, skipped;
    } rows[] = {
        {"abc", 3, 0},
        {"# note\n  abc", 3, 9},
        {"#one\n#two\n\tab", 2, 11},
        {"  # no end of line", 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        const SRead read = ReadOne(*first, row.input);
        EXPECT_EQ(read.symbol, row.length ? Sym("ID") : 0);
        EXPECT_EQ(read.length, row.length);
        // Where no token is expected, the number of skipped characters is left unchecked.
        if (row.length != 0) {
            EXPECT_EQ(read.skipped, row.skipped);
        }
    }
}
