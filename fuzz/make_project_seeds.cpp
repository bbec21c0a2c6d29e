// Writes the seed corpus of the project-file fuzz target with the test
// writer: well-formed project streams of each layout and a few malformed
// ones the reader must refuse.
//   make_project_seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/mvp_writer.h"

namespace {

// The element maps and the options of a project database, after its header.
CMvpWriter& Body(CMvpWriter& w, bool literalMap, bool withOptions)
{
    w.Int(0);  // the flag
    // The count must match the key and element pairs written after it, here 2 for NUMBER and WORD.
    w.MapCount(2);
    w.String("NUMBER").Token(w.NewId(), {"NUMBER", "digits", "[0-9]+", "", "", "", 0});
    w.String("WORD").Token(w.NewId(),
                           {"WORD", "", "[a-z]+", "{= out << xState.str(); =}", "", "", 3});
    // The reader expects this extra map only when the header says 1.2.3, so the flag has to agree
    // with the version the caller wrote; otherwise every later map would be read one place off.
    if (literalMap) {
        w.MapCount(1);
        w.String("PLUS").Token(w.NewId(), {"PLUS", "", "\"+\"", "", "", "", 0});
    }
    w.MapCount(1);
    w.String("start").FunctionScript(
        w.NewId(), {"start", "the start rule", "start ::= WORD { \"+\" NUMBER } .",
                    "{= out << \"done\"; =}", "int n", "str", 1});
    w.MapCount(1);
    w.String("helper").FunctionScript(w.NewId(),
                                      {"helper", "", "return n + 1;", "", "int n", "int", 0}, 1);
    // The test-script map is empty, but its count is still needed because the reader always reads
    // that map.
    w.MapCount(0);
    if (!withOptions) return w.Null();
    // The ConfigParam value holds a backslash followed by the characters x01, not a control byte,
    // since the backslash is doubled in the source.
    return w.OptionStore(w.NewId(), "COptionsProject", "ProjectOptions",
                         {{"ProjectOptions",
                           {{"TestAllLiterals", "1", ""},
                            {"IndentDelta", "4", ""},
                            {"ConfigParam", "a\\x01b", "escaped"},
                            {"DOMRootLabel", "root", ""}}},
                          {"Other", {{"Key", "Value", "comment"}}}});
}

}  // namespace

// Builds all streams in memory, then writes them out. Returns 2 for a wrong argument count and 1
// at the first file that fails, leaving those already written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_project_seeds <folder>\n");
        return 2;
    }
    std::vector<std::pair<std::string, std::string>> seeds;
    {
        CMvpWriter w;
        w.Header("Empty", SVersionRecord::Of(1, 7, 5)).Int(0);
        w.MapCount(0).MapCount(0).MapCount(0).MapCount(0).Null();
        seeds.emplace_back("empty_project", w.Bytes());
    }
    {
        CMvpWriter w;
        w.Header("Calc", SVersionRecord::Of(1, 7, 5));
        Body(w, false, true);
        seeds.emplace_back("project_1_7_5", w.Bytes());
        // Cut to half its size, the same project ends before its data is complete.
        seeds.emplace_back("project_cut", w.Truncated(w.Size() / 2));
    }
    {
        CMvpWriter w;
        w.Header("Old", SVersionRecord::Of(1, 2, 3));
        Body(w, true, true);
        seeds.emplace_back("project_1_2_3", w.Bytes());
    }
    {
        CMvpWriter w;
        w.Header("NoOptions", SVersionRecord::Of(1, 5, 0));
        Body(w, false, false);
        seeds.emplace_back("project_without_options", w.Bytes());
    }
    {
        // The same object id referenced from two maps.
        CMvpWriter w;
        w.Header("Shared", SVersionRecord::Of(1, 7, 5)).Int(0);
        const int32_t id = w.NewId();
        w.MapCount(1).String("A").Token(id, {"A", "", "a", "", "", "", 0});
        // Refers to the token already stored in the first map. A reader that accepted it would
        // leave two owning maps to delete one object.
        w.MapCount(1).String("B").RefHead("CToken", id, 2);
        w.MapCount(0).MapCount(0).Null();
        seeds.emplace_back("project_shared_id", w.Bytes());
    }
    {
        // An element of the wrong class, and a string longer than allowed.
        CMvpWriter w;
        w.Header("Wrong", SVersionRecord::Of(1, 7, 5)).Int(0);
        w.MapCount(1).String("S").Script(w.NewId(), "S", "", "text");
        // Nothing follows the length of 200000, so the stream also ends without the remaining maps
        // and options.
        w.MapCount(1).String("L").RefHead("CFunctionScript", w.NewId(), 2).StringLength(200000);
        seeds.emplace_back("project_wrong_class", w.Bytes());
    }
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name;
        // Binary mode keeps newline bytes in the streams from being translated on Windows. An
        // existing file of that name is replaced.
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A missing folder ends up here too, because opening an ofstream creates no folders.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
