#include "ivalrun/dnodevalue.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include "interpreter/cpp_helper.h"
#include "ivalrun/codepage.h"
#include "ivalrun/errors.h"
#include "ivalrun/number.h"
#include "ivalrun/values.h"
#include "runtime/domplugin.h"
#include "runtime/pstateabs.h"

namespace ival {
namespace {

constexpr int32_t kDomOutOfMemory = 93;
constexpr int32_t kDomException = 95;
constexpr int32_t kDomNotAccessible = 96;
constexpr uint8_t kDNodeType = itp::Code(itp::ETypeCode::DNode);

// The key under which a document carries its life record.
const char16_t kLifeKey[] = u"morvane-ivalrun-document-life";

using LifeHandle = std::shared_ptr<SDocumentLife>;

std::u16string Xml(const itp::CVariable& text) { return ToUtf16(text.AsString()); }

itp::CVariable Text(const char16_t* text) { return itp::CVariable(new CStrValue(FromUtf16(text)), false); }

}  // namespace

// Called by a document when it is released (or copied, which is ignored):
// the record attached to it is marked dead and freed.
class CDocumentWatch::CHandler final : public xercesc::DOMUserDataHandler {
public:
    void handle(DOMOperationType operation, const XMLCh*, void* data, const xercesc::DOMNode*,
                xercesc::DOMNode*) override
    {
        if (operation != NODE_DELETED || data == nullptr) return;
        auto* life = static_cast<LifeHandle*>(data);
        (*life)->alive = false;
        Forget(*life);
        delete life;
    }

    LifeHandle Watch(xercesc::DOMDocument* document)
    {
        if (auto* known = static_cast<LifeHandle*>(document->getUserData(kLifeKey))) return *known;
        auto* life = new LifeHandle(std::make_shared<SDocumentLife>());
        document->setUserData(kLifeKey, life, this);
        m_watched.push_back({document, *life});
        return *life;
    }

    // Takes the marks off the documents still alive.
    ~CHandler() override
    {
        for (auto& [document, life] : m_watched) {
            if (!life->alive) continue;
            delete static_cast<LifeHandle*>(document->getUserData(kLifeKey));
            document->setUserData(kLifeKey, nullptr, nullptr);
            life->alive = false;
        }
    }

private:
    void Forget(const LifeHandle& life)
    {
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
    if (source == nullptr)
        RaiseError(kOperatorOnOperands, 0, 0, "=", itp::TypeName(kDNodeType), itp::TypeName(other.GetValType()));
    m_node = source->m_node;
    m_life = source->m_life;
    return itp::CVariable(this, false);
}

xercesc::DOMNode* CDNodeValue::Node(int32_t begin, int32_t end) const
{
    if (m_node == nullptr || m_life == nullptr || !m_life->alive) RaiseError(kDomNotAccessible, begin, end, "", "");
    return m_node;
}

itp::CVariable CDNodeValue::Related(xercesc::DOMNode* node) const
{
    return itp::CVariable(node != nullptr ? new CDNodeValue(node, m_life) : new CDNodeValue(), false);
}

void CallDNodeMethod(CDNodeValue& value, EDNodeMethod method, const std::vector<itp::CVariable>& arguments,
                     itp::CVariable& result, int32_t begin, int32_t end)
{
    if (method == EDNodeMethod::IsNull) {
        result = itp::CVariable(new CNumValue(MakeBool(value.IsNull())), false);
        return;
    }
    xercesc::DOMNode* node = value.Node(begin, end);
    try {
        auto element = [&]() -> xercesc::DOMElement& {
            auto* asElement = dynamic_cast<xercesc::DOMElement*>(node);
            if (asElement == nullptr)
                RaiseError(kDomException, begin, end, "", "",
                           std::to_string(xercesc::DOMException::NOT_SUPPORTED_ERR) + " : not an element");
            return *asElement;
        };
        switch (method) {
        case EDNodeMethod::AddChild: {
            xercesc::DOMDocument* document = node->getOwnerDocument();
            xercesc::DOMElement* child = document->createElement(Xml(arguments[0]).c_str());
            node->appendChild(child);
            result = value.Related(child);
            break;
        }
        case EDNodeMethod::SetAttribute:
            element().setAttribute(Xml(arguments[0]).c_str(), Xml(arguments[1]).c_str());
            break;
        case EDNodeMethod::GetAttribute: result = Text(element().getAttribute(Xml(arguments[0]).c_str())); break;
        case EDNodeMethod::SetText: node->setTextContent(Xml(arguments[0]).c_str()); break;
        case EDNodeMethod::GetText: result = Text(node->getTextContent()); break;
        case EDNodeMethod::GetName: result = Text(node->getNodeName()); break;
        case EDNodeMethod::FirstChild: result = value.Related(node->getFirstChild()); break;
        case EDNodeMethod::NextSibling: result = value.Related(node->getNextSibling()); break;
        case EDNodeMethod::Parent: result = value.Related(node->getParentNode()); break;
        case EDNodeMethod::IsNull: break;
        }
    } catch (const xercesc::OutOfMemoryException&) {
        RaiseError(kDomOutOfMemory, begin, end, "", "");
    } catch (const xercesc::DOMException& error) {
        RaiseError(kDomException, begin, end, "", "", std::to_string(error.code));
    }
}

itp::CVariable RootNodeOf(morva::CMV_ParseStateAbs<char>* state, CDocumentWatch& watch)
{
    auto* plugin = state != nullptr && state->HasPlugin()
                       ? dynamic_cast<morva::CMV_ParseStateDomPluginAbs<char>*>(state->GetPlugin())
                       : nullptr;
    xercesc::DOMNode* root = plugin != nullptr ? plugin->GetRootNode().m_node : nullptr;
    if (root == nullptr) return itp::CVariable(new CDNodeValue(), false);
    return itp::CVariable(new CDNodeValue(root, watch.Watch(root->getOwnerDocument())), false);
}

void WriteDocumentOf(morva::CMV_ParseStateAbs<char>& state, const std::string* path, int32_t begin,
                     int32_t end)
{
    auto* plugin = state.HasPlugin() ? dynamic_cast<morva::CMV_ParseStateDomPluginAbs<char>*>(state.GetPlugin())
                                     : nullptr;
    if (plugin == nullptr) {
        // A parse state without a document: its own rule decides.
        if (path == nullptr) state.WriteDocument();
        else state.WriteDocument(*path);
        return;
    }
    const bool written = path == nullptr ? plugin->WriteDocument() : plugin->WriteDocument(*path);
    if (!written) RaiseError(kDomNotAccessible, begin, end, "", "", std::string(": the document was not written"));
}

}  // namespace ival
