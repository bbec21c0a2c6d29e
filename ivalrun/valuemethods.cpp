/*
 * Answers method calls on the heap-held values of script code from one constant table, kMethods.
 * FindValueMethod picks a row by object type, name and argument count, and the small queries after
 * it read that row, so a call can be typed without being run. CallValueMethod runs the same row on
 * evaluated arguments: it serves most kinds itself and hands the remaining vector and map work to
 * CallVector and CallMap. The runners cast the object and the arguments without checking them, so
 * a row must be used with an object of the type it was found for and with arguments already
 * converted to its parameter types.
 */
#include "ivalrun/valuemethods.h"

#include "interpreter/cpp_helper.h"
#include "ivalrun/containers.h"
#include "ivalrun/core.h"
#include "ivalrun/dnodevalue.h"
#include "ivalrun/errors.h"
#include "ivalrun/format.h"
#include "ivalrun/signature.h"
#include "ivalrun/tables.h"
#include "ivalrun/values.h"
#include "runtime/pstateabs.h"

// The only entry points are the functions of valuemethods.h; the table and
// the per-family runners below are private.

namespace ival {

// Selects the code a runner executes. The two erase() forms need separate values because one takes
// an index and gives nothing back, while the other takes a key and answers a number. The dnode
// operations share the one value DNode and are told apart by SValueMethod::dnode.
enum class EValueMethod : uint8_t {
    PushBack,       // v.push_back(x)
    PopBack,        // v.pop_back()
    Size,           // v.size(), m.size()
    Empty,          // v.empty(), m.empty()
    Clear,          // v.clear(), m.clear()
    Front,          // v.front(): a place
    Back,           // v.back(): a place
    Insert,         // v.insert(i, x)
    EraseAt,        // v.erase(i)
    EraseKey,       // m.erase(k): the number of elements erased
    Begin,          // v.begin(), m.begin()
    End,            // v.end(), m.end()
    Find,           // m.find(k): a cursor, end() when absent
    Count,          // m.count(k)
    Key,            // c.key() of a map cursor
    Value,          // c.value(): a place
    Add,            // t.add(label, f) of a function table
    Str,            // f.str() of a format
    DNode,          // an operation of a dnode (dnodevalue.h)
    RootNode,       // xState.GetRootNode() -> dnode
    WriteDocument,  // xState.WriteDocument([path])
};

// Which value kinds a method applies to.
enum class EFamily : uint8_t {
    Vector,     // vbool ... vdnode
    Map,        // mstrbool ... mstrdnode
    Container,  // both
    Cursor,     // every cursor
    // Narrower than Cursor: key() belongs here because it needs a map's key, while value() is in
    // the Cursor family and serves vector and map cursors alike.
    MapCursor,  // mstr...::cursor
    Table,      // mstrfun, bool_mstrfun ... dnode_mstrfun
    Format,     // boost::format
    DNode,      // dnode
    State,      // xState: the document operations
};

// One overload of one method. As its parameters are all required, an optional argument is
// expressed by a second row with the same name.
struct SValueMethod {
    const char* name;
    // Kinds e, i, s and f for the parameters (an element, an index, a key
    // or a text, a function), all required; a result of kind e is a place.
    SSignature signature;
    EValueMethod method;
    EFamily family;
    // Speaks of the object alone: WriteDocument has false here although it produces output, and
    // ValueMethodHasEffect reports it instead.
    bool changes;                               // changes its object
    // The default merely fills the rows of other families; the field is read after `method` was
    // found to be DNode.
    EDNodeMethod dnode = EDNodeMethod::IsNull;  // for DNode
};

namespace {

// Each signature holds the result kind, the parameter kinds and their number, which must equal the
// length of the kinds text: insert is {'v', "ie", 2}, an index and an element. Rows sharing a name
// must differ in family, as the two erase rows do, or in argument count, as the two WriteDocument
// rows do; otherwise FindValueMethod would stop at the first and never reach the second.
constexpr SValueMethod kMethods[] = {
    {"push_back", {'v', "e", 1}, EValueMethod::PushBack, EFamily::Vector, true},
    {"pop_back", {'v', "", 0}, EValueMethod::PopBack, EFamily::Vector, true},
    {"size", {'u', "", 0}, EValueMethod::Size, EFamily::Container, false},
    {"empty", {'b', "", 0}, EValueMethod::Empty, EFamily::Container, false},
    {"clear", {'v', "", 0}, EValueMethod::Clear, EFamily::Container, true},
    {"front", {'e', "", 0}, EValueMethod::Front, EFamily::Vector, false},
    {"back", {'e', "", 0}, EValueMethod::Back, EFamily::Vector, false},
    {"insert", {'v', "ie", 2}, EValueMethod::Insert, EFamily::Vector, true},
    {"erase", {'v', "i", 1}, EValueMethod::EraseAt, EFamily::Vector, true},
    {"erase", {'u', "s", 1}, EValueMethod::EraseKey, EFamily::Map, true},
    {"begin", {'c', "", 0}, EValueMethod::Begin, EFamily::Container, false},
    {"end", {'c', "", 0}, EValueMethod::End, EFamily::Container, false},
    {"find", {'c', "s", 1}, EValueMethod::Find, EFamily::Map, false},
    {"count", {'u', "s", 1}, EValueMethod::Count, EFamily::Map, false},
    {"key", {'s', "", 0}, EValueMethod::Key, EFamily::MapCursor, false},
    {"value", {'e', "", 0}, EValueMethod::Value, EFamily::Cursor, false},
    {"add", {'v', "sf", 2}, EValueMethod::Add, EFamily::Table, true},
    {"str", {'s', "", 0}, EValueMethod::Str, EFamily::Format, false},
    // a dnode changes the shared document, not the handle: none marks its object changed
    {"AddChild", {'D', "s", 1}, EValueMethod::DNode, EFamily::DNode, false, EDNodeMethod::AddChild},
    {"SetAttribute",
     {'v', "ss", 2},
     EValueMethod::DNode,
     EFamily::DNode,
     false,
     EDNodeMethod::SetAttribute},
    {"GetAttribute",
     {'s', "s", 1},
     EValueMethod::DNode,
     EFamily::DNode,
     false,
     EDNodeMethod::GetAttribute},
    {"SetText", {'v', "s", 1}, EValueMethod::DNode, EFamily::DNode, false, EDNodeMethod::SetText},
    {"GetText", {'s', "", 0}, EValueMethod::DNode, EFamily::DNode, false, EDNodeMethod::GetText},
    {"GetName", {'s', "", 0}, EValueMethod::DNode, EFamily::DNode, false, EDNodeMethod::GetName},
    {"FirstChild",
     {'D', "", 0},
     EValueMethod::DNode,
     EFamily::DNode,
     false,
     EDNodeMethod::FirstChild},
    {"NextSibling",
     {'D', "", 0},
     EValueMethod::DNode,
     EFamily::DNode,
     false,
     EDNodeMethod::NextSibling},
    {"Parent", {'D', "", 0}, EValueMethod::DNode, EFamily::DNode, false, EDNodeMethod::Parent},
    {"IsNull", {'b', "", 0}, EValueMethod::DNode, EFamily::DNode, false, EDNodeMethod::IsNull},
    {"GetRootNode", {'D', "", 0}, EValueMethod::RootNode, EFamily::State, false},
    {"WriteDocument", {'v', "", 0}, EValueMethod::WriteDocument, EFamily::State, false},
    {"WriteDocument", {'v', "s", 1}, EValueMethod::WriteDocument, EFamily::State, false},
};

// The families overlap on purpose: a vector type passes for Vector and for Container, so size()
// needs a single row, while push_back() stays closed to maps.
bool InFamily(EFamily family, uint8_t type)
{
    switch (family) {
    case EFamily::Vector:
        return IsVector(type);
    case EFamily::Map:
        return IsMap(type);
    case EFamily::Container:
        return IsContainer(type);
    case EFamily::Cursor:
        return IsCursor(type);
    case EFamily::MapCursor:
        return IsMapCursor(type);
    case EFamily::Table:
        return IsTable(type);
    case EFamily::Format:
        return type == kFormat;
    case EFamily::DNode:
        return type == kDNode;
    case EFamily::State:
        return type == kState;
    }
    // Each enumerator returns above, so this answers for a value outside the enumeration.
    return false;
}

itp::CVariable Number(SNum number) { return itp::CVariable(new CNumValue(number), false); }

// Puts the offending index into the error as text. Being noreturn matters to the callers, which go
// on to touch the element straight after the check.
[[noreturn]] void RaiseRange(int32_t begin, int32_t end, int64_t index)
{
    RaiseError(kIndexOutOfRange, begin, end, "", "", std::to_string(index));
}

// The argument must already be a CNumValue, as the cast is unchecked. Converting to kInt makes `i`
// the member that holds the value, whatever kind of number was boxed.
int64_t IndexOf(const itp::CVariable& index)
{
    return Convert(static_cast<CNumValue*>(index.GetValue())->m_num, kInt).i;
}

// Runs the methods left over for vectors. An element place is returned as a pointer into m_items;
// the other cases return null, and Begin and End put a cursor in `result`. Each case that alters
// the items calls Changed() after the alteration, and the range checks come first, so a failing
// call leaves the vector as it was.
itp::CVariable* CallVector(const SValueMethod& method, const itp::CVariable& object,
                           std::vector<itp::CVariable>& arguments, itp::CVariable& result,
                           int32_t begin, int32_t end)
{
    auto& vector = *static_cast<CVectorValue*>(object.GetValue());
    auto& items = vector.m_items;
    switch (method.method) {
    case EValueMethod::PushBack:
        // The variable goes in as it stands, so it must have been converted to the vector's
        // element type before the call.
        items.push_back(arguments[0]);
        vector.Changed();
        return nullptr;
    case EValueMethod::PopBack:
        // There is no index in pop_back(), front() or back(), so an empty vector is reported as
        // index 0 being out of range. Without the check the container call would be undefined
        // behaviour.
        if (items.empty()) RaiseRange(begin, end, 0);
        items.pop_back();
        vector.Changed();
        return nullptr;
    case EValueMethod::Front:
    case EValueMethod::Back:
        if (items.empty()) RaiseRange(begin, end, 0);
        // The address of the stored variable itself, so that assigning through it changes the
        // vector. Growing or shrinking the vector can leave it dangling.
        return method.method == EValueMethod::Front ? &items.front() : &items.back();
    case EValueMethod::Insert: {
        const int64_t index = IndexOf(arguments[0]);
        // An index equal to the size is accepted and appends: with 3 items, 0 to 3 are valid and 4
        // or -1 raises. The sign is tested before the cast because a negative value would turn
        // into a huge unsigned one.
        if (index < 0 || static_cast<std::size_t>(index) > items.size())
            RaiseRange(begin, end, index);
        items.insert(items.begin() + index, arguments[1]);
        vector.Changed();
        return nullptr;
    }
    case EValueMethod::EraseAt: {
        const int64_t index = IndexOf(arguments[0]);
        // Stricter than insert, since an element must exist at the index: with 3 items, 0 to 2 are
        // valid and 3 raises.
        if (index < 0 || static_cast<std::size_t>(index) >= items.size())
            RaiseRange(begin, end, index);
        items.erase(items.begin() + index);
        vector.Changed();
        return nullptr;
    }
    case EValueMethod::Begin:
    case EValueMethod::End:
        // A vector cursor is made from the object and a position, 0 for begin() and the size for
        // end(). On an empty vector both positions are 0.
        result = itp::CVariable(
            new CCursorValue(CursorOf(vector.GetType()), object,
                             method.method == EValueMethod::Begin ? 0 : items.size()),
            false);
        return nullptr;
    default:
        break;
    }
    return nullptr;
}

// Runs the methods left over for maps. None of them gives a place, so the return value is null
// throughout and the answer travels in `result`. Keys are read from the argument as a CStrValue
// without a check.
itp::CVariable* CallMap(const SValueMethod& method, const itp::CVariable& object,
                        std::vector<itp::CVariable>& arguments, itp::CVariable& result)
{
    auto& map = *static_cast<CMapValue*>(object.GetValue());
    auto& items = map.m_items;
    const uint8_t cursor = CursorOf(map.GetType());
    switch (method.method) {
    case EValueMethod::EraseKey: {
        const std::size_t erased =
            items.erase(static_cast<CStrValue*>(arguments[0].GetValue())->m_text);
        // Erasing an absent key removes nothing, so Changed() is skipped and the answer is 0.
        if (erased != 0) map.Changed();
        result = Number(MakeInt(static_cast<int64_t>(erased), kUInt));
        return nullptr;
    }
    case EValueMethod::Begin:
        result = itp::CVariable(new CCursorValue(cursor, object, items.begin()), false);
        break;
    case EValueMethod::End:
        result = itp::CVariable(new CCursorValue(cursor, object, items.end()), false);
        break;
    case EValueMethod::Find: {
        // An absent key makes find() return the end iterator, so the cursor built from it stands
        // where end() puts one. Unlike MapElement, the look-up inserts nothing.
        const auto found = items.find(static_cast<CStrValue*>(arguments[0].GetValue())->m_text);
        result = itp::CVariable(new CCursorValue(cursor, object, found), false);
        break;
    }
    case EValueMethod::Count: {
        const std::size_t count =
            items.count(static_cast<CStrValue*>(arguments[0].GetValue())->m_text);
        result = Number(MakeInt(static_cast<int64_t>(count), kUInt));
        break;
    }
    default:
        break;
    }
    return nullptr;
}

}  // namespace

// Walks the table until name, family and argument count all fit. `known` becomes true as soon as
// name and family fit, which lets the caller tell a wrong argument count from an unknown method:
// WriteDocument with two arguments on a state gives null with `known` true, push_back on a map
// gives null with `known` false.
const SValueMethod* FindValueMethod(uint8_t type, const std::string& name, std::size_t count,
                                    bool* known)
{
    *known = false;
    // Every method call of the scripts is checked here, and most names differ
    // from a method's in the first byte: that look spares the whole compare.
    for (const SValueMethod& method : kMethods) {
        // An empty `name` is harmless here: its element 0 is the terminating zero, which equals no
        // method's first byte.
        if (name[0] != method.name[0] || name != method.name || !InFamily(method.family, type))
            continue;
        *known = true;
        // A wrong count does not end the search, because a later row may hold the overload:
        // WriteDocument with one argument passes over the row for none and takes the next.
        if (AcceptsCount(method.signature, count)) return &method;
    }
    return nullptr;
}

const SSignature& ValueMethodSignature(const SValueMethod& method) { return method.signature; }

// `type` is the object's type, not the argument's. One row serves several kinds, so a parameter of
// kind e gets its concrete type from the object.
uint8_t ValueMethodParameter(const SValueMethod& method, uint8_t type, std::size_t index)
{
    return ParameterType(method.signature, index, type);
}

uint8_t ValueMethodResult(const SValueMethod& method, uint8_t type)
{
    return ResultType(method.signature, type);
}

bool ValueMethodChanges(const SValueMethod& method) { return method.changes; }

// The rows with result e are front, back and value, the same ones for which CallValueMethod
// returns a pointer. A new row of that kind needs a runner that does so too.
bool ValueMethodGivesPlace(const SValueMethod& method) { return method.signature.result == 'e'; }

bool ValueMethodCounts(const SValueMethod& method)
{
    return method.method == EValueMethod::Size || method.method == EValueMethod::Empty;
}

// The object must be a vector or a map, as what is not a vector is cast to a map. With 3 elements
// size() gives the unsigned number 3 and empty() gives false. CallValueMethod boxes this same
// number, so both routes agree.
SNum ValueMethodCount(const SValueMethod& method, const itp::CVariable& object)
{
    const bool vector = IsVector(object.GetValType());
    const std::size_t size = vector ? static_cast<CVectorValue*>(object.GetValue())->m_items.size()
                                    : static_cast<CMapValue*>(object.GetValue())->m_items.size();
    if (method.method == EValueMethod::Empty) return MakeBool(size == 0);
    return MakeInt(static_cast<int64_t>(size), kUInt);
}

// Covers effects outside the object, which `changes` does not record. Changes to a container are
// therefore not reported here: push_back answers false.
bool ValueMethodHasEffect(const SValueMethod& method)
{
    if (method.method == EValueMethod::WriteDocument) return true;
    if (method.method != EValueMethod::DNode) return false;
    return method.dnode == EDNodeMethod::AddChild || method.dnode == EDNodeMethod::SetAttribute ||
           method.dnode == EDNodeMethod::SetText;
}

// The first switch takes the methods that need no split between vector and map, or that belong to
// neither. A returned pointer is a place inside the object or what its cursor points at, so the
// object must outlive its use.
itp::CVariable* CallValueMethod(const SValueMethod& method, const itp::CVariable& object,
                                std::vector<itp::CVariable>& arguments, itp::CVariable& result,
                                CInterpreterCore& core, int32_t begin, int32_t end)
{
    const uint8_t type = object.GetValType();
    switch (method.method) {
    case EValueMethod::Size:
    case EValueMethod::Empty:
        result = Number(ValueMethodCount(method, object));
        return nullptr;
    case EValueMethod::Clear: {
        auto& container = *static_cast<CContainerValue*>(object.GetValue());
        if (IsVector(type))
            static_cast<CVectorValue&>(container).m_items.clear();
        else
            static_cast<CMapValue&>(container).m_items.clear();
        // Called even when the container was empty already, in contrast to erasing an absent key.
        container.Changed();
        return nullptr;
    }
    case EValueMethod::Key:
        result = itp::CVariable(
            new CStrValue(static_cast<CCursorValue*>(object.GetValue())->Key(begin, end)), false);
        return nullptr;
    case EValueMethod::Value:
        return &static_cast<CCursorValue*>(object.GetValue())->Element(begin, end);
    case EValueMethod::Str:
        result = itp::CVariable(
            new CStrValue(static_cast<CFormatValue*>(object.GetValue())->Text(begin, end)), false);
        return nullptr;
    case EValueMethod::DNode:
        CallDNodeMethod(*static_cast<CDNodeValue*>(object.GetValue()), method.dnode, arguments,
                        result, begin, end);
        return nullptr;
    case EValueMethod::RootNode:
        result =
            RootNodeOf(static_cast<CStateValue*>(object.GetValue())->GetState(), core.Documents());
        return nullptr;
    case EValueMethod::WriteDocument: {
        morva::CMV_ParseStateAbs<char>* state =
            static_cast<CStateValue*>(object.GetValue())->GetState();
        // Tested before the output is flushed, so a failing call leaves the pending output alone.
        // The reference to the state taken below also depends on it.
        if (state == nullptr)
            RaiseError(kWrongStateUse, begin, end, "", "", std::string(": no parse state"));
        core.FlushOutput();  // what script code wrote before the document goes first
        if (arguments.empty())
            WriteDocumentOf(*state, nullptr, begin, end);
        else
            WriteDocumentOf(*state, &static_cast<CStrValue*>(arguments[0].GetValue())->m_text,
                            begin, end);
        return nullptr;
    }
    case EValueMethod::Add:
        static_cast<CTableValue*>(object.GetValue())
            ->Add(static_cast<CStrValue*>(arguments[0].GetValue())->m_text, arguments[1], core,
                  begin, end);
        return nullptr;
    default:
        break;
    }
    // What arrives here is a vector or map method, provided the row was found for this type;
    // anything that is not a vector is treated as a map.
    if (IsVector(type)) return CallVector(method, object, arguments, result, begin, end);
    return CallMap(method, object, arguments, result);
}

// Takes no source range because an absent key is no error: even a plain read through here adds an
// element. find() and count() are the ways to look without growing the map.
itp::CVariable* MapElement(const itp::CVariable& object, const std::string& key)
{
    return &static_cast<CMapValue*>(object.GetValue())->At(key);
}

// Never grows the vector, unlike MapElement: with 3 items, index 3 raises. The returned pointer is
// into m_items and goes stale when the items move.
itp::CVariable* VectorElement(const itp::CVariable& object, int64_t index, int32_t begin,
                              int32_t end)
{
    auto& items = static_cast<CVectorValue*>(object.GetValue())->m_items;
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) RaiseRange(begin, end, index);
    return &items[static_cast<std::size_t>(index)];
}

}  // namespace ival
