/*
 * Gives scripts access to the nodes of an XML document that they do not own. A dnode pairs a
 * borrowed node pointer with a life record shared among the dnodes of one document; the handler
 * attached to that document clears the record's flag on release. RootNodeOf makes the first dnode
 * of a run and registers its document with the watch, and Related passes the same record on to the
 * nodes reached from there. CallDNodeMethod checks the flag through Node, has the XML module do
 * the DOM work, then turns its fault or result into a script error or value.
 */
#include "ivalrun/dnodevalue.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMUserDataHandler.hpp>

#include "interpreter/cpp_helper.h"
#include "ivalrun/codepage.h"
#include "ivalrun/errors.h"
#include "ivalrun/number.h"
#include "ivalrun/values.h"
#include "runtime/domplugin.h"
#include "runtime/pstateabs.h"
#include "runtime/xmllibrary.h"

namespace ival {
namespace {

constexpr int32_t kDomOutOfMemory = 93;
constexpr int32_t kDomException = 95;
constexpr int32_t kDomNotAccessible = 96;
constexpr uint8_t kDNodeType = itp::Code(itp::ETypeCode::DNode);

// The key under which a document carries its life record.
const char16_t kLifeKey[] = u"morvane-ivalrun-document-life";

using LifeHandle = std::shared_ptr<SDocumentLife>;

// Script text becomes UTF-16 here because the node operations take their names and texts in that
// form; Text converts the other way.
std::u16string Xml(const itp::CVariable& text) { return ToUtf16(text.AsString()); }

itp::CVariable Text(const char16_t* text)
{
    return itp::CVariable(new CStrValue(FromUtf16(text)), false);
}

}  // namespace

// Called by a document when it is released (or copied, which is ignored):
// the record attached to it is marked dead and freed.
class CDocumentWatch::CHandler final : public xercesc::DOMUserDataHandler {
public:
    void handle(DOMOperationType operation, const XMLCh*, void* data, const xercesc::DOMNode*,
                xercesc::DOMNode*) override
    {
        // Copy, rename and similar notices must leave the record alone, since the original
        // document still exists after them.
        if (operation != NODE_DELETED || data == nullptr) return;
        auto* life = static_cast<LifeHandle*>(data);
        (*life)->alive = false;
        // Forget compares against the handle that data points to, so it has to run before that
        // handle is deleted. Dnodes holding the record keep it allocated and go on reading alive
        // as false.
        Forget(*life);
        delete life;
    }

    LifeHandle Watch(xercesc::DOMDocument* document)
    {
        // One document gets one record: a second call finds the handle stored under the key and
        // returns it, so one release invalidates the dnodes made from either call.
        if (auto* known = static_cast<LifeHandle*>(document->getUserData(kLifeKey))) return *known;
        // The document's user data holds a raw pointer, so the shared handle itself lives on the
        // heap. It is freed by handle on release or by the destructor, whichever comes first.
        auto* life = new LifeHandle(std::make_shared<SDocumentLife>());
        document->setUserData(kLifeKey, life, this);
        m_watched.push_back({document, *life});
        return *life;
    }

    // Takes the marks off the documents still alive.
    ~CHandler() override
    {
        for (auto& [document, life] : m_watched) {
            // A dead record means the document pointer beside it may no longer be followed.
            if (!life->alive) continue;
            delete static_cast<LifeHandle*>(document->getUserData(kLifeKey));
            // Clearing both data and handler keeps a later release of the document from calling
            // this destroyed object. The record is then marked dead as well, so dnodes that
            // outlive the watch raise error 96 although their document may still exist.
            document->setUserData(kLifeKey, nullptr, nullptr);
            life->alive = false;
        }
    }

private:
    void Forget(const LifeHandle& life)
    {
        // Matches by the identity of the record, not by the document's address.
        for (auto it = m_watched.begin(); it != m_watched.end(); ++it)
            if (it->second == life) {
                m_watched.erase(it);
                return;
            }
    }

    std::vector<std::pair<xercesc::DOMDocument*, LifeHandle>> m_watched;  // marked documents
};

CDocumentWatch::CDocumentWatch() : m_handler(std::make_unique<CHandler>()) {}
CDocumentWatch::~CDocumentWatch() = default;

std::shared_ptr<SDocumentLife> CDocumentWatch::Watch(xercesc::DOMDocument* document)
{
    return m_handler->Watch(document);
}

uint8_t CDNodeValue::GetType() const { return kDNodeType; }

itp::CVariable CDNodeValue::OperatorAssign(const itp::CVariable& other)
{
    auto* source = dynamic_cast<CDNodeValue*>(other.GetValue());
    // The lines below use source without a check, so this relies on RaiseError not returning.
    if (source == nullptr)
        RaiseError(kOperatorOnOperands, 0, 0, "=", itp::TypeName(kDNodeType),
                   itp::TypeName(other.GetValType()));
    // Node and record are copied as a pair; a node kept with another document's record would be
    // judged by the wrong lifetime. Assigning a null dnode makes this one null too.
    m_node = source->m_node;
    m_life = source->m_life;
    return itp::CVariable(this, false);
}

xercesc::DOMNode* CDNodeValue::Node(int32_t begin, int32_t end) const
{
    // The flag is tested before the pointer is handed out, because after a release m_node still
    // holds the old address and looks valid.
    if (m_node == nullptr || m_life == nullptr || !m_life->alive)
        RaiseError(kDomNotAccessible, begin, end, "", "");
    return m_node;
}

itp::CVariable CDNodeValue::Related(xercesc::DOMNode* node) const
{
    // Relatives belong to the same document, so they share m_life instead of asking the watch
    // again. A null node yields a default dnode with neither node nor record.
    return itp::CVariable(node != nullptr ? new CDNodeValue(node, m_life) : new CDNodeValue(),
                          false);
}

void CallDNodeMethod(CDNodeValue& value, EDNodeMethod method,
                     const std::vector<itp::CVariable>& arguments, itp::CVariable& result,
                     int32_t begin, int32_t end)
{
    // Answered before Node is called, which would raise error 96 for the very null that the script
    // is asking about. It tests the pointer alone, so a dnode of a released document still answers
    // false.
    if (method == EDNodeMethod::IsNull) {
        result = itp::CVariable(new CNumValue(MakeBool(value.IsNull())), false);
        return;
    }
    xercesc::DOMNode* node = value.Node(begin, end);
    // A node exists only in a document, and a document only once the XML
    // module is loaded: the library's operations do the DOM work.
    using Operation = morva::EXmlNodeOperation;
    Operation operation = Operation::AddChild;
    switch (method) {
    case EDNodeMethod::AddChild:
        operation = Operation::AddChild;
        break;
    case EDNodeMethod::SetAttribute:
        operation = Operation::SetAttribute;
        break;
    case EDNodeMethod::GetAttribute:
        operation = Operation::GetAttribute;
        break;
    case EDNodeMethod::SetText:
        operation = Operation::SetText;
        break;
    case EDNodeMethod::GetText:
        operation = Operation::GetText;
        break;
    case EDNodeMethod::GetName:
        operation = Operation::GetName;
        break;
    case EDNodeMethod::FirstChild:
        operation = Operation::FirstChild;
        break;
    case EDNodeMethod::NextSibling:
        operation = Operation::NextSibling;
        break;
    case EDNodeMethod::Parent:
        operation = Operation::Parent;
        break;
    case EDNodeMethod::IsNull:
        return;
    }
    // A missing argument is passed as empty text and arguments after the second are ignored; the
    // argument count is not checked here.
    const std::u16string first = arguments.size() > 0 ? Xml(arguments[0]) : std::u16string();
    const std::u16string second = arguments.size() > 1 ? Xml(arguments[1]) : std::u16string();
    xercesc::DOMNode* resultNode = nullptr;
    std::u16string resultText;
    morva::SXmlFault fault;
    morva::CMV_XmlModule::Get().CallNode(node, operation, first.c_str(), second.c_str(), resultNode,
                                         resultText, fault);
    // Faults are handled before the result is read. The raising cases have no break and depend on
    // RaiseError leaving the function.
    switch (fault.kind) {
    case morva::SXmlFault::EKind::None:
        break;
    case morva::SXmlFault::EKind::OutOfMemory:
        RaiseError(kDomOutOfMemory, begin, end, "", "");
    case morva::SXmlFault::EKind::NotAnElement:
        RaiseError(kDomException, begin, end, "", "",
                   std::to_string(fault.code) + " : not an element");
    default:
        RaiseError(kDomException, begin, end, "", "", std::to_string(fault.code));
    }
    // SetAttribute and SetText produce nothing, so they leave result as the caller passed it.
    switch (method) {
    case EDNodeMethod::AddChild:
    case EDNodeMethod::FirstChild:
    case EDNodeMethod::NextSibling:
    case EDNodeMethod::Parent:
        result = value.Related(resultNode);
        break;
    case EDNodeMethod::GetAttribute:
    case EDNodeMethod::GetText:
    case EDNodeMethod::GetName:
        result = Text(resultText.c_str());
        break;
    default:
        break;
    }
}

itp::CVariable RootNodeOf(morva::CMV_ParseStateAbs<char>* state, CDocumentWatch& watch)
{
    // A null state, a state without a plug-in, a plug-in of another kind and a document without a
    // root all end as the same null dnode, not as an error.
    auto* plugin = state != nullptr && state->HasPlugin()
                       ? dynamic_cast<morva::CMV_ParseStateDomPluginAbs<char>*>(state->GetPlugin())
                       : nullptr;
    xercesc::DOMNode* root = plugin != nullptr ? plugin->GetRootNode().m_node : nullptr;
    if (root == nullptr) return itp::CVariable(new CDNodeValue(), false);
    // The watch is consulted just when there is a root, and before the script gets the dnode, so
    // the node never circulates without a life record.
    return itp::CVariable(new CDNodeValue(root, watch.Watch(root->getOwnerDocument())), false);
}

void WriteDocumentOf(morva::CMV_ParseStateAbs<char>& state, const std::string* path, int32_t begin,
                     int32_t end)
{
    auto* plugin = state.HasPlugin()
                       ? dynamic_cast<morva::CMV_ParseStateDomPluginAbs<char>*>(state.GetPlugin())
                       : nullptr;
    if (plugin == nullptr) {
        // A parse state without a document: its own rule decides.
        if (path == nullptr)
            state.WriteDocument();
        else
            state.WriteDocument(*path);
        return;
    }
    // Unlike the plain parse state above, the DOM plug-in reports success, and a false answer
    // becomes a script error.
    const bool written = path == nullptr ? plugin->WriteDocument() : plugin->WriteDocument(*path);
    if (!written)
        RaiseError(kDomNotAccessible, begin, end, "", "",
                   std::string(": the document was not written"));
}

}  // namespace ival
