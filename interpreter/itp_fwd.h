// Forward declarations of the types that cross the interpreter boundary.
//
// The machines, the interpreter interface and the plug-in pass these types
// only by pointer or reference; declaring them here keeps the heavy headers
// (parse state, scopes, values) out of every file that merely passes them on,
// and keeps one list instead of one per header. Declares; defines nothing.
#pragma once

namespace itp {
class CExprProdAbs;
class CExpression;
class CScopeBase;
class CScopeLocal;
class CVariable;
}  // namespace itp

namespace morva {
template <class C>
class CMV_ParseStateAbs;
}  // namespace morva

class CItp_PStatePlugin;
