// `dnode`: a node of the run's XML document as a script value, and the
// watch that tells whether that document still exists.
//
// Invariants: a dnode never reaches a node of a released document: each
// value shares the life record of its node's document, which the document
// itself marks dead when it is released (a new document was made, or the
// run ended); every operation on a dead or null dnode is error 96. DOM
// exceptions leave as errors: out of memory 93, any other DOM failure (an
// invalid XML name among them) 95 with the DOM's code.
// Ownership: the document owns its nodes; a dnode borrows one. The watch
// belongs to the interpreter core and takes its marks off every living
// document before the plug-in goes, so that no document calls back into an
// unloaded library.
// Not a parse-tree node (`node`, nodemethods.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "interpreter/itp_fwd.h"
#include "interpreter/valuebase.h"
#include "interpreter/variable.h"
#include "ivalrun/valuedefaults.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMNode;
XERCES_CPP_NAMESPACE_END

namespace ival {

// Whether a document still exists; shared by its dnodes.
struct SDocumentLife {
    bool alive = true;
};

// Marks documents so that their release is noticed.
class CDocumentWatch {
public:
    CDocumentWatch();
    ~CDocumentWatch();
    CDocumentWatch(const CDocumentWatch&) = delete;
    CDocumentWatch& operator=(const CDocumentWatch&) = delete;

    // The life record of `document` (made and attached on first use).
    std::shared_ptr<SDocumentLife> Watch(xercesc::DOMDocument* document);

private:
    class CHandler;
    std::unique_ptr<CHandler> m_handler;  // the callback the documents hold
};

class CDNodeValue final : public CValueDefaults {
public:
    CDNodeValue() = default;
    CDNodeValue(xercesc::DOMNode* node, std::shared_ptr<SDocumentLife> life)
        : m_node(node), m_life(std::move(life))
    {}
    CValueBase* Clone() const override { return new CDNodeValue(m_node, m_life); }
    uint8_t GetType() const override;
    itp::CVariable OperatorAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorInit(const itp::CVariable& other) override
    {
        return OperatorAssign(other);
    }

    bool IsNull() const { return m_node == nullptr; }
    bool SameNode(const CDNodeValue& other) const { return m_node == other.m_node; }
    // The node; error 96 at [begin, end) when it is null or its document is gone.
    xercesc::DOMNode* Node(int32_t begin, int32_t end) const;
    // A dnode of `node` in the same document (null stays null).
    itp::CVariable Related(xercesc::DOMNode* node) const;

private:
    xercesc::DOMNode* m_node = nullptr;     // borrowed from the document; null: none
    std::shared_ptr<SDocumentLife> m_life;  // the document's life record; null with a null node
};

// The dnode operations by name, for the method table (valuemethods.cpp).
enum class EDNodeMethod : uint8_t {
    AddChild,      // AddChild(name) -> dnode: a new element child, the last
    SetAttribute,  // SetAttribute(name, value)
    GetAttribute,  // GetAttribute(name) -> str ("" when absent)
    SetText,       // SetText(text): replaces the children by one text
    GetText,       // GetText() -> str: the text of the node and its descendants
    GetName,       // GetName() -> str
    FirstChild,    // FirstChild() -> dnode, null when none
    NextSibling,   // NextSibling() -> dnode, null when none
    Parent,        // Parent() -> dnode, null when none
    IsNull,        // IsNull() -> bool
};

// Runs `method` on `node` with text arguments; the result in `result`.
// DOM failures become errors at [begin, end).
void CallDNodeMethod(CDNodeValue& node, EDNodeMethod method,
                     const std::vector<itp::CVariable>& arguments, itp::CVariable& result,
                     int32_t begin, int32_t end);

// The document element of the run's document as a dnode (null without a
// document); `state` is the run's parse state, or null.
itp::CVariable RootNodeOf(morva::CMV_ParseStateAbs<char>* state, CDocumentWatch& watch);

// `xState.WriteDocument()` (`path` null) or `xState.WriteDocument(path)` on
// the run's parse state `state` (not null). A document plug-in that answers
// that it wrote nothing (no document, a serializer failure, an encoding the
// host's window cannot show) is error 96 at [begin, end): the script call
// fails instead of the run losing its document without a word.
void WriteDocumentOf(morva::CMV_ParseStateAbs<char>& state, const std::string* path, int32_t begin,
                     int32_t end);

}  // namespace ival
