#include "compiler/cocodefs.h"

#include <string>
#include <utility>

namespace {

// The named characters; every other byte is a digit, a letter, the
// underscore or spelled by its code.
constexpr std::pair<unsigned char, const char*> kCharNames[] = {
    {0, "Nul"},      {8, "BS"},           {9, "HT"},        {10, "LF"},       {12, "FF"},
    {13, "CR"},      {27, "ESC"},         {' ', "SP"},      {'!', "Emark"},   {'"', "Dquote"},
    {'#', "Hash"},   {'$', "Dollar"},     {'%', "Percent"}, {'&', "And"},     {'\'', "Squote"},
    {'(', "Lparen"}, {')', "Rparen"},     {'*', "Star"},    {'+', "Plus"},    {',', "Comma"},
    {'-', "Minus"},  {'.', "Point"},      {'/', "Slash"},   {':', "Colon"},   {';', "Semicolon"},
    {'<', "Less"},   {'=', "Equal"},      {'>', "Greater"}, {'?', "Qmark"},   {'@', "At"},
    {'[', "Lbrack"}, {'\\', "Backslash"}, {']', "Rbrack"},  {'^', "Uparrow"}, {'`', "Accent"},
    {'{', "Lbrace"}, {'|', "Bar"},        {'}', "Rbrace"},  {'~', "Tilde"},
};

// Appends the name of byte `c` to `name`. Every terminal of a grammar is
// named byte by byte, so the common letters and digits go straight in.
void AppendCharName(std::string& name, unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
        name += static_cast<char>(c);
        return;
    }
    if (c >= '0' && c <= '9') {
        name += 'D';
        name += static_cast<char>(c);
        return;
    }
    for (const auto& [code, word] : kCharNames)
        if (code == c) {
            name += word;
            return;
        }
    name += "Asc";
    name += std::to_string(static_cast<int>(c));
}

}  // namespace

std::string SymCharName(unsigned char c)
{
    return Traced("cocodefs : SymCharName", trace::kMethod, [&]() -> std::string {
        std::string name;
        AppendCharName(name, c);
        return name;
    });
}

std::string SymName(const std::string& text)
{
    return Traced("cocodefs : SymName", trace::kMethod, [&] {
        std::string name;
        for (const char c : text) {
            if (c == '\0') break;
            AppendCharName(name, static_cast<unsigned char>(c));
        }
        return name;
    });
}
