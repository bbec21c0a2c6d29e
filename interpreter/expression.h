// `itp::CExpression`: the base of the statement and expression trees that the
// interpreter plug-in parses script code into.
//
// The engine never makes a node. A machine owns each root it receives (and
// the tree below belongs to the root) and deletes it through the virtual
// destructor. The engine walks statement lists (`GetNext`, ending with null),
// reads `GetReturn`, hands over return variables, type-checks (`CheckTypes`,
// always with flag 0), evaluates (`Eval`) and prints parameter expressions;
// the other operations and the two data words are the plug-in's. The order of
// the virtual operations is shared with the separately built plug-in and
// never changes; every default either answers trivially or, for
// `GetReference`, raises interpreter error 77.
// Not an evaluator: the engine understands nothing of the script language.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "foundation/export.h"

struct SPrintIndent;

namespace itp {

class CScopeBase;
class CVariable;

class KIV_EXPORT CExpression {
public:
    CExpression();
    CExpression(const CExpression&) = delete;
    CExpression& operator=(const CExpression&) = delete;

    /*  1 */ virtual ~CExpression();
    /*  2 */ virtual uint8_t GetType() const = 0;
    // The next statement of a list, or null.
    /*  3 */ virtual CExpression* GetNext() const;
    /*  4 */ virtual void PluginHookA(int32_t argument);
    /*  5 */ virtual int32_t GetReturn() const;
    // The variable the return part of the code hands back; discarded here.
    /*  6 */ virtual void SetReturnVariable(CVariable variable);
    /*  7 */ virtual CVariable CheckTypes(CScopeBase* scope, int32_t flag) = 0;
    /*  8 */ virtual CVariable Eval(CScopeBase* scope) = 0;
    /*  9 */ virtual CVariable GetReference(CScopeBase* scope);
    /* 10 */ virtual void Print(int32_t a, std::ostream& out, SPrintIndent& indent, int32_t b) = 0;
    /* 11 */ virtual int32_t PluginHookC() const;
    /* 12 */ virtual int32_t PluginHookD() const;
    /* 13 */ virtual int32_t PluginHookE() const;
    /* 14 */ virtual int32_t PluginHookF() const;
    /* 15 */ virtual int32_t PluginHookG() const;
    /* 16 */ virtual void PluginHookH(int32_t argument);
    /* 17 */ virtual int32_t PluginHookI() const;
    /* 18 */ virtual int32_t PluginHookJ() const;
    /* 19 */ virtual int32_t PluginHookK() const;
    /* 20 */ virtual int32_t PluginHookL() const;
    /* 21 */ virtual std::string PluginHookM() const;

protected:
    int32_t m_pluginWord1;  // the plug-in's; the engine neither sets nor reads it
    int32_t m_pluginWord2;  // the plug-in's; the engine neither sets nor reads it
};

}  // namespace itp
