#include "grammar/parsestate.h"

// The engine runs on `char` only: one instance of each state, made here.
template class CMVParseStateAbs<char>;
template class CMVParseState<char>;
template class CMVSubParseState<char>;
template class CMVLAParseState<char>;
