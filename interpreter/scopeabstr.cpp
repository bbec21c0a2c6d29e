/*
 * Holds the interface's one out-of-line virtual, which anchors its vtable here.
 */
#include "interpreter/scopeabstr.h"

namespace itp {

CScopeAbstr::~CScopeAbstr() = default;

}  // namespace itp
