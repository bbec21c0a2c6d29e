/*
 * Defines the virtual destructor of the otherwise purely abstract callable production.
 */
#include "interpreter/exprprodabs.h"

namespace itp {

CExprProdAbs::~CExprProdAbs() = default;

}  // namespace itp
