/*
 * Turns a message id into a help page number through four separate maps, one per kind of message
 * table. A lookup goes from the kind switch to that kind's function, which hands its map, its fill
 * function and its default page to one shared helper. The constant arrays are the source of the
 * entries; the maps are function statics filled from them on the first lookup. The fill functions
 * can also be called directly, before or after that, with the same result.
 */
#include "foundation/ids_hlpctx_map.h"

#include <iterator>
#include <map>

#include "foundation/trace.h"

namespace {

using HlpCtxMap = std::map<uint32_t, uint32_t>;

struct HlpCtxEntry {
    uint32_t id;
    uint32_t hlpCtx;
};

// The help page of the grammar message "token error :" (id 84); token
// messages without a page of their own open it.
constexpr uint32_t kTokenErrorHlpCtx = 1500025;
// The answer for an id without an entry in the other kinds.
constexpr uint32_t kNoHlpCtx = 0;

// Several ids may share a page, as 46, 47 and 48 share 1500008, but each id should stand in one
// row only: `Fill` lets a later row replace an earlier one.
constexpr HlpCtxEntry kParseEntries[] = {
    {1, 1500014},   {6, 1500045},   {7, 1500016},   {11, 1500031},  {30, 1500029},  {31, 1500002},
    {32, 1500003},  {35, 1500023},  {38, 1500012},  {41, 1500018},  {42, 1500037},  {46, 1500008},
    {47, 1500008},  {48, 1500008},  {50, 1500019},  {57, 1500048},  {58, 1500007},  {60, 1500006},
    {62, 1500005},  {67, 1500007},  {69, 1500011},  {70, 1500011},  {73, 1500001},  {75, 1500046},
    {76, 1500047},  {77, 1500004},  {79, 1500032},  {80, 1500030},  {84, 1500025},  {86, 1500024},
    {87, 1500017},  {91, 1500049},  {92, 1500014},  {103, 1500052}, {104, 1500052}, {117, 2002390},
    {119, 2002490}, {122, 1500048}, {123, 2002670}, {124, 2002660}, {125, 2002680},
};
// Stops the build when a row is added or lost without the count being changed too. It counts rows,
// not distinct ids.
static_assert(std::size(kParseEntries) == 41, "grammar diagnostics have 41 help pages");

// An id missing here still gets a page: 29 answers 1500039, while 5 falls back to
// `kTokenErrorHlpCtx`, 1500025.
constexpr HlpCtxEntry kTokenEntries[] = {
    {1, 1500010},
    {29, 1500039},
};

// The same number can mean another message in another table: id 31 is page 1500041 here but
// 1500002 among the grammar entries. That is why the kinds cannot share one map.
constexpr HlpCtxEntry kItpEntries[] = {
    {2, 1500044},  {6, 1500021},  {10, 1500042}, {18, 1500021},  {23, 1500036},  {24, 1500036},
    {25, 1500026}, {28, 1500038}, {31, 1500041}, {50, 1500043},  {56, 1500035},  {59, 1500020},
    {60, 1500035}, {70, 1500040}, {72, 1500027}, {101, 2002830}, {126, 2002840},
};
static_assert(std::size(kItpEntries) == 17, "interpreter messages have 17 help pages");

constexpr HlpCtxEntry kEngineEntries[] = {
    {36, 1500050}, {37, 1500050}, {38, 1500050}, {39, 1500051},
    {40, 2002880}, {52, 2002450}, {53, 2002440}, {57, 2002820},
};
static_assert(std::size(kEngineEntries) == 8, "engine texts have 8 help pages");

// The maps live in functions so that they exist before any static
// initialiser of another file could ask for a help page.
HlpCtxMap& ParseMap()
{
    static HlpCtxMap map;
    return map;
}
HlpCtxMap& TokenMap()
{
    static HlpCtxMap map;
    return map;
}
HlpCtxMap& ItpMap()
{
    static HlpCtxMap map;
    return map;
}
HlpCtxMap& EngineMap()
{
    static HlpCtxMap map;
    return map;
}

// `N` is deduced from the array, so tables of different lengths share this code. Assigning through
// the index, instead of inserting, makes a second fill write the same values again.
template <std::size_t N>
void Fill(HlpCtxMap& map, const HlpCtxEntry (&entries)[N])
{
    for (const HlpCtxEntry& entry : entries) map[entry.id] = entry.hlpCtx;
}

// Fills the map on its first use, then answers the id's page or `missing`.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the id, then the page for a missing one
uint32_t Lookup(HlpCtxMap& map, void (*init)(), uint32_t id, uint32_t missing)
{
    // An empty map is the sign that it was not filled yet, so no separate flag is kept. This
    // relies on `init` filling the very map passed in, from a table with at least one row;
    // otherwise each lookup would run `init` again and answer `missing`.
    if (map.empty()) init();
    auto found = map.find(id);
    // Uses `find`, since indexing would add an entry for every unknown id and the map would grow
    // with each miss.
    return found == map.end() ? missing : found->second;
}

}  // namespace

int32_t HlpCtxFromIDS(int32_t id, EHlpCtxKind kind)
{
    return Traced("ids_hlpctx_map: HlpCtxFromIDS", trace::kMethod, [&]() -> int32_t {
        // A negative id wraps to a large unsigned key: -1 becomes 4294967295, which no table
        // lists, so it takes the default of its kind, 1500025 for Token and 0 for the other mapped
        // kinds.
        const uint32_t key = static_cast<uint32_t>(id);
        switch (kind) {
        case EHlpCtxKind::Parse:
            return static_cast<int32_t>(Parse_HlpCtxFromIDS(key));
        case EHlpCtxKind::Token:
            return static_cast<int32_t>(Token_HlpCtxFromIDS(key));
        case EHlpCtxKind::Itp:
            return static_cast<int32_t>(Itp_HlpCtxFromIDS(key));
        case EHlpCtxKind::Engine:
            return static_cast<int32_t>(Engine_HlpCtxFromIDS(key));
        case EHlpCtxKind::Unmapped:
        case EHlpCtxKind::None:
            break;
        }
        // Also every value outside the enumeration: no map, no page.
        return static_cast<int32_t>(kNoHlpCtx);
    });
}

uint32_t Parse_HlpCtxFromIDS(uint32_t id)
{
    return Traced("ids_hlpctx_map: Parse_HlpCtxFromIDS", trace::kMethod,
                  [&] { return Lookup(ParseMap(), Parse_HlpCtxFromIDSInit, id, kNoHlpCtx); });
}

// Differs from the other three lookups in its default: a miss answers the general token error
// page, not 0.
uint32_t Token_HlpCtxFromIDS(uint32_t id)
{
    return Traced("ids_hlpctx_map: Token_HlpCtxFromIDS", trace::kMethod, [&] {
        return Lookup(TokenMap(), Token_HlpCtxFromIDSInit, id, kTokenErrorHlpCtx);
    });
}

uint32_t Itp_HlpCtxFromIDS(uint32_t id)
{
    return Traced("ids_hlpctx_map: Itp_HlpCtxFromIDS", trace::kMethod,
                  [&] { return Lookup(ItpMap(), Itp_HlpCtxFromIDSInit, id, kNoHlpCtx); });
}

uint32_t Engine_HlpCtxFromIDS(uint32_t id)
{
    return Traced("ids_hlpctx_map: Engine_HlpCtxFromIDS", trace::kMethod,
                  [&] { return Lookup(EngineMap(), Engine_HlpCtxFromIDSInit, id, kNoHlpCtx); });
}

void Parse_HlpCtxFromIDSInit()
{
    Traced("ids_hlpctx_map: Parse_HlpCtxFromIDSInit", trace::kMethod,
           [] { Fill(ParseMap(), kParseEntries); });
}

void Token_HlpCtxFromIDSInit()
{
    Traced("ids_hlpctx_map: Token_HlpCtxFromIDSInit", trace::kMethod,
           [] { Fill(TokenMap(), kTokenEntries); });
}

void Itp_HlpCtxFromIDSInit()
{
    Traced("ids_hlpctx_map: Itp_HlpCtxFromIDSInit", trace::kMethod,
           [] { Fill(ItpMap(), kItpEntries); });
}

void Engine_HlpCtxFromIDSInit()
{
    Traced("ids_hlpctx_map: Engine_HlpCtxFromIDSInit", trace::kMethod,
           [] { Fill(EngineMap(), kEngineEntries); });
}
