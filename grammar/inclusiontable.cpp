#include "grammar/inclusiontable.h"

#include <limits>
#include <map>

#include "foundation/trace.h"

namespace {
// Number -> living node. Never destroyed: inclusion nodes may die during the
// process's exit, after a static table would be gone.
std::map<int32_t, CProduction_INCL*>& Table()
{
    static auto* table = new std::map<int32_t, CProduction_INCL*>;
    return *table;
}
int32_t g_lastNumber = 0;  // the number handed out last
}  // namespace

int32_t RegisterInclusion(CProduction_INCL* node)
{
    return Traced("inclusiontable.cpp: RegisterInclusion", trace::kStep, [&] {
        auto& table = Table();
        // The next free positive number; after the largest one, from 1 again.
        do {
            g_lastNumber =
                g_lastNumber == std::numeric_limits<int32_t>::max() ? 1 : g_lastNumber + 1;
        } while (table.count(g_lastNumber) != 0);
        table.emplace(g_lastNumber, node);
        return g_lastNumber;
    });
}

void UnregisterInclusion(int32_t number)
{
    Traced("inclusiontable.cpp: UnregisterInclusion", trace::kStep, [&] { Table().erase(number); });
}

CProduction_INCL* FindInclusion(int32_t number)
{
    return Traced("inclusiontable.cpp: FindInclusion", trace::kQuery, [&]() -> CProduction_INCL* {
        const auto& table = Table();
        const auto found = table.find(number);
        return found == table.end() ? nullptr : found->second;
    });
}
