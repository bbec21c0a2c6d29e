// The class-factory registry: turns a class name read from a project file back
// into a new, default-constructed object.
//
// Each persisted class with a factory defines one static `dynamic::CFactory<T>`
// in its own .cpp; its constructor links it at the head of one global list and
// its destructor unlinks it. The list head is a constant-initialised pointer,
// valid before any static constructor runs, so registration does not depend on
// the order in which translation units are initialised.
//
// Invariants: a factory answers only its class's exact name (`T::kClassName`,
// byte for byte, case-sensitive); the factory registered last is asked first.
// The registry owns no objects: `CreateObject` hands the new object to its
// caller. Only the object reader creates objects by name; nothing else should.
// Registration is not thread-safe: it happens during static initialisation.
#pragma once

#include <cstring>
#include <memory>

#include "persistence/serobject.h"

namespace dynamic {

class CFactoryAbs;

// One link of the factory list; it unlinks itself when destroyed.
class CFactoryNode {
public:
    explicit CFactoryNode(CFactoryAbs* factory);
    virtual ~CFactoryNode();
    CFactoryNode(const CFactoryNode&) = delete;
    CFactoryNode& operator=(const CFactoryNode&) = delete;

    CFactoryNode* Next() const { return m_next; }
    CFactoryAbs* Factory() const { return m_factory; }

private:
    friend class CFactoryList;
    CFactoryNode* m_next;    // next node, null at the end of the list
    CFactoryAbs* m_factory;  // the factory this node registers (not owned)
};

class CFactoryAbs {
public:
    virtual ~CFactoryAbs() = default;
    // A new object when `className` names this factory's class, else null.
    virtual std::unique_ptr<CSerObject> Create(const char* className) const = 0;
    virtual const char* GetClassName() const { return nullptr; }
};

// The factory of one persisted class T; T names itself by `T::kClassName`.
template <class T>
class CFactory : public CFactoryAbs {
public:
    CFactory() : m_node(this) {}
    std::unique_ptr<CSerObject> Create(const char* className) const override
    {
        if (className == nullptr || std::strcmp(className, T::kClassName) != 0) return nullptr;
        return std::make_unique<T>();
    }
    const char* GetClassName() const override { return T::kClassName; }

private:
    CFactoryNode m_node;  // links this factory into the list for its lifetime
};

// A new object of the named class, or null when no factory makes it.
std::unique_ptr<CSerObject> CreateObject(const char* className);

// The first node of the factory list (the factory registered last), or null.
CFactoryNode* FirstFactoryNode();

}  // namespace dynamic
