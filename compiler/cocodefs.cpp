#include "compiler/cocodefs.h"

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

}  // namespace

std::string SymCharName(unsigned char c)
{
    return Traced("cocodefs : SymCharName", trace::kMethod, [&]() -> std::string {
        for (const auto& [code, name] : kCharNames)
            if (code == c) return name;
        if (c >= '0' && c <= '9') return std::string("D") + static_cast<char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
            return std::string(1, static_cast<char>(c));
        return "Asc" + std::to_string(static_cast<int>(c));
    });
}

std::string SymName(const std::string& text)
{
    return Traced("cocodefs : SymName", trace::kMethod, [&] {
        std::string name;
        for (const char c : text) {
            if (c == '\0') break;
            name += SymCharName(static_cast<unsigned char>(c));
        }
        return name;
    });
}
