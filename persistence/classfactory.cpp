#include "persistence/classfactory.h"

#include "foundation/trace.h"

namespace dynamic {

namespace {
// Zero-initialised before any dynamic initialisation, whatever the unit order.
CFactoryNode* g_firstNode = nullptr;  // constant-initialised
}  // namespace

// The list operations live here so that the head stays private to this file.
// They run during static initialisation and destruction, when the trace log's
// own state may not exist yet, and so carry no trace entries.
class CFactoryList {
public:
    static void Link(CFactoryNode* node)
    {
        node->m_next = g_firstNode;
        g_firstNode = node;
    }
    static void Unlink(CFactoryNode* node)
    {
        for (CFactoryNode** link = &g_firstNode; *link != nullptr; link = &(*link)->m_next) {
            if (*link == node) {
                *link = node->m_next;
                return;
            }
        }
    }
};

CFactoryNode::CFactoryNode(CFactoryAbs* factory) : m_next(nullptr), m_factory(factory)
{
    CFactoryList::Link(this);
}

CFactoryNode::~CFactoryNode() { CFactoryList::Unlink(this); }

std::unique_ptr<CSerObject> CreateObject(const char* className)
{
    return Traced("dynamic::CreateObject", trace::kMethod, [&]() -> std::unique_ptr<CSerObject> {
        for (CFactoryNode* node = g_firstNode; node != nullptr; node = node->Next()) {
            if (auto object = node->Factory()->Create(className)) return object;
        }
        return nullptr;
    });
}

CFactoryNode* FirstFactoryNode() { return g_firstNode; }

}  // namespace dynamic
