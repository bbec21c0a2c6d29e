// `morvane --explain`: the run tables of a compiled project as the built
// program prints them, compared whole for a small project of every common
// step kind, the same from its source and its packed file, and refused
// beside a run's input or output.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"
#include "tests/support/temp_folder.h"

namespace {

// A bracketed list of names and numbers: a call in an option and a loop, an
// alternatives node, actions after a token and on their own.
constexpr char kListSource[] = R"mvs([options]
Startrule = list
IgnoreChars = " "
[token Name]
[a-z]+
[token Number]
[0-9]+
[production list]
"(" ( item ( "," item )* )? ")" {{ out << "."; }} EOF
[production item]
  Name {{ out << xState.str(); }}
| Number
)mvs";

constexpr char kListSteps[] = R"txt(production list (9 steps, start)
  0 T     next 1  token "("  scanner 2
  1 OPT   next 2  body 5  first {Name Number}
  2 T     next 3  quiet 4  token ")"  scanner 6
  3 SEM   next 4  action {out << ".";}
  4 T     next -  token EOF  scanner 4  rule end
  5 NT    next 6  call item  class scope  scanner 3
  6 OREP  next -  body 7  first {","}
  7 T     next 8  token ","  scanner 5
  8 NT    next -  call item  class scope  scanner 3
production item (4 steps)
  0 ALT   next -  decide {Name -> 1, Number -> 3}  strict  first {Name Number}
  1 T     next 2  quiet -  token Name  scanner 4  rule end
  2 SEM   next -  action {out << xState.str();}
  3 T     next -  token Number  scanner 4  rule end
)txt";

// Without actions a call of `item` binds nothing: its code is not made.
constexpr char kListStepsWithoutActions[] = R"txt(production list (9 steps, start)
  0 T     next 1  token "("  scanner 2
  1 OPT   next 2  body 5  first {Name Number}
  2 T     next 3  quiet 4  token ")"  scanner 6
  3 SEM   next 4  action {out << ".";}
  4 T     next -  token EOF  scanner 4  rule end
  5 NT    next 6  call item  scanner 3
  6 OREP  next -  body 7  first {","}
  7 T     next 8  token ","  scanner 5
  8 NT    next -  call item  scanner 3
production item (4 steps)
  0 ALT   next -  decide {Name -> 1, Number -> 3}  strict  first {Name Number}
  1 T     next 2  quiet -  token Name  scanner 4  rule end
  2 SEM   next -  action {out << xState.str();}
  3 T     next -  token Number  scanner 4  rule end
)txt";

// The structures with a condition or a count, and a BREAK.
constexpr char kKinds[] = R"mvs([options]
Startrule = s
IgnoreChars = " "
[token Num]
[0-9]+
[production s]
( Num{2,3}
| "if" IF ( xState.next_str() == "x" ) "x" ELSE "y" END
| "w" WHILE ( xState.next_str() == "z" ) "z" END
| "b" ( "q" | "e" BREAK )*
) EOF
)mvs";

constexpr char kKindsSteps[] = R"txt(production s (17 steps, start)
   0 ALT   next 1  decide {Num -> 2, "if" -> 4, "w" -> 8, "b" -> 11}  strict  first {EOF Num "if" "w" "b"}
   1 T     next -  token EOF  scanner 7  rule end
   2 COUNT next -  passes 2..3  body 3  first {Num}  second {EOF}
   3 T     next -  token Num  scanner 2
   4 T     next 5  token "if"  scanner 3
   5 IF    next -  if {xState.next_str() == "x"}  then 6  else 7
   6 T     next -  token "x"  first {"x"}  scanner 4
   7 T     next -  token "y"  first {"y"}  scanner 4
   8 T     next 9  token "w"  scanner 5
   9 COND  next -  while {xState.next_str() == "z"}  body 10  first {"z"}
  10 T     next -  token "z"  scanner 5
  11 T     next 12  token "b"  scanner 6
  12 OREP  next -  body 13  first {"q" "e"}
  13 ALT   next -  decide {"q" -> 14, "e" -> 15}  strict  first {"q" "e"}
  14 T     next -  token "q"  scanner 6
  15 T     next 16  token "e"  scanner 4
  16 BR    next -  break
)txt";

// What else a step may carry: a skip scanner, a nullable IF and branch, a
// body with a scope of its own, EXIT OK and EXIT, a call that binds its
// argument and gives its value to the action before it.
constexpr char kFields[] = R"mvs([options]
Startrule = f
IgnoreChars = " "
[token Num]
[0-9]+
[production f]
( "s" SKIP ";"
| "i" IF ( xState.next_str() == "x" ) "x" ELSE ( "y" )? END
| "q" ( {{ int n = 1; }} "n" )* ( "ok" EXIT OK | "no" EXIT )
| ( {{ int a; a = }} Value["v"] {= out << a; =} )
) EOF
[production Value params="str role" returns="int"]
Num {= return stoi(xState.str()); =}
)mvs";

constexpr char kFieldsSteps[] = R"txt(production f (22 steps, start)
   0 ALT   next 1  decide {"s" -> 2, "i" -> 5, "q" -> 10, Num -> 19}  strict  first {"s" "i" "q" Num}
   1 T     next -  token EOF  scanner 2  rule end
   2 T     next 3  token "s"  scanner 2  skip scanner
   3 SKIP  next 4  token SKIP8  skip SKIP8
   4 T     next -  token ";"  scanner 3
   5 T     next 6  token "i"  scanner 4
   6 IF    next -  if {xState.next_str() == "x"}  then 7  else 8  nullable
   7 T     next -  token "x"  first {"x"}  scanner 3
   8 OPT   next -  body 9  first {"y"}  second {EOF}  nullable
   9 T     next -  token "y"  scanner 3
  10 T     next 11  token "q"  scanner 5
  11 OREP  next 12  body 13  first {"n"}
  12 ALT   next -  decide {"ok" -> 15, "no" -> 17}  strict  first {"ok" "no"}
  13 SEM   next 14  action {int n = 1;}  block
  14 T     next -  token "n"  scanner 5
  15 T     next 16  token "ok"  scanner 2
  16 BR    next -  exit ok
  17 T     next 18  token "no"  scanner 2
  18 BR    next -  exit failed
  19 SEM   next 20  action {int a; a =}  block
  20 NT    next 21  call Value  binds  scanner 3  value to action
  21 SEM   next -  action {out << a;}
production Value (2 steps)
  0 T     next 1  quiet -  token Num  scanner 2  rule end
  1 SEM   next -  action {return stoi(xState.str());}
)txt";

// An alternative that may be empty (an action alone, taking the empty
// token), so that the alternatives are not strict, and a token's own action.
constexpr char kEmpty[] = R"mvs([options]
Startrule = P
[token Num]
[0-9]+
[production P]
( Num.SetCounter(xState.GetCounter() + xState.itg()) | "+" | {= out << "-"; =} ) EOF
{= out << xState.GetCounter(); =}
)mvs";

constexpr char kEmptySteps[] = R"txt(production P (6 steps, start)
  0 ALT   next 1  decide {EPS -> 3, Num -> 4, "+" -> 5}  first {Num "+"}
  1 T     next 2  quiet -  token EOF  scanner 3  rule end
  2 SEM   next -  action {out << xState.GetCounter();}
  3 SEM   next -  action {out << "-";}  eps
  4 T     next -  token Num  action {xState.SetCounter(xState.GetCounter() + xState.itg());}  scanner 2  block
  5 T     next -  token "+"  scanner 2
)txt";

struct SExplainResult {
    int code = -1;
    std::string out, err;
};

class MorvaneExplain : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [name, text] :
             {std::pair{"list", kListSource}, std::pair{"kinds", kKinds},
              std::pair{"fields", kFields}, std::pair{"empty", kEmpty}}) {
            m_files.Write(std::string(name) + ".mvs", text);
            m_files.Write(std::string(name) + ".mvp",
                          CMvpWriter().ProjectFile(ReadProjectSource(text, name).file).Bytes());
        }
    }

    // The host in the files' folder; the words are the test's own, quoted
    // for the shell as they are.
    SExplainResult Host(const std::vector<std::string>& arguments)
    {
        std::string command = "cd '" + m_files.Path() + "' && '" + KIV_MORVANE_PROGRAM + "'";
        for (const std::string& word : arguments) command += " '" + word + "'";
        command += " >'" + m_files.File("out.txt") + "' 2>'" + m_files.File("err.txt") + "'";
        const int status = std::system(command.c_str());
        SExplainResult result;
        if (status != -1 && WIFEXITED(status)) result.code = WEXITSTATUS(status);
        result.out = CTempFolder::Read(m_files.File("out.txt"));
        result.err = CTempFolder::Read(m_files.File("err.txt"));
        return result;
    }

    CTempFolder m_files;
};

TEST_F(MorvaneExplain, ListsEachProductionsStepsWithDecisionsScannersAndCalls)
{
    const struct {
        std::vector<std::string> arguments;
        const char* steps;
    } cases[] = {{{"--explain", "list.mvs"}, kListSteps},
                 {{"--explain", "list.mvp"}, kListSteps},
                 {{"--explain", "kinds.mvs"}, kKindsSteps},
                 {{"--explain", "kinds.mvp"}, kKindsSteps},
                 // The project of -p, as --check takes it, or after "=".
                 {{"-p", "list.mvs", "--explain"}, kListSteps},
                 {{"-p", "kinds.mvp", "--explain", "--no-actions"}, kKindsSteps},
                 {{"-p", "list.mvp", "--explain", "--no-actions"}, kListStepsWithoutActions},
                 {{"--explain", "fields.mvs"}, kFieldsSteps},
                 {{"--explain", "fields.mvp"}, kFieldsSteps},
                 {{"--explain", "empty.mvs"}, kEmptySteps},
                 {{"--explain=list.mvp"}, kListSteps}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        const SExplainResult result = Host(c.arguments);
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, c.steps);
    }
}

// A project with an LL(1) conflict is listed all the same, every
// alternative with its steps and each step the conflict names marked, the
// errors on standard error and exit code 3; a conflict the analysis
// resolved (the dangling ELSE) keeps its warning beside the tables.
TEST_F(MorvaneExplain, ListsAConflictsStepsMarkedAndKeepsTheWarningsOfResolvedOnes)
{
    m_files.Write("conflict.mvs",
                  "[options]\nStartrule = conv\n[token A]\na\n[token B]\nb\n"
                  "[production conv]\nA B | A\n");
    m_files.Write("dangling.mvs",
                  "[options]\nStartrule = s\nIgnoreChars = \" \"\n[token A]\na\n"
                  "[token B]\nb\n[production s]\n\"if\" A s ( \"else\" s )? | B\n");
    const std::string conflict = "LL(1) Error: A is the start of several alternatives";
    SExplainResult result = Host({"--explain", "conflict.mvs"});
    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.out,
              "production conv (4 steps, start)\n"
              "  0 ALT   next -  decide {A -> 1}  strict  first {A}\n"
              "  1 T     next -  token A  scanner 3  rule end  <- " +
                  conflict +
                  "\n"
                  "  2 T     next 3  token A  scanner 2  <- " +
                  conflict +
                  "\n"
                  "  3 T     next -  token B  scanner 3  rule end\n");
    EXPECT_EQ(result.err, "conflict.mvs:8:1: error: " + conflict +
                              " [conv]\n"
                              "conflict.mvs:8:7: error: " +
                              conflict + " [conv]\n");

    result = Host({"-p", "dangling.mvs", "--explain"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out.rfind("production s (8 steps, start)\n"
                               "  0 ALT   next -  decide {\"if\" -> 1, B -> 7}  strict  first "
                               "{\"if\" B}\n",
                               0),
              0u)
        << result.out;
    EXPECT_EQ(result.err,
              "dangling.mvs:9:22: warning: LL(1) Warning: \"else\" is the start and "
              "successor of a nullable structure [s]\n");
}

TEST_F(MorvaneExplain, IsRefusedBesideARunsInputOrOutputOrAnotherProject)
{
    struct SCase {
        std::vector<std::string> arguments;
        std::string message;
    };
    const SCase cases[] = {
        {{"--explain", "list.mvs", "-t", "(a)"}, "--explain takes no input, output or --check"},
        {{"--explain", "list.mvs", "-o", "out"}, "--explain takes no input, output or --check"},
        {{"--explain", "list.mvs", "--check"}, "--explain takes no input, output or --check"},
        {{"-p", "list.mvs", "--explain", "list.mvp"},
         "--explain takes no input, output or --check"},
        {{"--explain", "list.mvs", "-p", "list.mvp"}, "-p given twice"},
        {{"--explain"}, "no PROJECT given (-p)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.message);
        const SExplainResult result = Host(c.arguments);
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("morvane: " + c.message + "\n", 0), 0u) << result.err;
    }
}

}  // namespace
