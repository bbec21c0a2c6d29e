/*
 * Gives the nodes of the script trees their default behaviour. A concrete node must supply its
 * type, type check, evaluation and printing, which are pure virtual, and overrides the operations
 * here only where the default does not fit. The defaults keep no state: they answer null, a fixed
 * number or an empty string, ignore what they are given, or, for a reference, throw.
 */
#include "interpreter/expression.h"

#include "foundation/trace.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/restextscpp.h"
#include "interpreter/variable.h"

namespace itp {

CExpression::CExpression() : m_pluginWord1(0), m_pluginWord2(0)
{
    Traced("CExpression::CExpression", trace::kAccessor, [] {});
}

CExpression::~CExpression() = default;

CExpression* CExpression::GetNext() const
{
    // Null ends a statement list, so a node that does not override this can only stand last or
    // alone.
    return Traced("CExpression::GetNext", trace::kAccessor,
                  [] { return static_cast<CExpression*>(nullptr); });
}

void CExpression::PluginHookA(int32_t)
{
    Traced("CExpression::PluginHookA", trace::kAccessor, [] {});
}

int32_t CExpression::GetReturn() const
{
    return Traced("CExpression::GetReturn", trace::kAccessor, [] { return int32_t{0}; });
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the plug-in interface fixes the signature
void CExpression::SetReturnVariable(CVariable)
{
    // The parameter is unnamed and taken by value, so the handle passed in is simply released when
    // the call ends.
    Traced("CExpression::SetReturnVariable", trace::kAccessor, [] {});
}

CVariable CExpression::GetReference(CScopeBase*)
{
    // The scope is not consulted: without an override each request for a reference throws. The
    // explicit return type is needed because the lambda never returns a value.
    return Traced("CExpression::GetReference", trace::kMethod, []() -> CVariable {
        ThrowICppError(restextscpp::kReferenceRequired, 0, "", "");
    });
}

int32_t CExpression::PluginHookC() const
{
    return Traced("CExpression::PluginHookC", trace::kAccessor, [] { return int32_t{0}; });
}

int32_t CExpression::PluginHookD() const
{
    return Traced("CExpression::PluginHookD", trace::kAccessor, [] { return int32_t{0}; });
}

int32_t CExpression::PluginHookE() const
{
    return Traced("CExpression::PluginHookE", trace::kAccessor, [] { return int32_t{0}; });
}

int32_t CExpression::PluginHookF() const
{
    // The one numeric default here that is 1 and not 0.
    return Traced("CExpression::PluginHookF", trace::kAccessor, [] { return int32_t{1}; });
}

int32_t CExpression::PluginHookG() const
{
    return Traced("CExpression::PluginHookG", trace::kAccessor, [] { return int32_t{0}; });
}

void CExpression::PluginHookH(int32_t)
{
    Traced("CExpression::PluginHookH", trace::kAccessor, [] {});
}

int32_t CExpression::PluginHookI() const
{
    return Traced("CExpression::PluginHookI", trace::kAccessor, [] { return int32_t{0}; });
}

int32_t CExpression::PluginHookJ() const
{
    return Traced("CExpression::PluginHookJ", trace::kAccessor, [] { return int32_t{0}; });
}

int32_t CExpression::PluginHookK() const
{
    return Traced("CExpression::PluginHookK", trace::kAccessor, [] { return int32_t{0}; });
}

int32_t CExpression::PluginHookL() const
{
    return Traced("CExpression::PluginHookL", trace::kAccessor, [] { return int32_t{0}; });
}

std::string CExpression::PluginHookM() const
{
    return Traced("CExpression::PluginHookM", trace::kAccessor, [] { return std::string(); });
}

}  // namespace itp
