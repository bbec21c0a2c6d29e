// The handle on a node of the XML document that script code holds (the
// script type "dnode").
//
// It only points to a node of the document of a `CMV_Xerces` holder; the
// interpreter's value model wraps it. Invariants: none beyond the pointer's:
// a handle is valid while its document lives, and null means "no node".
// Ownership: none; the document owns its nodes and releasing the document
// (the holder's `ReleaseDocument`) invalidates every handle taken from it.
// Not a parse-tree node (see mv_node.h) and not a DOM wrapper with operations.
#pragma once

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END

namespace morva {

struct dnode {
    xercesc::DOMNode* m_node = nullptr;  // a node of the holder's document; null: none

    bool IsNone() const { return m_node == nullptr; }
};

}  // namespace morva
