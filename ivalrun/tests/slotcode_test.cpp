// Script functions compiled into slot code against the syntax tree they were
// compiled from: a table of bodies that use every construct the compiler
// knows, each call run in both forms, which must give the same value or the
// same error (id, place and text), and the value the table expects. Bodies
// with a construct not compiled yet run as trees in both forms; the table
// says which bodies must have slot code, so that a compiler that gives up
// on them fails here. Bodies made from a fixed seed over the number kinds
// and operators are compared the same way.
//
// With KIV_SCRIPT_FORM=tree in the environment the whole suite runs every
// script function as its tree (CTest runs it so too), so every table of the
// suite checks the reference form as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/cpp_helper.h"
#include "interpreter/machine.h"
#include "interpreter/machinecallable.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/scopes.h"
#include "interpreter/valuebase.h"
#include "interpreter/variable.h"
#include "tests/support/script_forms.h"

namespace slotcode_test {

// Switches the whole program to the tree form when the environment asks.
class CFormFromEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* form = std::getenv("KIV_SCRIPT_FORM");
        if (form != nullptr && std::string(form) == "tree") ivalrun_test::UseSlotCode(false);
    }
};

// Registered before main runs, as gtest_main leaves no other place.
const ::testing::Environment* const kForm =
    ::testing::AddGlobalTestEnvironment(new CFormFromEnvironment());

itp::CScopeBase* ClassScope() { return CMVMachine::StaticGetClassScope(); }

struct SFunction {
    const char* name;
    const char* params;
    const char* returns;
    const char* body;
    bool compiled;  // the body must have slot code
};

const SFunction kFunctions[] = {
    {"add", "int a, int b", "int", "return a + b;", true},
    {"fib", "int n", "int", "if (n < 2) return n; return fib(n - 1) + fib(n - 2);", true},
    {"squares", "int n", "int",
     "int s = 0; for (int i = 0; i < n; ++i) { if (i % 3 == 0) continue; if (i > 20) break; "
     "s += i * i; } return s;",
     true},
    {"collatz", "int n", "int",
     "int k = 0; while (n > 1) { n = n % 2 == 0 ? n / 2 : 3 * n + 1; k++; } return k;", true},
    {"doer", "int n", "int",
     "int k = 0; do { k += 2; if (k == 6) continue; } while (k < n); return k;", true},
    {"mixed", "double d, int i, char c, bool b", "double", "return d * i + c - b;", true},
    {"wrap", "int a", "int", "return a * 65536 * 65536 + 2147483647 + a;", true},
    {"below", "unsigned int u", "unsigned int", "return u - 1;", true},
    {"logic", "int a, int b", "bool", "return a > 0 && b / a > 1 || !b;", true},
    {"divide", "int a, int b", "int", "int q = a / b; return q;", true},
    {"remainder", "double a, double b", "double", "return a / b;", true},
    {"order", "int x", "int", "int y = x + (x = 3); return y * 100 + x;", true},
    {"steps", "int x", "int",
     "int a = x++; int b = ++x; int c = x--; return a * 10000 + b * 100 + c + (-x) + ~x + !x;",
     true},
    {"bits", "int a", "int", "return (a << 3) ^ (a >> 1) | (a & 5);", true},
    {"third", "float f", "float", "return f / 3;", true},
    {"pick", "int a", "int", "return a > 5 ? a : 2.5;", true},
    {"nothing", "int n", "", "if (n > 0) return; n = 1;", true},
    {"callsNothing", "int n", "int", "nothing(n); return n;", true},
    {"twiceAdd", "int a", "int", "return add(add(a, a), 1);", true},
    {"textLength", "int n", "int", "str s = \"abc\"; return s.size() + n;", true},
    {"usesText", "int n", "int", "return textLength(n) * 2;", true},
    {"withDefault", "int a, int b = 7", "int", "return a * 10 + b;", true},
    {"callsDefault", "int a", "int", "return withDefault(a) + withDefault(a, 1);", true},
    {"noResult", "int a", "int", "if (a > 0) return a;", true},
    {"spin", "int n", "int", "while (true) n++; return n;", true},
    {"assigned", "int a", "int", "int b; b = a = a + 1; b *= 3; b -= a; return b;", true},
    {"compound", "int a", "int", "a <<= 2; a |= 1; a %= 7; a /= 2; return a;", true},
    {"shadow", "int a", "int", "int r = a; { int a = 5; r += a; } return r + a;", true},
    // The project's number elements, read and changed in the tree's order.
    {"tick", "int n", "int",
     "counter += n; ++counter; counter--; int c = counter++; counter = c * 2; "
     "return counter + (counter = 1) + c;",
     true},
    {"scaled", "int n", "double", "ratio = ratio * n; return ratio + counter;", true},
    {"flip", "", "bool", "on = !on; return on;", true},
    {"readFirst", "", "int", "return counter + tick(1);", true},
    // Texts: str locals, `+`, `=`, `+=`, `?:`, str results and calls of them.
    {"lineStart", "int depth", "str",
     "str text; if (!on) return text; text = \"\\n\"; for (int i = 0; i < depth; ++i) "
     "text += \"  \"; return text;",
     true},
    {"joined", "int n", "str",
     "str a = \"<\"; str b = a + lineStart(n) + \">\"; a += b; return n > 1 ? a : \"x\" + b;",
     true},
    {"sized", "int n", "int", "str s = \"ab\"; s += s; s = s + s; return n;", true},
    {"empty", "int n", "str", "if (n > 0) return \"p\";", true},
    // Containers and the text element, left to the tree inside compiled code.
    {"opened", "", "str",
     "items.push_back(0); items[items.size() - 1] += 2; return lineStart(items.back());", true},
    {"closed", "", "str",
     "const int count = items.back(); items.pop_back(); if (count == 0) return \"\"; "
     "return lineStart(items.size());",
     true},
    {"noted", "int n", "str", "note += \"x\"; return note + \"!\";", true},
    {"fromEmpty", "", "int", "return empty(0).size() + 1;", true},
    {"counted", "", "int",
     "int n = items.size() * 10 + items.empty(); if (items.empty()) return n; "
     "return n + items.back();",
     true},
    {"written", "int n", "", "out << n << \"x\" << lineStart(n);", true},
    // Arguments of other kinds handed to int parameters: a size, a size
    // wrapped below zero, a double, a char and a bool, to a str function
    // and to a number function.
    {"depthText", "int depth", "str", "return itos(depth);", true},
    {"depthOf", "int depth", "int", "return depth;", true},
    {"depthsOf", "", "str",
     "return depthText(items.size()) + depthText(items.size() - 2) + depthText(-2.75) + "
     "depthText('A') + depthText(on) + itos(depthOf(items.size() - 2) * 10 + depthOf(1.5));",
     true},
    // A number at an index of a vector element, assigned and changed: the
    // value is read before the index, the kind of the computation is the
    // operands', the stored number the element's.
    {"stepLast", "", "int", "items[items.size() - 1] += 1; return items.back();", true},
    {"setAt", "int i, int v", "int", "int r = items[i] = v; return r * 10 + items.size();", true},
    {"valueFirst", "int i", "int",
     "items.push_back(0); items.push_back(0); items[i++] = i * 10; return items.back() * 100 + i;",
     true},
    {"scaleAt", "double f", "int",
     "items.push_back(3); items[0] *= f; items[0] += 0.5; items[0] -= -1; return items.back();",
     true},
    {"wrapAt", "int i", "int", "items[i] += 2147483647; items[i] <<= 1; return items.back();",
     true},
    {"divideAt", "int d", "int", "items[0] /= d; return items.back();", true},
    // Calls between compiled bodies: the callee's frame starts where its
    // caller wrote the arguments, above every slot the caller still reads.
    {"argumentKept", "int a", "int", "return add(a * 3, add(a, 1)) * 10 + a;", true},
    {"callsDivide", "int a", "int", "int kept = a + 1; return divide(a, 0) + kept;", true},
    {"eachKind", "int a", "double",
     "double sum = logic(a, 5); sum += below(a); sum += third(a); sum += pick(a); "
     "sum += mixed(1.5, a, 'a', false); sum += flip(); return sum;",
     true},
    // A piece left to the tree calls a function whose calls take frames
    // on the slot stack: above the frame of the body that runs the piece.
    {"treeCall", "int a", "int",
     "int kept = a * 7; items.push_back(4); int got = items[twiceAdd(5) - 11]; "
     "return kept * 1000 + got;",
     true},
    {"callsTreeCall", "int a", "int", "return treeCall(a);", true},
    // A frame of 30 slots: 150 nested calls need more than the slot stack holds.
    {"wide", "int n", "int",
     "int a = n; int b = a + 1; int c = b + 1; int d = c + 1; int e = d + 1; int f = e + 1; "
     "int g = f + 1; int h = g + 1; int i = h + 1; int j = i + 1; int k = j + 1; "
     "int l = k + 1; int m = l + 1; int o = m + 1; int p = o + 1; int q = p + 1; "
     "int r = q + 1; int s = r + 1; int t = s + 1; int u = t + 1; int v = u + 1; "
     "int w = v + 1; int x = w + 1; int y = x + 1; int z = y + 1; "
     "if (n < 1) return 0; int deeper = wide(n - 1); "
     "return deeper + a + b + c + d + e + f + g + h + i + j + k + l + m + o + p + q + r + s + t + "
     "u + v + w + x + y + z - 25 * n - 299;",
     true},
    // str parameters by value are text slots, and so are references.
    {"quote", "str text, int depth", "str",
     "if (depth == 0) return text; return \"'\" + text + \"'\";", true},
    {"joinedSize", "str s, str t", "int", "s += t; return s.size() * 10 + t.size();", true},
    {"greet", "str who = \"you\"", "str", "return \"hi \" + who;", true},
    {"grow", "str& s", "int", "s += \"!\"; return s.size();", true},
    // Calls with str arguments read from slots: each text is the callee's
    // own copy, which it may change; the caller's stays as it was.
    {"changes", "str s", "int", "s += \"!\"; s = s + s; return s.size();", true},
    {"keepsOwn", "str s, int n", "int",
     "str mine = s + \"ab\"; int k = changes(mine) + changes(s); "
     "return k * 1000 + mine.size() * 10 + s.size() + n;",
     true},
    {"quoted", "str s, int n", "str", "str kept = s; return quote(s, n) + quote(kept, 0) + s;",
     true},
    {"nest", "str s, int n", "str", "if (n == 0) return s; return nest(\"(\" + s + \")\", n - 1);",
     true},
    {"nestSize", "str s, int n", "int", "str t = nest(s, n); return t.size() + nest(t, 1).size();",
     true},
    {"sizeOver", "str s, int d", "int", "return s.size() / d;", true},
    {"callsSizeOver", "str s, int d", "int", "str t = s + s; return sizeOver(t, d) + 1;", true},
    // A slot passed to a reference parameter is the callee's variable while
    // it runs: its changes are the slot's.
    {"bump", "int& n, int by", "int", "n += by; if (by < 0) return n / 0; return n;", true},
    {"twice", "str& a, str& b", "int", "a += \"x\"; b += \"y\"; return a.size() * 10 + b.size();",
     true},
    // A reference parameter's slot stands for the bound value while the
    // call runs and gives it its last number or text when the call ends,
    // an error included. Two references to one value, a value of another
    // kind, and a body that could reach the value another way (a name of
    // the scope chain, a call) bind as the tree does.
    {"swapped", "int& a, int& b", "", "int t = a; a = b; b = t;", true},
    {"setBoth", "int& a, int& b", "int", "a = 1; b = 2; return a * 10 + b;", true},
    {"failsAfter", "int& a, str& s", "int", "a += 5; s += \"!\"; return a / 0;", true},
    // Methods of texts on a reference's slot: the text changes in the slot
    // and goes back to the bound value when the call ends, an error included.
    {"cut", "str& s", "int", "s.erase(0, 1); s += \"z\"; return s.find(\"z\");", true},
    {"cutFails", "str& s", "int", "s += \"z\"; s.erase(5, 1); return 0;", true},
    {"lengthOf", "const str& s", "int", "return s.size();", true},
    {"doubled", "const int& n", "int", "return n * 2;", true},
    {"seesCounter", "int& n", "int", "n = 7; return counter;", true},
    // A const reference is the caller's variable itself, which the callee may
    // change by another way (its name, another reference) and then read.
    {"sees", "const int& n", "int", "counter += 1500; return n;", true},
    {"callsSees", "int a", "int", "counter = a; return sees(counter) + 1500;", true},
    {"seesBoth", "const int& a, int& b", "int", "b += 5; return a;", true},
    {"callsSeesBoth", "int n", "int", "int k = n; return seesBoth(k, k) * 10 + k;", true},
    {"seesNote", "const str& s", "int", "note += \"!!\"; return s.size();", true},
    {"callsSeesNote", "str w", "int", "note = w; return seesNote(note);", true},
    // A reference whose value the body also reaches by a name or a call: the
    // slot goes out to the value before and is read back after.
    {"stepsCounter", "int& n", "int", "n += 1; counter += 10; return n * 100 + counter;", true},
    {"growsNote", "str& s", "int", "s += \"a\"; note += \"b\"; s += \"c\"; return s.size();", true},
    {"stepsTally", "int& n", "int", "n += 1; tally[\"r\"] += 10; return n * 100 + tally[\"r\"];",
     true},
    {"callsBump", "int& n", "int", "bump(n, 2); n *= 10; return bump(n, 1);", true},
    {"failsInside", "int& n", "int", "n = 5; return bump(n, -1) + n;", true},
    {"countDown", "int& total, int n", "",
     "if (n == 0) return; total += n; countDown(total, n - 1);", true},
    {"sums", "int n", "int",
     "int t = 0; countDown(t, n); int k = 1; swapped(t, k); return t * 1000 + k;", true},
    {"aliasedInts", "int n", "int", "int k = n; int r = setBoth(k, k); return r * 10 + k;", true},
    {"growsOwn", "str s", "int",
     "str mine = s; int n = grow(mine) * 10 + grow(mine); return n * 100 + mine.size() * 10 + "
     "s.size();",
     true},
    {"bumps", "int a", "int",
     "int k = a; int r = bump(k, 2) + k; r = r * 100 + bump(k, k); return r * 1000 + k;", true},
    {"readBefore", "int a", "int", "int k = a; int r = k + bump(k, 1); return r * 100 + k;", true},
    {"aliased", "int n", "int", "str s = \"q\"; int r = twice(s, s); return r * 10 + s.size() + n;",
     true},
    {"bumpFails", "int a", "int", "int k = a; return bump(k, -1) + k;", true},
    // A name followed by an argument that changes it is read when the
    // callee binds it, after every argument ran.
    {"boundLate", "int a", "int", "return add(a, a++) * 100 + a;", true},
    {"boundText", "str s", "int", "return joinedSize(s, s += \"x\") * 10 + s.size();", true},
    {"sayTo", "str who, str what", "", "note += who + \":\" + what + \";\";", true},
    {"says", "str s", "int", "sayTo(s, s + \"?\"); sayTo(\"\", s); return note.size();", true},
    // Comparisons of texts: the bytes in order, a prefix before what it
    // starts, the empty text before every other.
    {"ordered", "str a, str b", "int",
     "return (a < b) * 100000 + (a <= b) * 10000 + (a == b) * 1000 + (a != b) * 100 + "
     "(a > b) * 10 + (a >= b);",
     true},
    {"againstWords", "str a", "int",
     "int n = 0; if (a == \"json\") n += 1; if (\"m\" < a) n += 10; if (a != \"\") n += 100; "
     "while (a < \"ab\" && a.size() < 4) { a += \"b\"; n += 1000; } return n;",
     true},
    {"noteFirst", "str a", "bool", "return note == a && a <= note + \"\";", true},
    {"sameCount", "str a", "int",
     "return (a == a + \"\") + (quote(a, 1) == \"'\" + a + \"'\") * 2;", true},
    // Pieces left to the tree that read locals: the locals go over to a
    // frame of the tree's and back, changed as the piece changed them (a
    // method of a text, a reference argument, a step inside an argument).
    {"tail", "int n", "str", "str s = \"abc\"; return s.substr(n);", true},
    {"findFrom", "int n", "int",
     "str s = \"abcdef\"; const int k = 2; return s.find(\"d\", k) * 100 + s.substr(k, n).size() * "
     "10 + n;",
     true},
    {"unpair", "int n", "str",
     "str text = \"a\\\"\\\"b\\\"\\\"\\\"\\\"c\"; int at = text.find(\"\\\"\\\"\"); while (at >= 0) { "
     "text.erase(at, 1); at = text.find(\"\\\"\\\"\", at + 1); } return text + itos(at + n);",
     true},
    {"readThenStep", "int n", "int",
     "str s = \"abcd\"; int k = n; return k + s.substr(k++).size() * 10 + k * 100;", true},
    {"byReference", "int n", "int", "str s = \"a\"; int r = grow(s) * 10; return r + s.size() + n;",
     true},
    {"numberKinds", "int n", "str",
     "double d = n / 2.0; char c = 'a'; unsigned int u = n; bool b = n > 1; "
     "return itos(d * 4) + itos(c + n) + itos(u * 2) + itos(b);",
     true},
    {"grownAndIndexed", "int n", "int",
     "for (int i = 0; i < n; ++i) items.push_back(i * i); int last = n - 1; "
     "return items[last] * 100 + items.size();",
     true},
    {"changedBeside", "int n", "str",
     "str s = \"ab\"; s = s + itos(grow(s) + n) + s; str t = \"cd\"; t += itos(grow(t)) + t; "
     "return s + \"/\" + t;",
     true},
    {"nestedPieces", "int n", "int",
     "str s = \"ab\"; if (n < 1) return s.size(); return s.substr(nestedPieces(n - 1) - 1).size() + "
     "n;",
     true},
    // Methods of texts as operations of their own: positions taken as an int
    // (a negative one is past every end), a find's start as an unsigned, the
    // text cut in place, and the tree's error for a position past the end.
    {"part", "str s, int at, int n", "str", "return s.substr(at, n) + \"|\" + s.substr(at);", true},
    {"partInPlace", "str s, int at", "str", "s = s.substr(at, 2); s += s.substr(1); return s;",
     true},
    {"cutAt", "str s, int at, int n", "str",
     "str t = s; t.erase(at, n); s.erase(at); return t + \"|\" + s;", true},
    {"where", "str s, str p, int from", "str",
     "int a = s.find(p, from); int b = s.rfind(p, from); unsigned int c = s.find(p); "
     "int d = s.rfind(p); int e = s.find('b', from) + s.rfind('b'); "
     "return itos(a) + \",\" + itos(b) + \",\" + itos(c) + \",\" + itos(d) + \",\" + itos(e);",
     true},
    {"whereNote", "str s", "int",
     "return s.find(note) * 10 + note.substr(1).size() + s.find(note.substr(1), 1) * 100;", true},
    // Arguments of a text's method that step a local or call a function, on
    // a str local read where it lives once they ran, and a part or a search
    // of a text as another method's argument.
    {"partsStepping", "str s, int k", "str",
     "str t = s.substr(k, k++); t += s.substr(add(k, -1), k--); s.erase(k, add(k, 0)); "
     "return t + \"|\" + s + \"|\" + itos(k);",
     true},
    {"findParts", "str s", "int",
     "return s.find(s.substr(2), 1) * 100 + s.rfind(note.substr(0, 1)) * 10 + "
     "s.find(s.substr(s.find(\"c\")));",
     true},
    // The loops of a field's escaping and unquoting: one character at a time,
    // compared with texts of one character, and doubled quotes found and cut.
    {"escaped", "const str& text", "str",
     "str escaped; for (int i = 0; i < text.size(); ++i) { str c = text.substr(i, 1); "
     "if (c == \"&\") escaped += \"&amp;\"; else if (c == \"<\") escaped += \"&lt;\"; "
     "else if (c != \"\\xe9\") escaped += c; else escaped += \"e\"; } return escaped;",
     true},
    {"unquoted", "const str& quoted", "str",
     "str text = quoted.substr(1, quoted.size() - 2); int at = text.find(\"\\\"\\\"\"); "
     "while (at >= 0) { text.erase(at, 1); at = text.find(\"\\\"\\\"\", at + 1); } return text;",
     true},
    // Declarations of values of other kinds run as the tree's, in a frame of
    // values of the activation's own, which pieces of the tree read.
    {"formatted", "double value", "str",
     "boost::format text(\"%.12g\"); text % value; return text.str();", true},
    {"formattedEach", "int n", "str",
     "str all; for (int i = 0; i < n; ++i) { boost::format f(\"%d-\"); f % (i * 10); "
     "all += f.str(); } return all;",
     true},
    {"tooFew", "int n", "str", "boost::format f(\"%d %d\"); f % n; return f.str();", true},
    {"listed", "int n", "int",
     "vint v; for (int i = 0; i < n; ++i) v.push_back(i * 2); int k = n + 1; vint w = v; "
     "w.push_back(k); return v.size() * 100 + w.size() * 10 + w[n] + v[n - 1];",
     true},
    {"deepLists", "int n", "int",
     "vint v; v.push_back(n); if (n > 0) return deepLists(n - 1) * 10 + v.back(); "
     "return v.size();",
     true},
    {"deepSpilled", "int n", "int",
     "int k = n * 2; vint v; v.push_back(k); str s = itos(k); v.push_back(s.size()); "
     "if (n > 0) return deepSpilled(n - 1) * 100 + v[0] * 10 + v.back() + k; return v.size();",
     true},
    // Containers the body declared, changed and read by operations of their
    // own on the activation's frame of values: the tree's order, range errors
    // and element kinds, a container shared with a callee by reference or
    // copied whole, and one per activation of a recursion.
    {"localWords", "str w, int i", "str",
     "vstr v; v.push_back(w); v.push_back(\"b\"); str got = v[i] = w + \"!\"; v[0] += \"?\"; "
     "str r = v[0] + v[1] + got + itos(v.size()) + itos(v.empty()); v.clear(); "
     "return r + itos(v.size()) + itos(v.empty());",
     true},
    {"localNumbers", "int i, double f", "int",
     "vint v; v.push_back(f); v.push_back(i); v[i] = f * 2; v[0] += i; v[1] *= f; "
     "int last = v.back(); return v[0] * 1000 + last * 10 + v.size();",
     true},
    {"localFirst", "int i", "int",
     "vint v; v.push_back(1); v.push_back(2); v[i++] = i * 10; return v[0] * 100 + v[1] * 10 + i;",
     true},
    {"emptyBack", "int n", "int", "vint v; if (n > 0) v.push_back(n); return v.back() + v.size();",
     true},
    {"growList", "vint& v, int n", "", "v.push_back(n);", true},
    {"sharedLocal", "int n", "int",
     "vint v; v.push_back(n); growList(v, n + 1); growList(v, v.back() + 1); vint w; w = v; "
     "w.push_back(9); mstrint m; m[\"a\"] = n; "
     "return v.size() * 10000 + w.size() * 1000 + v[1] * 100 + v.back() * 10 + m.size();",
     true},
    // Operations of a node the body declared on number and text arguments,
    // and what they answer; one with nothing to remove.
    {"nodeBuilt", "str s", "str",
     "node n; n.setLabel(s); n.addChildLast(\"x\", \"1\"); n.addChildLast(\"y\", s + \"2\"); "
     "n.setAttrib(\"k\", s + s); n.setId(7); n.setValue(n.label() + \"!\"); "
     "return n.label() + n.value() + n.attrib(\"k\") + itos(n.childCount()) + "
     "itos(n.hasAttrib(\"k\")) + itos(n.id()) + itos(n.hasChildren() + n.attribCount()) + "
     "n.attrib(\"none\") + itos(n.level());",
     true},
    {"nodeEmptied", "int k", "int",
     "node n; for (int i = 0; i < k; ++i) n.addChildLast(\"c\", itos(i)); bool gone = false; "
     "for (int i = 0; i < 3; ++i) gone = n.deleteLastChild(); "
     "return n.childCount() * 10 + gone + n.descendentsCount() * 100;",
     true},
    // A container the body declared passed twice to references (both are the
    // one container), and an argument after it that fails before the call.
    {"pushTwice", "vint& a, vint& b, int n", "", "a.push_back(n); b.push_back(a.size());", true},
    {"sharedTwice", "int n", "int",
     "vint v; pushTwice(v, v, n); growList(v, v.size() + v[0]); "
     "return v.size() * 1000 + v[0] * 100 + v[1] * 10 + v[2];",
     true},
    {"sharedFails", "int n", "int", "vint v; growList(v, 4); growList(v, v[n]); return v.size();",
     true},
    // An element of a vector variable bound to a const reference: the callee
    // shares the element itself, which keeps its value when the vector is
    // emptied and shows a change made through the vector.
    {"wordSize", "const str& w", "int", "words.clear(); return w.size();", true},
    {"wordChanged", "const str& w, int i", "str", "words[i] = \"changed\"; return w;", true},
    {"passesWord", "int i", "str", "return wordChanged(words[i], i) + itos(wordSize(words[i]));",
     true},
    {"itemTwice", "const int& n", "int", "items.push_back(n); items[0] = 5; return n * 2;", true},
    {"passesItem", "", "int", "return itemTwice(items[0]) * 10 + items.size();", true},
    {"localTally", "str k, int n", "str",
     "mstrint m; m[k] = n; m[k] += 2; m[k + \"x\"] *= 3; mstrstr w; w[k] = k; w[k] += \"!\"; "
     "str got = w[k] = w[k] + k; "
     "return itos(m[k]) + itos(m.size()) + got + w[\"none\"] + itos(w.size()) + itos(m[\"ax\"]);",
     true},
    {"copiesBack", "int n", "int",
     "vint w; w = items; w.push_back(n); items = w; items = items; vstr t; t = words; "
     "t.push_back(\"b\"); words = t; return w.size() * 100 + items.size() * 10 + words.size();",
     true},
    // Declarations whose first value is a copy of a variable's container: the
    // copy is the container as it is when the declaration runs, and apart
    // from it afterwards.
    {"copiesOuter", "int n", "int",
     "items.push_back(n); vint v = items; const mstrint m = tally; items.push_back(n + 1); "
     "v.push_back(7); vstr w = words; words.clear(); tally[\"b\"] = 1; "
     "return v.size() * 1000 + items.size() * 100 + w.size() * 10 + m.size();",
     true},
    {"pieceInLoop", "int n", "int",
     "str s; int sum = 0; for (int i = 0; i < n; ++i) { s += itos(i); sum += s.substr(i).size(); } "
     "return sum * 100 + s.size();",
     true},
    // Containers of the project's variables: `push_back` of any number or
    // text, `clear()`, and elements read and written at an index, each
    // reaching the container as it is when the operation runs.
    {"pushed", "int n", "int",
     "items.clear(); for (int i = 0; i < n; ++i) items.push_back(i * 3 + ratio); "
     "words.push_back(note); words.push_back(\"w\"); "
     "return items[n - 1] * 100 + items.size() * 10 + words.size();",
     true},
    {"wordAt", "int i", "str", "return words[i] + \"|\";", true},
    {"setWord", "int i, str w", "str",
     "str got = words[i] = w; words[i] += \"!\"; return got + words[i];", true},
    {"pushesWord", "str w", "int",
     "words.push_back(w); items.push_back(w.size()); "
     "return words.size();",
     true},
    {"readAround", "", "str",
     "str a = words[words.size() - 1]; int n = pushesWord(\"zz\"); "
     "return a + itos(n) + words[words.size() - 1] + itos(items.back()) + itos(words.size());",
     true},
    {"refill", "", "", "vint fresh; fresh.push_back(5); fresh.push_back(6); items = fresh;", true},
    {"aroundRefill", "", "int",
     "int before = items.size(); refill(); items.push_back(8); "
     "return before * 1000 + items.size() * 100 + items[0] * 10 + items[2];",
     true},
    {"tallied", "", "int",
     "tally[\"a\"] = 1; tally[\"b\"] = 2; int n = tally.size(); tally.clear(); "
     "return n * 10 + tally.size();",
     true},
    {"indexedBy", "int i", "int", "words[i] = \"x\"; return 0;", true},
    // Formats fed, read and written by operations of their own: arguments of
    // each kind in order, a chain of feeds, and the tree's errors.
    {"formatMany", "int n, str s", "str",
     "boost::format f(\"%d:%s:%.1f|\"); f % n % s % (n / 4.0); str r = f.str(); "
     "boost::format g(\"<%s>\"); g % r; return g.str() + r;",
     true},
    {"tooMany", "int n", "str", "boost::format f(\"%d\"); f % n % n; return f.str();", true},
    {"formatWritten", "int n", "", "boost::format f(\"[%d]\"); f % n; out << f << endl;", true},
    {"formatAgain", "int n", "str",
     "boost::format f(\"%s/%s\"); str s = \"x\"; return (f % s % n).str() + s;", true},
    // The built-in conversions, with the tree's errors for a text that holds
    // no number or one beyond an int.
    {"converted", "str s, int n", "str",
     "int i = stoi(s); double d = stod(s + \".5\"); "
     "return itos(i + n) + \"|\" + dtos(d * n) + \"|\" + itos(d);",
     true},
    // Questions to the parse state (there is none here: the tree's error).
    {"asked", "int n", "str", "str p = xState.ConfigParam(); return p + itos(xState.Line() + n);",
     true},
    // Maps of the project's variables read and assigned under a text key,
    // the value read before the key.
    {"mapped", "str k, int n", "int",
     "tally[k] = n; tally[k] += 2; tally[k + \"x\"] *= 3; int got = tally[k]; "
     "return got * 100 + tally.size() * 10 + tally[k + \"x\"];",
     true},
    {"labelled", "str k, str v", "str",
     "labels[k] = v; labels[k] += \"!\"; str got = labels[k] = labels[k] + v; "
     "return got + labels[\"none\"] + itos(labels.size());",
     true},
    {"keyLater", "str v", "str",
     "labels[v += \"k\"] = v; tally[v += \"n\"] = v.size(); "
     "return labels[\"ak\"] + itos(tally[\"akn\"]) + v;",
     true},
    // Changes of a str local in place, the text put in a copy where it is
    // the local itself, and the tree's error for a position past the end.
    {"changed", "str s, int at", "str",
     "str t = s; t.replace(at, 1, \"XY\"); t.insert(0, s); t.append(t); str u = t; u.clear(); "
     "u.append(s.substr(1)); return t + \"|\" + u;",
     true},
    // Parameters of other kinds, in the frame of values: a container copied
    // (the caller's stays as it was) or shared by a reference, a const one
    // read, one per activation of a recursion, a node and a dnode; beside a
    // number reference the function stays a tree.
    {"copiedList", "vint v, int n", "int",
     "v.push_back(n); v[0] += n; return v.size() * 10 + v[0];", true},
    {"readList", "const vint& v", "int", "return v.size() * 100 + v[0] * 10 + v.back();", true},
    {"bumpKey", "mstrint& m, str k", "int", "m[k] += 1; m[k + \"!\"] = 5; return m.size();", true},
    {"deepCopies", "vint v, int n", "int",
     "v.push_back(n); if (n > 0) return deepCopies(v, n - 1) * 10 + v.size(); return v.size();",
     true},
    {"labelled2", "node n, str s", "str",
     "n.setLabel(s); n.addChildLast(\"c\", s); return n.label() + itos(n.childCount());", true},
    {"grownNode", "node& n, str s", "", "n.addChildLast(\"c\", s);", true},
    {"nullDoc", "dnode d, int n", "int", "return d.IsNull() * 10 + n;", true},
    {"listAndCount", "vint& v, int& k", "", "v.push_back(k); k = v.size();", false},
};

// The elements DefineAll declares before the functions: name and type.
const std::pair<const char*, const char*> kElementTable[] = {
    {"counter", "int"}, {"ratio", "double"}, {"on", "bool"},       {"items", "vint"},
    {"note", "str"},    {"words", "vstr"},   {"tally", "mstrint"}, {"labels", "mstrstr"}};
constexpr std::size_t kElements = std::size(kElementTable);

// Defines the table's functions as elements, then checks each as the engine
// checks a function element; the machines must outlive the calls.
std::vector<std::unique_ptr<CMVMachineCallable>> DefineAll()
{
    std::vector<std::unique_ptr<CMVMachineCallable>> machines;
    // The number elements the bodies use.
    for (const auto& [name, type] : kElementTable) {
        machines.push_back(std::make_unique<CMVMachineCallable>());
        machines.back()->ParseReturntypeDecls(type, nullptr);
        machines.back()->ExecuteDeclaration(name, ClassScope());
    }
    for (const SFunction& function : kFunctions) {
        machines.push_back(std::make_unique<CMVMachineCallable>());
        machines.back()->ParseParamDecls(function.params, nullptr);
        machines.back()->ParseReturntypeDecls(function.returns, nullptr);
        machines.back()->ExecuteDeclaration(function.name, ClassScope());
    }
    for (std::size_t i = 0; i < std::size(kFunctions); ++i) {
        machines[i + kElements]->Parse(kFunctions[i].body, nullptr);
        machines[i + kElements]->ExecuteFuncdef(kFunctions[i].name, ClassScope());
        itp::CScopeLocal checkScope(ClassScope());
        machines[i + kElements]->DefaultParamsToScope(&checkScope);
        machines[i + kElements]->CheckBodyTypes(&checkScope);
    }
    return machines;
}

// An error as the tables expect it: id, place and text.
std::string ErrorText(const itp::CICppError& error)
{
    return "error " + std::to_string(error.m_code) + " at " + std::to_string(error.GetStartPos()) +
           ": " + error.GetText();
}

// The value of an action's code, or its error: id, place, text and function.
std::string RunAction(const std::string& code)
{
    try {
        CMVMachineCallable machine;
        machine.Parse(code, nullptr);
        itp::CScopeLocal checkScope(ClassScope());
        machine.CheckBodyTypes(&checkScope);
        itp::CScopeLocal runScope(ClassScope());
        const itp::CVariable result = machine.Execute(&runScope);
        if (result.GetValType() == itp::Code(itp::ETypeCode::Void)) return "";
        std::ostringstream out;
        result.GetValue()->operator<<(out);
        return out.str();
    } catch (const itp::CICppError& error) {
        return ErrorText(error);
    }
}

// What the probe's code, run in `scope` after an action there, reads (or the
// id of its error).
std::string Probed(const char* code, itp::CScopeLocal& scope)
{
    try {
        CMVMachineCallable probe;
        probe.Parse(code, nullptr);
        probe.CheckBodyTypes(&scope);
        std::ostringstream out;
        probe.Execute(&scope).GetValue()->operator<<(out);
        return out.str();
    } catch (const itp::CICppError& error) {
        return "probe error " + std::to_string(error.m_code);
    }
}

class SlotCodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CMVMachine::LoadInterpreter("1.7.5"); }
    void SetUp() override { CMVMachine::InitInterpreter(); }
};

struct SCall {
    const char* code;
    const char* value;  // the value, or the start of the error
};

const SCall kCalls[] = {
    {"return add(2, 3);", "5"},
    {"return add(2147483647, 1);", "-2147483648"},
    {"return fib(15);", "610"},
    {"return squares(10) * 1000 + squares(100);", "161051"},
    {"return collatz(27);", "111"},
    {"return doer(5) * 10 + doer(0);", "62"},
    {"return mixed(1.5, 3, 'a', true);", "100.5"},
    {"return wrap(3);", "-2147483646"},
    {"return below(0);", "4294967295"},
    {"return logic(0, 5) * 100 + logic(2, 5) * 10 + logic(0, 0);", "11"},
    {"return divide(7, 2);", "3"},
    {"return divide(7, 0);", "error 9 at 8"},
    {"return remainder(1, 0);", "error 9 at 7"},
    {"return order(4);", "703"},
    {"return steps(5);", "50694"},
    {"return bits(13);", "111"},
    {"return third(1);", "0.333333"},
    {"return pick(7) * 10 + pick(1);", "72"},
    {"nothing(1); nothing(0); return callsNothing(2);", "2"},
    {"return twiceAdd(20);", "41"},
    {"return usesText(4);", "14"},
    {"return callsDefault(3);", "68"},
    {"return noResult(4) * 10 + noResult(-4);", "40"},
    {"return assigned(4);", "10"},
    {"return compound(9);", "1"},
    {"return shadow(2);", "9"},
    {"return tick(3) * 1000 + counter;", "10001"},
    {"ratio = 1.5; counter = 2; return scaled(3);", "6.5"},
    {"return flip() * 10 + flip();", "10"},
    {"counter = 5; return readFirst() * 100 + counter;", "2401"},
    {"return fib(300);", "error 58"},
    {"return add(1);", "error 72"},
    {"on = true; return lineStart(2);", "\n    "},
    {"return lineStart(3) + \"|\";", "|"},
    {"on = true; return joined(2);", "<<\n    >"},
    {"return joined(1);", "x<>"},
    {"return sized(4);", "4"},
    {"return empty(0) + empty(1) + \"|\";", "p|"},
    {"return fromEmpty();", "1"},
    {"return counted();", "1"},
    {"items.push_back(7); items.push_back(3); return counted() + items.size();", "25"},
    {"on = true; return opened() + opened() + closed() + closed() + \"|\";", "\n    \n    \n  \n|"},
    {"items.push_back(5); on = true; return depthsOf();", "1-1-2651-9"},
    {"return closed();", "error"},
    {"note = \"a\"; return noted(1) + note;", "ax!ax"},
    {"written(3); return 1;", "error 73"},
    {"items.push_back(4); items.push_back(7); return stepLast() * 10 + stepLast();", "89"},
    {"return stepLast();", "error"},
    {"items.push_back(1); items.push_back(1); return setAt(1, 6) * 100 + items.back();", "6206"},
    {"items.push_back(1); return setAt(-1, 6);", "error"},
    {"items.push_back(1); return setAt(1, 6);", "error"},
    {"return valueFirst(1);", "1002"},
    {"return scaleAt(2.5);", "8"},
    {"items.push_back(3); return wrapAt(0);", "4"},
    {"items.push_back(9); return divideAt(2) * 10 + divideAt(0);", "error 9"},
    {"return tail(1);", "bc"},
    {"return argumentKept(4);", "174"},
    {"return callsDivide(3);", "error 9"},
    {"return add(callsDivide(3), 1);", "error 9"},
    {"return eachKind(2);", "105.667"},
    {"return callsTreeCall(3);", "21004"},
    {"return wide(150);", "150"},
    {"return wide(250);", "error 58"},
    {"return quote(\"ab\", 1) + quote(note, 0) + \"|\";", "'ab'|"},
    {"note = \"xy\"; return joinedSize(note, note) * 10 + note.size();", "422"},
    {"return joinedSize(\"abc\", itos(12));", "52"},
    {"return greet() + greet(\"me\") + greet(note);", "hi youhi mehi "},
    {"note = \"a\"; return grow(note) * 10 + note.size();", "22"},
    {"return joinedSize(1, \"x\");", "error"},
    {"return keepsOwn(\"\", 1);", "8021"},
    {"return keepsOwn(\"xyz\", 2);", "20055"},
    {"return keepsOwn(\"a text longer than the fifteen bytes of a short buffer\", 0);", "224614"},
    {"return quoted(\"\", 1) + \"|\";", "''|"},
    {"return quoted(\"ab\", 1);", "'ab'abab"},
    {"return quoted(\"a text longer than the fifteen bytes of a short buffer\", 0).size();", "162"},
    {"return nest(\"\", 3) + nest(\"x\", 0) + nest(\"ab\", 1);", "((()))x(ab)"},
    {"return nestSize(\"a text longer than the fifteen bytes of a short buffer\", 20);", "190"},
    {"return nest(\"x\", 300);", "error 58"},
    {"return callsSizeOver(\"abc\", 2);", "4"},
    {"return callsSizeOver(\"abc\", 0);", "error 9"},
    {"return sizeOver(\"abc\", 0) + 1;", "error 9"},
    {"note = \"<\"; return says(\"hi\");", "12"},
    {"return says(\"\") * 10 + note.size();", "55"},
    {"return ordered(\"abc\", \"abd\");", "110100"},
    {"return ordered(\"abd\", \"abc\");", "111"},
    {"return ordered(\"ab\", \"abc\");", "110100"},
    {"return ordered(\"abc\", \"ab\");", "111"},
    {"return ordered(\"abc\", \"abc\");", "11001"},
    {"return ordered(\"\", \"\");", "11001"},
    {"return ordered(\"\", \"a\");", "110100"},
    {"return ordered(\"\\xe9\", \"z\");", "111"},
    {"return ordered(\"B\", \"a\");", "110100"},
    {"return againstWords(\"json\") * 10 + againstWords(\"\") + againstWords(\"a\");", "3110"},
    {"return againstWords(\"aab\") * 1000 + againstWords(\"zz\");", "1100110"},
    {"note = \"x\"; return noteFirst(\"x\") * 10 + noteFirst(\"y\") + noteFirst(\"\");", "10"},
    {"return sameCount(\"\") + sameCount(\"a text longer than the fifteen bytes of a buffer\");",
     "6"},
    {"return ordered(\"a\", 1);", "error"},
    {"return boundLate(3);", "704"},
    {"return growsOwn(\"ab\");", "3442"},
    {"return growsOwn(\"\");", "1220"},
    {"return bumps(3);", "1010010"},
    {"return readBefore(3);", "704"},
    {"return aliased(0);", "333"},
    {"return bumpFails(2);", "error 9"},
    {"return boundText(\"ab\");", "633"},
    {"note = \"n\"; return joinedSize(note, note += \"o\") * 10 + note.size();", "422"},
    {"return tail(5).size();", "error"},
    {"return findFrom(2);", "322"},
    {"return findFrom(9);", "349"},
    {"return unpair(1) + \"|\";", "a\"b\"\"c0|"},
    {"return readThenStep(1);", "231"},
    {"return readThenStep(7);", "error"},
    {"return byReference(3);", "25"},
    {"return numberKinds(3);", "61006"},
    {"items.clear(); return grownAndIndexed(4) + grownAndIndexed(2) * 10000;", "1060904"},
    {"return pieceInLoop(4);", "404"},
    {"return nestedPieces(3) * 10 + nestedPieces(2);", "33"},
    {"return changedBeside(1);", "ab4ab!/cd!3cd!"},
    {"counter = 3; int k = 9; swapped(counter, k); return counter * 10 + k;", "93"},
    {"counter = 5; return setBoth(counter, counter) * 100 + counter;", "2202"},
    {"return aliasedInts(4);", "222"},
    {"note = \"abc\"; return cut(note) * 10 + note.size();", "23"},
    {"note = \"\"; return cut(note) * 10 + note.size();", "1"},
    {"note = \"ab\"; return cutFails(note);", "error"},
    {"note = \"ab\"; return lengthOf(note + \"xy\") * 10 + lengthOf(note);", "42"},
    {"ratio = 2.5; counter = 3; return doubled(ratio) * 10 + doubled(counter) + doubled(4);", "54"},
    {"counter = 1; return seesCounter(counter) * 10 + counter;", "77"},
    {"return callsSees(685);", "3685"},
    {"return callsSeesBoth(1);", "66"},
    {"return callsSeesNote(\"ab\");", "4"},
    {"counter = 1; return stepsCounter(counter) * 10 + counter;", "12132"},
    {"note = \"x\"; return growsNote(note) * 10 + note.size();", "44"},
    {"tally[\"r\"] = 1; return stepsTally(tally[\"r\"]) * 10 + tally[\"r\"];", "12132"},
    {"counter = 1; return callsBump(counter) * 100 + counter;", "3131"},
    {"counter = 1; return failsInside(counter);", "error 9"},
    {"return sums(4);", "1010"},
    {"return sums(0);", "1"},
    {"counter = 2; return failsAfter(counter, note);", "error 9"},
    {"ratio = 0.5; note = \"n\"; return pushed(3) * 10 + pushed(1);", "6334"},
    {"return pushed(0);", "error 37"},
    {"words.push_back(\"a\"); words.push_back(\"b\"); return wordAt(1) + wordAt(0);", "b|a|"},
    {"return wordAt(0);", "error 37"},
    {"words.push_back(\"a\"); return wordAt(-1);", "error 37"},
    {"words.push_back(\"a\"); words.push_back(\"b\"); return setWord(1, \"x\") + words[0] + "
     "words[1];",
     "xx!ax!"},
    {"words.push_back(\"a\"); return setWord(1, \"x\");", "error 37"},
    {"words.push_back(\"a\"); return readAround();", "a2zz22"},
    {"return readAround();", "error 37"},
    {"items.push_back(1); return aroundRefill();", "1358"},
    // The vector a call finds first by its size is found anew by the next
    // call, after another call replaced it.
    {"items.push_back(1); int a = counted(); refill(); return a * 100 + counted();", "1126"},
    {"return tallied();", "20"},
    {"words.push_back(\"a\"); return indexedBy(counter - 1);", "error 37"},
    {"return part(\"abc\", 1, 1) + part(\"abc\", 3, 1) + part(\"\", 0, 5);", "b|bc||"},
    {"return part(\"abc\", 1, -1) + part(\"a\\xe9\\xff\", 1, 1);", "bc|bc\xe9|\xe9\xff"},
    {"return part(\"abc\", 4, 1);", "error 37"},
    {"return part(\"abc\", -1, 1);", "error 37"},
    {"return part(\"\", 1, 0);", "error 37"},
    {"return partInPlace(\"abcd\", 1) + partInPlace(\"ab\", 1) + \"|\";", "bccb|"},
    {"return partInPlace(\"ab\", 3);", "error 37"},
    {"return cutAt(\"abcd\", 1, 2) + cutAt(\"ab\", 2, 1) + cutAt(\"ab\", 0, -1);", "ad|aab|ab|"},
    {"return cutAt(\"\", 0, 0) + cutAt(\"a\\xe9b\", 1, 1);", "|ab|a"},
    {"return cutAt(\"ab\", 3, 1);", "error 37"},
    {"return cutAt(\"ab\", -1, 1);", "error 37"},
    {"return where(\"abcabc\", \"bc\", 2);", "4,1,1,4,8"},
    {"return where(\"abc\", \"z\", 0);", "-1,-1,-1,-1,2"},
    {"return where(\"\", \"\", 0) + \"/\" + where(\"ab\", \"\", 5);", "0,0,0,0,-2/-1,2,0,2,0"},
    {"return where(\"abcb\", \"b\", -1);", "-1,3,1,3,2"},
    {"return where(\"a\\xe9\\xe9b\", \"\\xe9\", 0);", "1,-1,1,2,6"},
    {"note = \"bc\"; return whereNote(\"abc\");", "211"},
    {"note = \"\"; return whereNote(\"ab\");", "error 37"},
    {"return escaped(\"a<&>\\xe9\\\"\") + escaped(\"\");", "a&lt;&amp;>e\""},
    {"note = \"<<\"; return escaped(note) + note;", "&lt;&lt;<<"},
    {"return unquoted(\"\\\"a\\\"\\\"b\\\"\\\"\\\"\\\"c\\\"\") + \"|\" + unquoted(\"\\\"\\\"\");",
     "a\"b\"\"c|"},
    {"return unquoted(\"\");", "error 37"},
    {"return formatted(2.5) + formatted(1.0 / 3) + formatted(1e300);", "2.50.3333333333331e+300"},
    {"return formattedEach(3) + formattedEach(0) + \"|\";", "0-10-20-|"},
    {"return tooFew(1);", "error"},
    {"return formatMany(6, \"ab\");", "<6:ab:1.5|>6:ab:1.5|"},
    {"return tooMany(1);", "error 17"},
    {"formatWritten(1); return 0;", "error 73"},
    {"return formatAgain(7);", "x/7x"},
    {"return converted(\"12\", 2);", "14|25|12"},
    {"return converted(\"x\", 1);", "error 18"},
    {"return converted(\"99999999999\", 0);", "error 18"},
    {"return asked(1);", "error 73"},
    {"return mapped(\"a\", 5);", "720"},
    {"return labelled(\"a\", \"b\");", "b!b2"},
    {"return keyLater(\"a\");", "a2akn"},
    {"return changed(\"abc\", 1) + changed(\"abc\", 3);", "abcaXYcabcaXYc|bcabcabcXYabcabcXY|bc"},
    {"return changed(\"abc\", 4);", "error 37"},
    {"return changed(\"abc\", -1);", "error 37"},
    {"return listed(3);", "348"},
    {"return listed(0);", "error"},
    {"return deepLists(3);", "1123"},
    {"return deepSpilled(2);", "22345"},
    {"return deepSpilled(300);", "error 58"},
    {"return localWords(\"a\", 1) + localWords(\"\", 0);", "a?a!a!2001!?b!2001"},
    {"return localWords(\"a\", 2);", "error 37"},
    {"note = \"b\"; return findParts(\"abcabc\");", "242"},
    {"return findParts(\"\");", "error 37"},
    {"return partsStepping(\"abcdef\", 1) + partsStepping(\"ab\", 2);", "bbc|acdef|1|ab|2"},
    {"return partsStepping(\"ab\", 3);", "error 37"},
    {"return localWords(\"a\", -1);", "error 37"},
    {"return localNumbers(1, 2.5) * 10 + localNumbers(0, 1.5);", "34222"},
    {"return localNumbers(2, 1.0);", "error 37"},
    {"return localFirst(0) * 1000 + localFirst(1);", "21202"},
    {"return localFirst(2);", "error 37"},
    {"return emptyBack(3);", "4"},
    {"return emptyBack(0);", "error"},
    {"return sharedLocal(1);", "34231"},
    {"return sharedTwice(3);", "3315"},
    {"return nodeBuilt(\"a\");", "aa!aa21720"},
    {"return nodeEmptied(5) * 1000 + nodeEmptied(2);", "221000"},
    {"return sharedFails(0);", "2"},
    {"return sharedFails(1);", "error 37"},
    {"return localTally(\"a\", 5) + \"|\" + localTally(\"\", 0);", "72a!a20|22!20"},
    {"words.push_back(\"a\"); words.push_back(\"b\"); return passesWord(1);", "changed7"},
    {"words.push_back(\"a\"); return passesWord(1);", "error 37"},
    {"words.push_back(\"a\"); return passesWord(-1);", "error 37"},
    {"items.push_back(1); return passesItem();", "102"},
    {"return passesItem();", "error 37"},
    {"items.push_back(1); words.push_back(\"a\"); "
     "return copiesBack(5) * 10 + items.back() + words.size() * 10000;",
     "22225"},
    {"items.push_back(1); words.push_back(\"a\"); tally[\"a\"] = 1; "
     "return copiesOuter(3) * 10 + words.size() + tally.size();",
     "33112"},
    {"items.push_back(3); return copiedList(items, 4) * 100 + items.size() * 10 + items[0];",
     "2713"},
    {"return copiedList(items, 4);", "18"},
    {"items.push_back(7); items.push_back(2); return readList(items);", "272"},
    {"return readList(items);", "error 37"},
    {"vint v; v.push_back(1); growList(v, 2); return readList(v) + copiedList(v, 1) * 1000;",
     "32212"},
    // A const container bound to a reference is the container itself, as
    // the tree binds it.
    {"const vint c = items; growList(c, 1); return c.size();", "1"},
    {"tally[\"a\"] = 1; return bumpKey(tally, \"a\") * 100 + tally[\"a\"] * 10 + tally.size();",
     "222"},
    {"return deepCopies(items, 3);", "4321"},
    {"node n; n.setLabel(\"x\"); return labelled2(n, \"a\") + labelled2(n, \"b\") + n.label();",
     ""},
    {"node n; grownNode(n, \"a\"); grownNode(n, \"b\"); return n.childCount();", "2"},
    {"dnode d; return nullDoc(d, 3);", "13"},
    {"vint v; int k = 4; listAndCount(v, k); listAndCount(v, k); return k * 10 + v.back();", "21"},
};

TEST_F(SlotCodeTest, CompiledFunctionsGiveWhatTheirTreesGive)
{
    const auto machines = DefineAll();
    // Each form starts from the elements' first values.
    const std::string reset =
        "counter = 0; ratio = 0; on = false; items.clear(); note = \"\"; words.clear(); "
        "tally.clear(); labels.clear(); ";
    for (const SCall& call : kCalls) {
        const std::string compiled = RunAction(reset + call.code);
        std::string tree;
        {
            const ivalrun_test::CTreeForm form;
            tree = RunAction(reset + call.code);
        }
        EXPECT_EQ(compiled, tree) << call.code;
        EXPECT_EQ(compiled.rfind(call.value, 0), 0u) << call.code << " gave " << compiled;
    }
    // Every body the table marks compiled has slot code once it was called
    // (a body is compiled when its first call checks it as a function).
    for (const SFunction& function : kFunctions) {
        if (std::string(function.name) == "spin") continue;  // called by the next test only
        const itp::CVariable value = ClassScope()->Lookup(function.name, false);
        if (!ivalrun_test::SlotCodeInUse()) continue;
        EXPECT_EQ(ivalrun_test::HasSlotCode(value.GetValue()), function.compiled) << function.name;
    }
}

// A body's text with each run of blanks and line ends one blank, as the
// plug-in's lists of bodies and pieces fold it.
std::string Folded(const std::string& text)
{
    std::string folded;
    bool blank = true;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = true;
            continue;
        }
        if (blank && !folded.empty()) folded += ' ';
        blank = false;
        folded += c;
    }
    return folded;
}

// The pieces the table's compiled bodies leave to the tree once called, by
// function: formats fed and read, the built-in conversions, maps of
// variables, changes of str locals and the parse state's questions are
// operations of their own, and a body that leaves a piece to the tree
// unnoticed fails here.
TEST_F(SlotCodeTest, OnlyThesePiecesOfTheTableAreLeftToTheTree)
{
    if (!ivalrun_test::SlotCodeInUse()) GTEST_SKIP() << "every body runs as its tree";
    ASSERT_TRUE(ivalrun_test::CTreePieceList::Available());
    std::vector<std::string> lines;
    {
        const ivalrun_test::CTreePieceList listing(lines);
        const auto machines = DefineAll();
        const std::string reset =
            "counter = 0; ratio = 0; on = false; items.clear(); note = \"\"; words.clear(); "
            "tally.clear(); labels.clear(); ";
        for (const SCall& call : kCalls) (void)RunAction(reset + call.code);
    }
    std::vector<std::string> pieces;
    for (const std::string& line : lines)
        for (const SFunction& function : kFunctions) {
            const std::string body = ": " + Folded(function.body);
            if (std::string(function.name) != "spin" && line.size() > body.size() &&
                line.compare(line.size() - body.size(), body.size(), body) == 0)
                pieces.push_back(std::string(function.name) + ": " +
                                 line.substr(0, line.size() - body.size()));
        }
    std::sort(pieces.begin(), pieces.end());
    const std::vector<std::string> expected;
    std::string joined;
    for (const std::string& piece : pieces) joined += piece + "\n";
    std::string joinedExpected;
    for (const std::string& piece : expected) joinedExpected += piece + "\n";
    EXPECT_EQ(joined, joinedExpected);
}

// Actions (code texts, compiled as they are checked) changing the elements, then a probe run as a
// tree that reads them: both forms must leave the same values, hand back the same value or raise
// the same error.
struct SAction {
    const char* effect;
    const char* probe;
    const char* value;  // what the probe gives, or the start of the effect's value or error
};

const SAction kActions[] = {
    {"counter = 3; counter += 4 * counter; on = counter > 10;", "return counter * 10 + on;", "151"},
    {"if (on) counter = 1; else { counter = 2; for (counter = 0; counter < 5; counter++) ratio += "
     "0.5; }",
     "return ratio + counter;", "7.5"},
    {"while (counter < 9) { counter++; if (counter == 2) break; }", "return counter;", "2"},
    {"note = lineStart(1) + \"a\"; note += note;", "return note;", "aa"},
    {"on = true; note = joined(2) + lineStart(1);", "return note;", "<<\n    >\n  "},
    {"items.push_back(4); counter = items.back() + items.size();", "return counter;", "5"},
    {"on = items.empty(); counter = items.back();", "return counter;", "error 37"},
    {"items.push_back(2); items.push_back(5.7); items.pop_back(); items.push_back('a'); "
     "counter = items.back() * 10 + items.size();",
     "return counter + items[0];", "974"},
    {"on = true; items.pop_back();", "return 0;", "error 37"},
    {"counter = tick(2); ratio = counter > 5 ? 1.5 : 2;", "return ratio + counter;", "8.5"},
    {"note = on ? \"y\" : empty(0); note = note + \"-\" + itos(counter + 7);", "return note;",
     "-7"},
    {"counter = 1 / counter;", "return counter;", "error 9 at 10"},
    // One statement of numbers and names.
    {"ratio = counter++ - 2.5;", "return ratio * 10 + counter;", "-24"},
    {"on = !on && counter < 1;", "return on + 0;", "1"},
    {"counter -= 2147483647 * 3;", "return counter;", "-2147483645"},
    {"ratio = 1 % counter;", "return ratio;", "error 9 at 8"},
    {"out << \"a\" << counter;", "return 0;", "error 73"},
    {"ratio = 2; ratio /= 0;", "return ratio;", "error 9"},
    // Declarations inside a block are slots of the action's own.
    {"{ str s = note + \"ab\"; int n = s.size() * 2 + 1; s += \"_x\"; if (n > 3) note = s; "
     "counter = n; }",
     "return note + itos(counter);", "ab_x5"},
    {"{ int i = 0; while (i < 4) { counter += i; ++i; } on = note.empty(); }",
     "return counter * 10 + on;", "61"},
    {"{ str s = \"q\"; out << s << ':' << endl; }", "return 0;", "error 73"},
    // A str variable of the scope chain read into a text slot of the action's.
    {"note = \"ab\"; { str s = note; s += note + \"c\"; note = s + note; }", "return note;",
     "ababcab"},
    // A `return` ends the action and hands its value, boxed, to the grammar;
    // a bare one hands nothing but ends the action all the same.
    {"counter = 4; if (counter > 3) return; counter = 5;", "return counter;", "4"},
    {"{ int n = counter + 2; for (int i = 0; i < 3; ++i) n += i; if (n > 1) return n * 3; } "
     "return -1;",
     "return 0;", "15"},
    {"ratio = 2; return ratio / 4;", "return 0;", "0.5"},
    {"on = true; return counter < 1 && on;", "return 0;", "1"},
    {"note = \"ab\"; { str s = note + \"c\"; if (s.size() > 2) return s + \"!\"; } "
     "return \"none\";",
     "return 0;", "abc!"},
    {"counter = 7; return itos(counter + 1) + note;", "return 0;", "8"},
    // A container handed back is a copy of its own; out cannot write it.
    {"items.push_back(3); return items;", "return 0;", "error 35 at 0: \"vint\""},
    {"return 1 / counter;", "return 0;", "error 9 at 7"},
    // One statement with a call or an output.
    {"counter = add(counter, 3);", "return counter;", "3"},
    {"counter = add(add(counter, 1), counter - 2);", "return counter;", "-1"},
    {"ratio = add(counter, 2) * 1.5;", "return ratio;", "3"},
    {"on = flip();", "return on + 0;", "1"},
    {"tick(1);", "return counter;", "1"},
    {"note = quote(\"ab\", 1);", "return note;", "'ab'"},
    {"counter = add(counter, 1 / counter);", "return counter;", "error 9"},
    // Calls from an action: the callee's frame in the action's own above
    // the arguments, on the slot stack when it is too large for that room,
    // and arguments of another kind than their parameters.
    {"counter = add(counter, 3) + add(counter + 1, 4) * add(1, add(counter, 2));",
     "return counter;", "18"},
    {"counter = squares(6) + counter * 2 + add(counter, 1);", "return counter;", "47"},
    {"counter = 4; counter = wide(counter) + add(counter, 1);", "return counter;", "9"},
    {"counter = wide(250);", "return counter;", "error 58"},
    {"counter = divide(counter, 0);", "return counter;", "error 9"},
    {"ratio = 7; ratio = remainder(ratio, 2) + remainder(counter + 3, 4);", "return ratio;",
     "4.25"},
    {"ratio = 2.75; counter = add(ratio, 'a') + below(counter);", "return counter;", "98"},
    {"on = true; ratio = mixed(1.5, counter + 2, 'a', on);", "return ratio;", "99"},
    {"{ int a = 1; int b = 2; int c = 3; int d = 4; int e = 5; int f = 6; int g = 7; int h = 8; "
     "int i = 9; int j = 10; int k = 11; int l = 12; int m = 13; int n = 14; int o = 15; "
     "int p = 16; int q = 17; counter = add(a + b, add(q, p)) + squares(i) + a + q; }",
     "return counter;", "213"},
    {"out << add(counter, 1);", "return 0;", "error 73"},
    {"out << note;", "return 0;", "error 73"},
    {"out << \"a\" << endl << 'b';", "return 0;", "error 73"},
    {"out << xState.str() << endl;", "return 0;", "error"},
    {"out << xState.str();", "return 0;", "error"},
    {"out << \"}\";", "return 0;", "error 73"},
    // One `out <<` with calls of str functions, and changes at an index.
    {"out << lineStart(counter) << \"}\";", "return 0;", "error 73"},
    {"out << lineStart(1 / counter);", "return 0;", "error"},
    {"items.push_back(2); items[items.size() - 1] += 3; counter = items.back();", "return counter;",
     "5"},
    {"items.push_back(2); counter = items[0] = 4.5;", "return counter + items[0];", "8"},
    {"items[counter] = 1;", "return 0;", "error"},
    // Pieces left to the tree that read the action's own locals.
    {"{ str s = note + \"abc\"; int k = 1; note = s.substr(k, 2); counter = s.find(\"c\"); }",
     "return note + itos(counter);", "bc2"},
    {"{ int n = 3; for (int i = 0; i < n; ++i) items.push_back(i * i); counter = items[n - 1] + "
     "items.size(); }",
     "return counter;", "7"},
    {"{ str s = \"ab\"; counter = 4; counter = s.substr(counter).size(); }", "return counter;",
     "error"},
    {"{ double d = 2.5; str s = \"xy\"; s += itos(d * 2); note = s; ratio = d; }",
     "return note + itos(ratio * 2);", "xy55"},
    {"items.push_back(2); items[counter] /= counter;", "return 0;", "error 9"},
    // Calls with str arguments and comparisons of texts: the callee's text
    // is a copy of its own, the caller's variable or slot stays as it was.
    {"note = \"ab\"; note = quote(note + \"c\", 1) + note;", "return note;", "'abc'ab"},
    {"note = \"ab\"; counter = changes(note) * 10 + note.size();", "return counter;", "62"},
    {"{ str s = \"xy\"; counter = changes(s) * 10 + s.size(); note = nest(s, 2); }",
     "return note + itos(counter);", "((xy))62"},
    {"note = \"a text longer than the fifteen bytes of a short buffer\"; "
     "counter = keepsOwn(note, 0) + note.size();",
     "return counter;", "224668"},
    {"counter = sizeOver(note, 0);", "return counter;", "error 9"},
    {"sayTo(\"a\", note); sayTo(note, \"b\");", "return note;", "a:;a:;:b;"},
    {"note = \"ab\"; { str s = note + \"b\"; on = s > note && s != \"abc\"; "
     "counter = (s == \"abb\") + (s <= note) * 10 + (\"\" < s) * 100; }",
     "return counter * 10 + on;", "1011"},
    {"on = note == \"pretty\";", "return on + 0;", "0"},
    {"{ str s = note; counter = grow(s) * 10 + s.size(); note = s; }",
     "return note + itos(counter);", "!11"},
    {"{ int k = 4; counter = bump(k, 3) * 10 + k; }", "return counter;", "77"},
    {"note = \"pretty\"; on = note == \"pretty\" && \"\" < note;", "return on + 0;", "1"},
    // Containers of variables and the token's text (there is no parse state here).
    {"words.push_back(\"\"); words.push_back(note + \"x\"); words[words.size() - 1] += \"y\";",
     "return words[0] + \"|\" + words[1] + itos(words.size());", "|xy2"},
    {"words.push_back(\"a\"); words.clear(); words.push_back(\"b\");",
     "return words[0] + itos(words.size());", "b1"},
    {"words.clear();", "return words.size();", "0"},
    {"words.push_back(\"\");", "return words.size();", "1"},
    {"words[words.size() - 1] = note;", "return 0;", "error 37"},
    {"words.push_back(\"a\"); words[0] = xState.str();", "return 0;", "error 73"},
    {"words.push_back(xState.str());", "return 0;", "error 73"},
    {"items.push_back(counter + 2.9); counter = items[0] + items.size();", "return counter;", "3"},
    {"items.push_back(ratio + 1.5); items[0] += 1; counter = items[0];", "return counter;", "2"},
    {"words.push_back(\"ab\"); note = words[0] + words[0]; counter = words.size();",
     "return note + itos(counter);", "abab1"},
    {"note = words[2];", "return 0;", "error 37"},
    {"{ int i = 0; words.push_back(\"a\"); words.push_back(\"b\"); str w = words[i++]; "
     "note = w + words[i] + itos(i); }",
     "return note;", "ab1"},
    // Values of other kinds declared in the action's blocks.
    {"{ vint v; for (int i = 0; i < 3; ++i) v.push_back(i + counter); counter = v.size() + v[2]; "
     "boost::format f(\"%d/\"); f % counter; note = f.str(); }",
     "return note;", "5/"},
    {"{ vint v; int k = 4; counter = v[k - 5]; }", "return 0;", "error"},
    // Methods of the action's own texts.
    {"{ str s = \"a,b,,c\"; int at = s.find(','); while (at >= 0) { s.erase(at, 1); "
     "at = s.find(\",\", at); } note = s; counter = s.rfind(\"b\"); }",
     "return note + itos(counter);", "abc1"},
    {"{ str s = \"ab\"; s.erase(3); note = s; }", "return note;", "error 37"},
    {"{ str s = note + \"xyz\"; note = s.substr(counter + 1, 1); s = s.substr(2); note += s; }",
     "return note;", "yz"},
    // Formats, built-ins, maps and changes of texts in an action's blocks.
    {"{ boost::format f(\"%s=%d;\"); f % note % counter; note = f.str() + f.str(); }",
     "return note;", "=0;=0;"},
    {"labels[\"a\"] = \"x\"; labels[\"a\"] += note + \"y\"; tally[labels[\"a\"]] = 3; "
     "counter = tally[\"xy\"] + labels.size();",
     "return counter;", "4"},
    {"{ str s = \"ab\"; s.append(note + \"c\"); s.insert(1, \"-\"); s.replace(0, 1, \"<\"); "
     "note = s; }",
     "return note;", "<-bc"},
    {"counter = stoi(\"12\") + stoi(note + \"3\");", "return counter;", "15"},
    {"counter = stoi(note);", "return 0;", "error 18"},
    {"note = xState.ConfigParam();", "return 0;", "error 73"},
};

TEST_F(SlotCodeTest, CompiledActionsGiveWhatTheirTreesGive)
{
    const auto machines = DefineAll();
    const std::string reset =
        "counter = 0; ratio = 0; on = false; items.clear(); note = \"\"; words.clear(); "
        "tally.clear(); labels.clear();";
    for (const SAction& action : kActions) {
        auto run = [&action, &reset] {
            RunAction(reset);
            const std::string effect = RunAction(action.effect);
            return effect.empty() ? RunAction(action.probe) : effect;
        };
        const std::string compiled = run();
        std::string tree;
        {
            const ivalrun_test::CTreeForm form;
            tree = run();
        }
        EXPECT_EQ(compiled, tree) << action.effect;
        EXPECT_EQ(compiled.rfind(action.value, 0), 0u) << action.effect << " gave " << compiled;
    }
}

// A call that fails inside a body with reference parameters has changed
// the bound values by then, as the tree's parameters share them: the
// values read after the error are the same in both forms.
TEST_F(SlotCodeTest, AFailedCallLeavesItsReferencesWritten)
{
    struct SFailed {
        const char* effect;
        const char* error;  // the start of the effect's error
        const char* probe;
        const char* value;  // what the probe gives
    };
    const SFailed kFailed[] = {
        {"counter = 2; note = \"a\"; failsAfter(counter, note);", "error 9",
         "return itos(counter) + note;", "7a!"},
        {"note = \"ab\"; counter = cutFails(note);", "error", "return note;", "abz"},
        {"counter = 4; bump(counter, -1);", "error 9", "return counter;", "3"},
        {"counter = 1; failsInside(counter);", "error 9", "return counter;", "4"},
    };
    const auto machines = DefineAll();
    const std::string reset = "counter = 0; ratio = 0; on = false; items.clear(); note = \"\";";
    for (const SFailed& failed : kFailed) {
        auto run = [&failed, &reset] {
            RunAction(reset);
            const std::string effect = RunAction(failed.effect);
            return std::make_pair(effect, RunAction(failed.probe));
        };
        const auto compiled = run();
        std::pair<std::string, std::string> tree;
        {
            const ivalrun_test::CTreeForm form;
            tree = run();
        }
        EXPECT_EQ(compiled, tree) << failed.effect;
        EXPECT_EQ(compiled.first.rfind(failed.error, 0), 0u)
            << failed.effect << " gave " << compiled.first;
        EXPECT_EQ(compiled.second, failed.value) << failed.effect;
    }
}

// A compiled action that names an element reaches it through the class
// scope only while no scope below can hold the name: run in a scope that
// holds a variable of that name (as a production's locals are, or its
// caller's when it is called without parameters), it reads and changes that
// variable in both forms, and the element keeps its value.
TEST_F(SlotCodeTest, AnElementNameHeldByAScopeBelowIsThatScopesVariable)
{
    const auto machines = DefineAll();
    const std::string effects[] = {
        "counter = 5; counter += 2; ++counter; ratio = counter; on = counter > 7;",
        "counter++; ratio = counter * 2 + ratio;",
        "{ int n = counter; counter = n + 40; ratio += counter; }",
        "items.push_back(4); counter = items.back() + items.size(); on = !items.empty();",
        "counter = add(counter, 40);",
        "ratio = add(counter, 1);",
        "items[items.size() - 1] += 5; counter = items[0];",
    };
    auto run = [](const std::string& effect) {
        RunAction("counter = 100; ratio = 0.5; on = false;");
        RunAction("items.clear(); items.push_back(9);");
        // Variables of their own with the elements' types and values.
        itp::CScopeLocal runScope(ClassScope());
        for (const char* name : {"counter", "items"})
            runScope.AddMember(
                name, itp::CVariable(ClassScope()->Lookup(name, false).GetValue()->Clone(), false));
        CMVMachineCallable machine;
        machine.Parse(effect, nullptr);
        {
            itp::CScopeLocal checkScope(ClassScope());
            machine.CheckBodyTypes(&checkScope);
        }
        // Twice, so that a binding kept by the first run would show.
        (void)machine.Execute(&runScope);
        (void)machine.Execute(&runScope);
        CMVMachineCallable probe;
        probe.Parse(
            "return itos(counter) + \"/\" + dtos(ratio) + \"/\" + itos(on) + \"/\" + "
            "itos(items.size());",
            nullptr);
        probe.CheckBodyTypes(&runScope);
        std::ostringstream out;
        probe.Execute(&runScope).GetValue()->operator<<(out);
        return out.str() + " element " + RunAction("return counter * 10 + items.size();");
    };
    auto outcome = [&run](const std::string& effect) {
        try {
            return run(effect);
        } catch (const itp::CICppError& error) {
            return ErrorText(error);
        }
    };
    for (const std::string& effect : effects) {
        const std::string compiled = outcome(effect);
        std::string tree;
        {
            const ivalrun_test::CTreeForm form;
            tree = outcome(effect);
        }
        EXPECT_EQ(compiled, tree) << effect;
        EXPECT_NE(compiled.find(" element 1001"), std::string::npos)
            << effect << " gave " << compiled;
    }
}

// A call keeps the function it found for its next run only while its name
// still names that function: the name given another function (a member of
// that name anew, or its variable another value) or the function's body
// compiled anew, the same compiled action calls what the name names now,
// and reads its result as the call's own kind. Both forms give the same
// values, for a call whose result is a number and one whose result is a
// text.
TEST_F(SlotCodeTest, ACallRunsWhatItsNameNamesNow)
{
    const auto machines = DefineAll();
    // Functions that take add's parameters, to be put under a call's name.
    struct SOther {
        const char* name;
        const char* returns;
        const char* body;
        const char* params = "int a, int b";
    };
    const SOther others[] = {{"times", "int", "return a * b;"},
                             {"half", "double", "return a * b + 0.75;"},
                             {"label", "str", "if (a < b) return \"l<\"; return \"l>=\";"},
                             {"shout", "str", "if (a < b) return \"s<\"; return \"s>=\";"},
                             {"ask", "str", "if (a < b) return \"a<\"; return \"a>=\";"},
                             // sizeOver's and quote's parameters, for calls with a text argument.
                             {"tens", "int", "return a.size() * 10 + b;", "str a, int b"},
                             {"hundreds", "int", "return a.size() + b * 100;", "str a, int b"},
                             {"bracket", "str", "return \"[\" + a + \"]\";", "str a, int b"},
                             {"brace", "str", "return \"{\" + a + \"}\";", "str a, int b"}};
    std::vector<std::unique_ptr<CMVMachineCallable>> defined;
    for (const SOther& other : others) {
        defined.push_back(std::make_unique<CMVMachineCallable>());
        defined.back()->ParseParamDecls(other.params, nullptr);
        defined.back()->ParseReturntypeDecls(other.returns, nullptr);
        defined.back()->ExecuteDeclaration(other.name, ClassScope());
        defined.back()->Parse(other.body, nullptr);
        defined.back()->ExecuteFuncdef(other.name, ClassScope());
        itp::CScopeLocal checkScope(ClassScope());
        defined.back()->DefaultParamsToScope(&checkScope);
        defined.back()->CheckBodyTypes(&checkScope);
    }
    // A call site, the name it calls, the function then put under the name
    // as a new member and the one then given to its variable (whose body is
    // compiled anew after), with the values a probe reads after each run.
    struct SSite {
        const char* action;
        const char* probe;
        const char* name;
        const char* member;
        std::size_t assigned;  // in `defined`
        const char* values;
    };
    const SSite sites[] = {
        {"counter = add(counter, 3);", "return counter;", "add", "times", 1,
         "4 7 21 63 189 567 570 "},
        {"note = label(counter, 6); counter += 2;", "return note;", "label", "shout", 4,
         "l< l< s< a>= a>= a>= l>= "},
        {"counter = sizeOver(\"abcd\", counter);", "return counter;", "sizeOver", "tens", 6,
         "4 1 41 4104 410404 41040404 0 "},
        {"note = quote(\"x\", counter); counter -= 1;", "return note;", "quote", "bracket", 8,
         "'x' x [x] {x} {x} {x} 'x' "},
    };
    for (const SSite& site : sites) {
        const itp::CVariable first = ClassScope()->Lookup(site.name, false);
        auto run = [&defined, &others, &site, &first] {
            RunAction("counter = 1;");
            CMVMachineCallable action;
            action.Parse(site.action, nullptr);
            {
                itp::CScopeLocal checkScope(ClassScope());
                action.CheckBodyTypes(&checkScope);
            }
            itp::CScopeLocal runScope(ClassScope());
            std::string values;
            auto step = [&action, &runScope, &values, &site] {
                (void)action.Execute(&runScope);
                values += RunAction(site.probe) + " ";
            };
            step();
            step();
            ClassScope()->RemoveMember(site.name);
            ClassScope()->AddMember(site.name, ClassScope()->Lookup(site.member, false));
            step();
            *ClassScope()->LookupRef(site.name) =
                ClassScope()->Lookup(others[site.assigned].name, false);
            step();
            {
                itp::CScopeLocal checkScope(ClassScope());
                defined[site.assigned]->DefaultParamsToScope(&checkScope);
                defined[site.assigned]->CheckBodyTypes(&checkScope);
            }
            step();
            step();
            *ClassScope()->LookupRef(site.name) = first;
            step();
            return values;
        };
        const std::string compiled = run();
        std::string tree;
        {
            const ivalrun_test::CTreeForm form;
            tree = run();
        }
        EXPECT_EQ(compiled, tree) << site.action;
        EXPECT_EQ(compiled, site.values) << site.action;
    }
}

// An action's declarations at its top level are members of the scope it
// runs in, which later code run in that scope reads: the action runs twice
// in one scope (the second run replaces the first run's members), then a
// probe reads them there. Both forms must leave the same members with the
// same values, an action that fails part way included.
TEST_F(SlotCodeTest, AnActionsTopLevelDeclarationsAreMembersOfItsScope)
{
    const auto machines = DefineAll();
    struct SCase {
        const char* effect;
        const char* probe;
        const char* value;  // the probe's value, or the start of the effect's error
    };
    const SCase cases[] = {
        {"int n = counter + 2; n *= 3; ++n; counter = n;", "return n * 100 + counter;", "707"},
        {"const double half = 0.5; bool big = half > 1;", "return half + big;", "0.5"},
        {"str s = \"a\"; s += note; int k = s.size(); s = s + \"!\";", "return s + itos(k);",
         "ax!2"},
        {"str s; for (int i = 0; i < 3; ++i) s += \"-\"; char c = 'q'; out << s << c << endl;",
         "return s + c;", "error 73"},
        {"int n = 1; { int m = n + 1; n = m * 4; } if (n > 5) return n; n = 0;", "return n;", "8"},
        {"int n = 7; n += 1; counter = 1 / counter; n = 9;", "return n;", "error 9"},
        // Members that nothing changes after their declaration beside ones
        // that a step, a loop, a branch or a block changes later.
        {"int a = 3; int b = a; ++a;", "return a * 10 + b;", "43"},
        {"int a = 1; int b = 2; for (int i = 0; i < 3; ++i) a += b;", "return a * 10 + b;", "72"},
        {"int n = 2; const int k = n * 3; if (counter == 0) n = 9;", "return n * 10 + k;", "96"},
        {"double d; int k = 5; { k--; }", "return d + k;", "4"},
        {"const int c = 4; int e = c * 2; counter = 1 / counter;", "return c * 10 + e;", "error 9"},
        // str members: the text the slot ends with, a failing action's included.
        {"str s = note; s += \"yz\"; counter = s.size(); s = s + s;", "return s + itos(counter);",
         "xyzxyz3"},
        {"str s = \"ab\"; s += note; counter = 1 / counter; s = \"no\";", "return s;", "error 9"},
        {"str s = \"a\"; { str s = \"b\"; note = s; } s += note;", "return s + note;", "abb"},
        {"str s = \"x\"; for (int i = 0; i < 16; ++i) s += s; counter = s.size();",
         "return s.size() + counter;", "131072"},
        {"const str t = note + \"!\"; bool e = t.empty();", "return t + itos(e);", "x!0"},
        {"str s = \"q\"; counter = s.find(\"q\") + 5;", "return s + itos(counter);", "q5"},
        {"str a; str b = a + \"1\"; a = b + b; if (a.size() > 1) return a;", "return a + b;",
         "111"},
        {"str s = \"ab\"; s.erase(0, 1); counter = s.size();", "return s + itos(counter);", "b1"},
        // Node and container members share their values with the action's
        // slots: what the action did to them stays.
        {"vint v; v.push_back(4); v.push_back(counter + 1); counter = v.size();",
         "return v[0] * 100 + v[1] * 10 + counter;", "412"},
        {"vstr w; w.push_back(note); w.push_back(\"y\"); counter = w.size();",
         "return w[0] + w[1] + itos(counter);", "xy2"},
        {"node n; int k = 3; counter = k;", "return counter * 10 + k;", "33"},
    };
    auto run = [](const SCase& c) {
        RunAction("counter = 0; note = \"x\";");
        itp::CScopeLocal runScope(ClassScope());
        std::string effect;
        try {
            CMVMachineCallable machine;
            machine.Parse(c.effect, nullptr);
            {
                itp::CScopeLocal checkScope(ClassScope());
                machine.CheckBodyTypes(&checkScope);
            }
            (void)machine.Execute(&runScope);
            RunAction("counter = 0;");
            (void)machine.Execute(&runScope);
        } catch (const itp::CICppError& error) {
            effect = ErrorText(error) + " | ";
        }
        return effect + Probed(c.probe, runScope);
    };
    std::vector<std::string> trees;
    for (const SCase& c : cases) {
        std::string compiled;
        {
            const ivalrun_test::CTreeBodyList listing(trees);
            compiled = run(c);
        }
        std::string tree;
        {
            const ivalrun_test::CTreeForm form;
            tree = run(c);
        }
        EXPECT_EQ(compiled, tree) << c.effect;
        EXPECT_EQ(compiled.rfind(c.value, 0), 0u) << c.effect << " gave " << compiled;
    }
    // Every such action runs as slot code, its str, node and container
    // members included.
    const std::vector<std::string> expected;
    EXPECT_EQ(trees, expected);
}

// An action that ends in a waiting assignment (`double v; v =`, as a
// production's action before the call whose value it takes): the engine
// runs the action, then hands the waiting assignment the callee's value in
// the same scope, and later code there reads the result. Both forms must
// leave the same members with the same values, a failing action or a value
// that does not convert included.
TEST_F(SlotCodeTest, AWaitingAssignmentTakesItsValueAfterTheActionInBothForms)
{
    const auto machines = DefineAll();
    struct SCase {
        const char* effect;    // the action, ending in `x =`
        const char* returned;  // the code whose value the engine hands over
        const char* probe;
        const char* value;  // the probe's value, or the start of the first error
    };
    const SCase cases[] = {
        {"double value; value =", "return 2.5;", "return value * 2;", "5"},
        {"double v = counter + 1; v *= 4; v =", "return 1.25;", "return v + counter;", "1.25"},
        {"int n = 7; counter = n; n =", "return 2.9;", "return n * 10 + counter;", "27"},
        {"int n = 1; { int m = n + 2; n = m; } n =", "return 'a';", "return n;", "97"},
        {"counter = 5; counter =", "return 8;", "return counter;", "8"},
        {"note = \"b\"; int k = note.size(); note =", "return \"abc\";", "return note + itos(k);",
         "abc1"},
        {"int n = 3; counter = 1 / counter; n =", "return 4;", "return n;", "error 9"},
        {"int n = 3; n =", "return \"x\";", "return n;", "error"},
        {"bool seen = true; counter = 6; seen =", "return 0;", "return seen * 10 + counter;", "6"},
        {"int a = 4; int b = a; b =", "return 3;", "return a * 10 + b;", "43"},
        {"double a; double b; ++a; b =", "return 0.5;", "return a + b;", "1.5"},
        {"double a = 2; double b; b =", "return \"x\";", "return a;", "error"},
    };
    auto run = [](const SCase& c) {
        RunAction("counter = 0; note = \"x\";");
        itp::CScopeLocal runScope(ClassScope());
        std::string effect;
        try {
            CMVMachineCallable returned;
            returned.Parse(c.returned, nullptr);
            {
                itp::CScopeLocal checkScope(ClassScope());
                returned.CheckBodyTypes(&checkScope);
            }
            itp::CScopeLocal valueScope(ClassScope());
            const itp::CVariable value = returned.Execute(&valueScope);
            CMVMachineCallable machine;
            machine.Parse(c.effect, nullptr);
            {
                itp::CScopeLocal checkScope(ClassScope());
                machine.CheckBodyTypes(&checkScope);
                (void)machine.TypecheckReturn(&checkScope, value);
            }
            (void)machine.Execute(&runScope);
            (void)machine.ExecuteReturn(&runScope, value);
        } catch (const itp::CICppError& error) {
            effect = ErrorText(error) + " | ";
        }
        return effect + Probed(c.probe, runScope);
    };
    for (const SCase& c : cases) {
        const std::string compiled = run(c);
        std::string tree;
        {
            const ivalrun_test::CTreeForm form;
            tree = run(c);
        }
        EXPECT_EQ(compiled, tree) << c.effect;
        EXPECT_EQ(compiled.rfind(c.value, 0), 0u) << c.effect << " gave " << compiled;
    }
}

// Bodies made from a fixed seed over every number kind and operator the
// compiler knows: each runs on two argument sets in both forms, which must
// agree (a division by zero included, as the same error at the same place).
class CBodyMaker {
public:
    explicit CBodyMaker(uint32_t seed) : m_state(seed) {}

    std::string Body()
    {
        return "int t = a; t += " + Int(3) + "; if (" + Bool(2) + ") t = " + Int(3) +
               "; else t -= " + Int(2) + "; for (int i = 0; i < 3; ++i) { if (" + Bool(1) +
               ") continue; t += " + Int(2) + "; } return t + " + Num(3) + ";";
    }

private:
    uint32_t Next(uint32_t n)
    {
        m_state = m_state * 1103515245u + 12345u;
        return (m_state >> 16) % n;
    }

    std::string Int(int depth)
    {
        static const char* const kLeaves[] = {"a", "t", "c", "u", "3", "(-2)", "0"};
        static const char* const kOps[] = {"+", "-", "*", "/", "%", "&", "|", "^"};
        if (depth == 0 || Next(4) == 0) return kLeaves[Next(7)];
        switch (Next(7)) {
        case 0:
            return "(" + Int(depth - 1) + " << " + std::to_string(Next(5)) + ")";
        case 1:
            return "(-" + Int(depth - 1) + ")";
        case 2:
            return "(" + Bool(depth - 1) + " ? " + Int(depth - 1) + " : " + Int(depth - 1) + ")";
        case 3:
            return Next(2) == 0 ? "(t = " + Int(depth - 1) + ")" : "(t += " + Int(depth - 1) + ")";
        case 4:
            return Next(2) == 0 ? "(++t)" : "(t--)";
        default:
            return "(" + Int(depth - 1) + " " + kOps[Next(8)] + " " + Int(depth - 1) + ")";
        }
    }

    std::string Num(int depth)
    {
        static const char* const kOps[] = {"+", "-", "*", "/"};
        if (depth == 0 || Next(4) == 0) return Next(2) == 0 ? "d" : "2.5";
        switch (Next(5)) {
        case 0:
            return Int(depth - 1);
        case 1:
            return "(" + Bool(depth - 1) + " ? " + Num(depth - 1) + " : " + Int(depth - 1) + ")";
        case 2:
            return "(-" + Num(depth - 1) + ")";
        default:
            return "(" + Num(depth - 1) + " " + kOps[Next(4)] + " " + Num(depth - 1) + ")";
        }
    }

    std::string Bool(int depth)
    {
        static const char* const kComparisons[] = {"<", "<=", "==", "!=", ">", ">="};
        if (depth == 0 || Next(4) == 0) return Next(2) == 0 ? "b" : "(a < t)";
        switch (Next(4)) {
        case 0:
            return "(!" + Bool(depth - 1) + ")";
        case 1:
            return "(" + Bool(depth - 1) + (Next(2) == 0 ? " && " : " || ") + Bool(depth - 1) + ")";
        default:
            return "(" + Num(depth - 1) + " " + kComparisons[Next(6)] + " " + Num(depth - 1) + ")";
        }
    }

    uint32_t m_state;
};

// The parameters and the result of a made function.
struct SMadeSignature {
    const char* params;
    const char* returns;
};

// Defines `count` bodies that `maker` makes as functions `<prefix>N` of
// `signature`, and calls each with every one of `arguments` compiled and as
// a tree: both forms must give the same, and every body must compile (each
// uses only what the compiler knows).
template <class Maker>
void ExpectMadeBodiesAsTheirTrees(Maker& maker, const char* prefix, int count,
                                  SMadeSignature signature,
                                  std::initializer_list<const char*> arguments)
{
    std::vector<std::unique_ptr<CMVMachineCallable>> machines;
    int compiled = 0;
    for (int n = 0; n < count; ++n) {
        const std::string name = prefix + std::to_string(n);
        const std::string body = maker.Body();
        machines.push_back(std::make_unique<CMVMachineCallable>());
        CMVMachineCallable& machine = *machines.back();
        machine.ParseParamDecls(signature.params, nullptr);
        machine.ParseReturntypeDecls(signature.returns, nullptr);
        machine.ExecuteDeclaration(name, ClassScope());
        machine.Parse(body, nullptr);
        machine.ExecuteFuncdef(name, ClassScope());
        try {
            itp::CScopeLocal checkScope(ClassScope());
            machine.DefaultParamsToScope(&checkScope);
            machine.CheckBodyTypes(&checkScope);
        } catch (const itp::CICppError& error) {
            ADD_FAILURE() << body << ": error " << error.m_code << " at " << error.GetStartPos();
            continue;
        }
        for (const char* argumentList : arguments) {
            const std::string call = "return " + name + argumentList + ";";
            const std::string fast = RunAction(call);
            std::string tree;
            {
                const ivalrun_test::CTreeForm form;
                tree = RunAction(call);
            }
            EXPECT_EQ(fast, tree) << body << " with " << argumentList;
        }
        if (ivalrun_test::HasSlotCode(ClassScope()->Lookup(name, false).GetValue())) ++compiled;
    }
    if (ivalrun_test::SlotCodeInUse()) {
        EXPECT_EQ(compiled, count);
    }
}

TEST_F(SlotCodeTest, MadeBodiesGiveWhatTheirTreesGive)
{
    CBodyMaker maker(20261216);
    ExpectMadeBodiesAsTheirTrees(maker, "made", 120,
                                 {"int a, double d, bool b, char c, unsigned int u", "double"},
                                 {"(3, 2.5, true, 'x', 7)", "(-4, -0.5, false, 'A', 0)"});
}

// Bodies over texts made from a fixed seed: the methods of texts at
// positions inside, at and past the end (negative ones among them), patterns
// found and not, a text cut down in place, empty texts and high bytes.
class CTextBodyMaker {
public:
    explicit CTextBodyMaker(uint32_t seed) : m_state(seed) {}

    std::string Body()
    {
        std::string body = "str s = p + " + Literal() + "; str t = " + Literal() + "; int n = 0; ";
        for (int i = 0; i < 4; ++i) body += Statement();
        return body + "return itos(n) + \"|\" + s + \"|\" + t;";
    }

private:
    uint32_t Next(uint32_t n)
    {
        m_state = m_state * 1103515245u + 12345u;
        return (m_state >> 16) % n;
    }

    std::string Literal()
    {
        static const char* const kLiterals[] = {"\"\"",      "\"a\"",  "\"\\\"\\\"x\\\"\\\"\"",
                                                "\"<&>&\"",  "\"ab\"", "\"\\xe9\\xff\\xe9\"",
                                                "\"abcabc\""};
        return kLiterals[Next(7)];
    }

    std::string Text() { return Next(3) == 0 ? Literal() : (Next(2) == 0 ? "t" : "p"); }

    std::string Position()
    {
        static const char* const kPositions[] = {
            "a", "0", "1", "(-1)", "s.size()", "(s.size() - 1)", "t.size()", "n", "(a + 1)", "7"};
        return kPositions[Next(10)];
    }

    std::string Statement()
    {
        switch (Next(8)) {
        case 0:
            return Next(2) == 0 ? "s.erase(" + Position() + "); "
                                : "s.erase(" + Position() + ", " + Position() + "); ";
        case 1:
            return Next(2) == 0 ? "t = s.substr(" + Position() + "); "
                                : "t = s.substr(" + Position() + ", " + Position() + "); ";
        case 2:
            return Next(2) == 0 ? "n += s.find(" + Text() + "); "
                                : "n += s.find(" + Text() + ", " + Position() + "); ";
        case 3:
            return "n += s.rfind(" + Text() + ", " + Position() + "); ";
        case 4:
            return "if (t == " + Text() + ") n += 10; else if (s != " + Text() + ") n += 100; ";
        case 5:
            return "t += s.substr(" + Position() + ", 1); ";
        case 6:
            return "n += s.find('&', " + Position() + "); ";
        default:
            return "s = s.substr(" + Position() + ", " + Position() + "); ";
        }
    }

    uint32_t m_state;
};

TEST_F(SlotCodeTest, MadeTextBodiesGiveWhatTheirTreesGive)
{
    CTextBodyMaker maker(20261217);
    ExpectMadeBodiesAsTheirTrees(maker, "madeText", 80, {"str p, int a", "str"},
                                 {"(\"\", 0)", "(\"x&\\xe9\", 2)", "(\"abc\", -1)"});
}

int g_questions = 0;
// Lets the run go on the first time (the call's own pass) and stops it the next.
bool GoOnOnce() { return ++g_questions == 1; }

TEST_F(SlotCodeTest, ALoopInACompiledFunctionAsksTheContinueFunction)
{
    // Each form from a fresh interpreter: when the continue function is
    // asked depends on the passes and the time counted since it was loaded.
    auto spin = [](bool tree) {
        g_questions = 0;
        CMVMachine::LoadInterpreter("1.7.5", kInterpreterLibrary, &GoOnOnce);
        CMVMachine::InitInterpreter();
        const auto machines = DefineAll();
        std::optional<ivalrun_test::CTreeForm> form;
        if (tree) form.emplace();
        const std::string outcome = RunAction("return spin(1);");
        const bool compiled =
            ivalrun_test::HasSlotCode(ClassScope()->Lookup("spin", false).GetValue());
        return std::make_pair(outcome, compiled);
    };
    const auto compiled = spin(false);
    const auto tree = spin(true);
    CMVMachine::LoadInterpreter("1.7.5");
    EXPECT_EQ(compiled.first, tree.first);
    EXPECT_EQ(compiled.first.rfind("error 68", 0), 0u) << compiled.first;
    EXPECT_EQ(compiled.second, ivalrun_test::SlotCodeInUse());
}

// The lines of a list of tree bodies that name `text` as the body.
std::vector<std::string> LinesFor(const std::vector<std::string>& lines, const std::string& text)
{
    std::vector<std::string> found;
    const std::string tail = ": " + text;
    for (const std::string& line : lines)
        if (line.size() >= tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            found.push_back(line);
    return found;
}

// Expression texts the engine hands over whole (a grammar's condition, a
// production's argument) and parameters' defaults, run compiled and as the
// tree after the same start: the same value of the same kind, or the same
// error at the same place, and the project's elements left the same (the
// order of evaluation). The expressions whose value is a variable the tree
// hands back itself (a reference parameter shares it), and the defaults
// that read the scope they are bound in, stay trees, with these reasons.
struct SExpression {
    const char* start;  // an action run before, from reset elements
    const char* text;
    const char* value;   // the kind code and text of the value, or the start of the error
    const char* reason;  // why it stays a tree; "" where it compiles
};

const SExpression kExpressions[] = {
    {"counter = 4;", "counter + 1", "int:5", ""},
    {"counter = 4; ratio = 0.5;", "counter * ratio > 1.5 && !on", "bool:1", ""},
    {"note = \"ab\";", "note + \"!\" + note", "str:ab!ab", ""},
    {"", "\"plain\"", "str:plain", ""},
    {"counter = 4;", "-counter * 2.5", "double:-10", ""},
    {"on = true; note = \"x\";", "on ? note + \"y\" : \"none\"", "str:xy", ""},
    {"counter = 7;", "counter / (counter - 7)", "error 9 at 0", ""},
    // Calls inside, in the tree's order: tick changes counter before it is read.
    {"", "tick(3) * 1000 + counter", "int:10001", ""},
    {"counter = 2;", "add(counter, 3) * fib(counter + 5)", "int:65", ""},
    {"items.push_back(7); items.push_back(9);", "items[1] - items.size()", "unsigned int:7", ""},
    {"items.push_back(7);", "items[4] + 1", "error", ""},
    {"note = \"41\";", "stoi(note) + 1", "int:42", ""},
    {"note = \"abc\";", "note.substr(1) + note.size()", "error", ""},
    {"", "1 + xState.Line()", "error", ""},
    // The value is the variable itself, or the callee's result, in the tree.
    {"counter = 4;", "counter", "int:4", "an expression whose value is a variable or a call's"},
    {"", "add(1, 2)", "int:3", "an expression whose value is a variable or a call's"},
    {"", "counter = 6", "int:6", "an expression whose value is a variable or a call's"},
};

TEST_F(SlotCodeTest, ExpressionTextsCompiledMatchTheTree)
{
    const auto machines = DefineAll();
    const std::string reset =
        "counter = 0; ratio = 0; on = false; items.clear(); note = \"\"; words.clear(); "
        "tally.clear(); labels.clear(); ";
    auto run = [&reset](const SExpression& e) {
        (void)RunAction(reset + e.start);
        std::string result;
        try {
            CMVMachineCallable machine;
            machine.ParseExpression(e.text, nullptr);
            itp::CScopeLocal scope(ClassScope());
            machine.CheckBodyTypes(&scope);
            const itp::CVariable value = machine.Execute(&scope);
            std::ostringstream out;
            out << itp::TypeName(value.GetValType()) << ':';
            value.GetValue()->operator<<(out);
            result = out.str();
        } catch (const itp::CICppError& error) {
            result = ErrorText(error);
        }
        return result + " | " +
               RunAction("return itos(counter) + \" \" + itos(items.size()) + \" \" + note;");
    };
    std::vector<std::string> trees;
    std::vector<std::string> expected;
    for (const SExpression& e : kExpressions) {
        std::string compiled;
        {
            const ivalrun_test::CTreeBodyList listing(trees);
            compiled = run(e);
        }
        std::string tree;
        {
            const ivalrun_test::CTreeForm form;
            tree = run(e);
        }
        EXPECT_EQ(compiled, tree) << e.text;
        EXPECT_EQ(compiled.rfind(e.value, 0), 0u) << e.text << " gave " << compiled;
        if (*e.reason != '\0') expected.push_back(std::string(e.reason) + ": " + e.text);
    }
    if (!ivalrun_test::SlotCodeInUse()) return;
    // The tree bodies listed while they were checked: the table's functions
    // at their first calls, and the expressions that stay trees.
    std::vector<std::string> expressions;
    for (const SExpression& e : kExpressions)
        for (const std::string& line : LinesFor(trees, e.text)) expressions.push_back(line);
    EXPECT_EQ(expressions, expected);
}

// Parameters' defaults, bound compiled and as the tree: the same value of
// the parameter's kind, or the same error at the same place. A default that
// reads the scope it is bound in, or is a variable, stays a tree.
struct SDefault {
    const char* params;
    const char* name;    // the parameter read after binding
    const char* value;   // kind code and text, or the start of the error
    const char* reason;  // why it stays a tree; "" where it compiles
};

const SDefault kDefaults[] = {
    {"int c = 7 * 2", "c", "int:14", ""},
    {"double d = 1 / 4 + 0.5", "d", "double:0.5", ""},
    {"unsigned int u = -1", "u", "unsigned int:4294967295", ""},
    {"str s = \"a\" + \"b\"", "s", "str:ab", ""},
    {"int q = 1 / 0", "q", "error 9 at 8", ""},
    {"bool b = 2 > 1 ? 0 : 1", "b", "bool:0", ""},
    {"int n = counter + 1", "n", "int:4", "a default that reads the scope it is bound in"},
    {"int m = counter", "m", "int:3", "an expression whose value is a variable or a call's"},
};

TEST_F(SlotCodeTest, ParameterDefaultsCompiledMatchTheTree)
{
    const auto machines = DefineAll();
    auto bind = [](const SDefault& d) {
        (void)RunAction("counter = 3;");
        try {
            CMVMachineCallable callee;
            callee.ParseParamDecls(d.params, nullptr);
            // Twice: the first binding compiles, the second runs what it made.
            // A call without arguments binds each default as it is.
            itp::CScopeLocal first(ClassScope());
            callee.DefaultParamValuesToScope(&first);
            itp::CScopeLocal scope(ClassScope());
            callee.ParamsToScope(&scope, {});
            const itp::CVariable value = scope.Lookup(d.name, false);
            std::ostringstream out;
            out << itp::TypeName(value.GetValType()) << ':';
            value.GetValue()->operator<<(out);
            return out.str();
        } catch (const itp::CICppError& error) {
            return ErrorText(error);
        }
    };
    std::vector<std::string> trees;
    std::vector<std::string> expected;
    for (const SDefault& d : kDefaults) {
        std::string compiled;
        {
            const ivalrun_test::CTreeBodyList listing(trees);
            compiled = bind(d);
        }
        std::string tree;
        {
            const ivalrun_test::CTreeForm form;
            tree = bind(d);
        }
        EXPECT_EQ(compiled, tree) << d.params;
        EXPECT_EQ(compiled.rfind(d.value, 0), 0u) << d.params << " gave " << compiled;
        if (*d.reason != '\0') {
            const std::string text(d.params);
            expected.push_back(std::string(d.reason) + ": " + text.substr(text.find('=') + 2));
        }
    }
    if (!ivalrun_test::SlotCodeInUse()) return;
    std::vector<std::string> defaults;
    for (const SDefault& d : kDefaults) {
        const std::string text(d.params);
        for (const std::string& line : LinesFor(trees, text.substr(text.find('=') + 2)))
            defaults.push_back(line);
    }
    EXPECT_EQ(defaults, expected);
}

}  // namespace slotcode_test
