// The document plug-in: a parse-state plug-in with access to the XML
// document a transformation builds.
//
// Everything of the runtime's plug-in (pstateplugin.h) plus five operations
// on the document of a `CMV_Xerces` holder: the document, the holder itself,
// the root element as a script "dnode", and writing the document to the
// output stream or to a file. The engine's run-time plug-in derives from it.
// Invariants: without a holder there is no document (none is answered) and
// writing one is the message "dnode is npos or xerces DOM is not
// accessible"; writing to the output stream first ends any file redirection.
// Ownership: the holder is not owned (the engine owns it and hands it in
// through `SetXerces`); the rest as in the runtime's plug-in.
// The order of the virtual operations is shared with the interpreter plug-in.
// Not derived from `CMV_ParseStatePlugin`: both share their implementation.
#pragma once

#include <string>

#include <xercesc/dom/DOMElement.hpp>

#include "foundation/export.h"
#include "runtime/dnode.h"
#include "runtime/mv_xerces.h"
#include "runtime/pstateplugin.h"

namespace morva {

template <class C>
class KIV_EXPORT CMV_ParseStateDomPluginAbs : public CMV_ParseStatePluginAbs<C> {
public:
    using String = std::basic_string<C>;

    ~CMV_ParseStateDomPluginAbs() override = default;
    virtual xercesc::DOMDocument* GetDocument() = 0;
    virtual void SetXerces(CMV_Xerces* holder) = 0;
    virtual dnode GetRootNode() = 0;
    virtual bool WriteDocument() = 0;
    virtual bool WriteDocument(const String& path) = 0;
};

template <class C>
class KIV_EXPORT CMV_ParseStateDomPlugin
    : public CMV_ParseStatePluginImpl<C, CMV_ParseStateDomPluginAbs<C>> {
public:
    using Impl = CMV_ParseStatePluginImpl<C, CMV_ParseStateDomPluginAbs<C>>;
    using String = std::basic_string<C>;

    explicit CMV_ParseStateDomPlugin(std::basic_ostream<C>* stream = nullptr) : Impl(stream) {}
    ~CMV_ParseStateDomPlugin() override = default;

    // This plug-in clears the scopes of the given level.
    void ClearScopes(int32_t level) override { this->GetDynamicScanner()->ClearScopes(level); }

    // As the runtime's plug-in, and the document is released: the next
    // access makes a fresh one.
    void Clear() override
    {
        Impl::Clear();
        if (m_holder) m_holder->ReleaseDocument();
    }

    xercesc::DOMDocument* GetDocument() override
    {
        return m_holder ? m_holder->GetDocument() : nullptr;
    }
    void SetXerces(CMV_Xerces* holder) override { m_holder = holder; }
    CMV_Xerces* GetXerces() const { return m_holder; }

    dnode GetRootNode() override
    {
        if (!m_holder) return dnode{};
        return dnode{m_holder->GetRootNode()};
    }

    bool WriteDocument() override
    {
        CMV_Xerces& holder = Holder();
        this->ResetOutput();
        return holder.WriteToStream(this->out());
    }
    bool WriteDocument(const String& path) override
    {
        return Holder().WriteToFile(std::string(path.begin(), path.end()));
    }

private:
    CMV_Xerces& Holder() const
    {
        if (!m_holder)
            throw CMV_Message("dnode is npos or xerces DOM is not accessible",
                              EMessageKind::SemError);
        return *m_holder;
    }

    CMV_Xerces* m_holder = nullptr;  // the engine's XML document holder; not owned, may be none
};

}  // namespace morva
