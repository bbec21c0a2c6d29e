// The `npos` statics of both node instances, defined here only: every
// library of the process (the engine, the interpreter plug-in, hosts) calls
// these exported definitions, so there is one body and one handle per
// character type, owned by the engine library and reachable until the
// process ends.
#include "runtime/mv_node.h"

#include <memory>

namespace morva {
namespace {

template <typename C>
CMV_NodeBase<C>* MakeNposBase()
{
    auto body = std::make_unique<CMV_NodeBase<C>>();
    body->m_pTreeCount = new uint32_t(0);
    return body.release();
}

}  // namespace

template <>
CMV_NodeBase<char>* CMV_Node<char>::NposBase()
{
    static CMV_NodeBase<char>* const base = MakeNposBase<char>();
    return base;
}

template <>
const CMV_Node<char>& CMV_Node<char>::NposHandle()
{
    static const CMV_Node<char>* const handle = new CMV_Node<char>(NposBase());
    return *handle;
}

template <>
CMV_NodeBase<wchar_t>* CMV_Node<wchar_t>::NposBase()
{
    static CMV_NodeBase<wchar_t>* const base = MakeNposBase<wchar_t>();
    return base;
}

template <>
const CMV_Node<wchar_t>& CMV_Node<wchar_t>::NposHandle()
{
    static const CMV_Node<wchar_t>* const handle = new CMV_Node<wchar_t>(NposBase());
    return *handle;
}

}  // namespace morva
