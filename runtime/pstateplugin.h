// The parse-state plug-in: the user-side context of a run.
//
// Output of the semantic actions (at most one file redirection at a time),
// messages recorded instead of thrown, the `UseExcept` switch (on at start),
// runtime literals of its dynamic scanner, the names, roots and two free
// parameter texts of the run, and the indentation stack.
// Invariants: the file stream is open exactly while output is redirected;
// `out` always gives the same stream object; recorded messages are plain
// `CMV_Message` copies in order of arrival.
// Ownership: it owns all of that but the target stream (the caller's). It
// outlives every parse state that uses it; no state owns it.
// The order of the virtual operations is shared with the separately built
// interpreter plug-in. The document plug-in (domplugin.h) implements the same
// interface with an XML document added.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/export.h"
#include "runtime/dynamicscanner.h"
#include "runtime/indent.h"
#include "runtime/message.h"
#include "runtime/redirectoutput.h"

namespace morva {

template <class C>
class KIV_EXPORT CMV_ParseStatePluginAbs {
public:
    using String = std::basic_string<C>;
    using Messages = std::vector<CMV_Message>;

    CMV_ParseStatePluginAbs() = default;
    CMV_ParseStatePluginAbs(const CMV_ParseStatePluginAbs&) = delete;
    CMV_ParseStatePluginAbs& operator=(const CMV_ParseStatePluginAbs&) = delete;

    virtual ~CMV_ParseStatePluginAbs() = default;
    virtual std::basic_ostream<C>& out() = 0;
    virtual CMV_DynamicScanner<C>* GetDynamicScanner() = 0;
    virtual bool AddToken(const String& text, const String& placeholder, int32_t level) = 0;
    virtual bool AddToken(const String& text, const String& placeholder, const String& scope,
                          int32_t level) = 0;
    virtual void ClearTokens(const String& scope, int32_t level) = 0;
    virtual void PushScope(const String& scope, int32_t level) = 0;
    virtual void PopScope(int32_t level) = 0;
    virtual String ScopeStr() = 0;
    virtual void ClearScopes(int32_t level) = 0;
    virtual void Clear() = 0;
    virtual bool GetUseExcept() = 0;
    virtual void UseExcept(bool on) = 0;
    virtual void ClearMessages() = 0;
    virtual bool HasMessages() = 0;
    virtual void AddMessage(const CMV_Message& message) = 0;
    virtual const CMV_Message* MessagesBegin() = 0;
    virtual const CMV_Message* MessagesEnd() = 0;
    virtual void SwapMessages(Messages& messages) = 0;
    virtual String SourceName() = 0;
    virtual void SetSourceName(const String& name, bool lastFile) = 0;
    virtual String TargetName() = 0;
    virtual void SetTargetName(const String& name) = 0;
    virtual bool IsLastFile() = 0;
    virtual String SourceRoot() = 0;
    virtual void SetSourceRoot(const String& root) = 0;
    virtual String TargetRoot() = 0;
    virtual void SetTargetRoot(const String& root) = 0;
    virtual void RedirectOutput(const String& path, bool append, bool flag1, bool flag2) = 0;
    virtual void RedirectOutputBinary(const String& path, bool append, bool flag1, bool flag2) = 0;
    virtual void ResetOutput() = 0;
    virtual void SetIndentChar(uint8_t character) = 0;
    virtual void PushIndent(int32_t width) = 0;
    virtual void IncrIndent(int32_t delta) = 0;
    virtual void PopIndent() = 0;
    virtual void ClearIndents() = 0;
    virtual String IndentStr() = 0;
    virtual CMV_Indent<C>* GetIndenter() = 0;
};

// The implementation of the interface `Abs` (this plug-in's, or one that
// extends it), shared by the runtime's plug-in and the document plug-in so
// that neither derives from the other.
template <class C, class Abs>
class KIV_EXPORT CMV_ParseStatePluginImpl : public Abs {
public:
    using String = std::basic_string<C>;
    using Messages = std::vector<CMV_Message>;

    // No stream: the process's standard output of C.
    explicit CMV_ParseStatePluginImpl(std::basic_ostream<C>* stream)
        : m_redirector(std::make_unique<CMV_RedirectOutput<C>>(stream)),
          m_dynamicScanner(std::make_unique<CMV_DynamicScanner<C>>(/*ignoreCase=*/false))
    {}

    ~CMV_ParseStatePluginImpl() override { CloseRedirection(); }

    std::basic_ostream<C>& out() override { return m_redirector->Target(); }
    CMV_DynamicScanner<C>* GetDynamicScanner() override { return m_dynamicScanner.get(); }

    bool AddToken(const String& text, const String& placeholder, int32_t level) override
    {
        return m_dynamicScanner->AddToken(text, placeholder, level);
    }
    bool AddToken(const String& text, const String& placeholder, const String& scope,
                  int32_t level) override
    {
        return m_dynamicScanner->AddToken(text, placeholder, scope, level);
    }
    void ClearTokens(const String& scope, int32_t level) override
    {
        m_dynamicScanner->ClearTokens(scope, level);
    }
    void PushScope(const String& scope, int32_t level) override
    {
        m_dynamicScanner->PushScope(scope, level);
    }
    void PopScope(int32_t level) override { m_dynamicScanner->PopScope(level); }
    String ScopeStr() override { return m_dynamicScanner->ScopeStr(); }
    // This plug-in always clears the outermost level.
    void ClearScopes(int32_t /*level*/) override { m_dynamicScanner->ClearScopes(0); }

    // Prepares a new run: output back to the stream, names and parameters
    // empty, last file set. Messages, UseExcept, indentation and runtime
    // literals stay.
    void Clear() override
    {
        this->ResetOutput();
        m_sourceName.clear();
        m_targetName.clear();
        m_sourceRoot.clear();
        m_targetRoot.clear();
        m_configParam.clear();
        m_extraParam.clear();
        m_lastFile = true;
    }

    bool GetUseExcept() override { return m_useExcept; }
    void UseExcept(bool on) override { m_useExcept = on; }
    void ClearMessages() override { m_messages.clear(); }
    bool HasMessages() override { return !m_messages.empty(); }
    // Keeps a plain copy: kind, code, positions, names and text.
    void AddMessage(const CMV_Message& message) override
    {
        m_messages.push_back(CMV_Message(message));
    }
    const CMV_Message* MessagesBegin() override { return m_messages.data(); }
    const CMV_Message* MessagesEnd() override { return m_messages.data() + m_messages.size(); }
    void SwapMessages(Messages& messages) override { m_messages.swap(messages); }

    String SourceName() override { return m_sourceName; }
    void SetSourceName(const String& name, bool lastFile) override
    {
        m_sourceName = name;
        m_lastFile = lastFile;
    }
    String TargetName() override { return m_targetName; }
    void SetTargetName(const String& name) override { m_targetName = name; }
    bool IsLastFile() override { return m_lastFile; }
    String SourceRoot() override { return m_sourceRoot; }
    void SetSourceRoot(const String& root) override { m_sourceRoot = root; }
    String TargetRoot() override { return m_targetRoot; }
    void SetTargetRoot(const String& root) override { m_targetRoot = root; }

    // Files have no text mode here: both forms open the same way. The two
    // flags are for derived plug-ins.
    void RedirectOutput(const String& path, bool append, bool /*flag1*/, bool /*flag2*/) override
    {
        Redirect(path, append);
    }
    void RedirectOutputBinary(const String& path, bool append, bool /*flag1*/,
                              bool /*flag2*/) override
    {
        Redirect(path, append);
    }
    void ResetOutput() override { CloseRedirection(); }

    void SetIndentChar(uint8_t character) override { m_indent.SetChar(character); }
    void PushIndent(int32_t width) override { m_indent.Push(width); }
    void IncrIndent(int32_t delta) override { m_indent.Incr(delta); }
    void PopIndent() override { m_indent.Pop(); }
    void ClearIndents() override { m_indent.Clear(); }
    String IndentStr() override { return m_indent.Str(); }
    CMV_Indent<C>* GetIndenter() override { return &m_indent; }

    // The two free texts a parse state reads and writes directly.
    const String& ConfigParam() const { return m_configParam; }
    void SetConfigParam(const String& text) { m_configParam = text; }
    const String& ExtraParam() const { return m_extraParam; }
    void SetExtraParam(const String& text) { m_extraParam = text; }
    bool IsRedirected() const { return m_redirector->IsRedirected(); }

protected:
    // A derived plug-in brings a dynamic scanner that knows the project's
    // placeholder tokens; the one made here is deleted. Never null.
    void ReplaceDynamicScanner(std::unique_ptr<CMV_DynamicScanner<C>> scanner)
    {
        if (scanner) m_dynamicScanner = std::move(scanner);
    }

private:
    // One redirection at a time: a new one first ends the current one, whose
    // file is then complete. A file that cannot be opened leaves output on
    // the stream's own buffer.
    void Redirect(const String& path, bool append)
    {
        this->ResetOutput();
        if (!m_file) m_file = std::make_unique<std::basic_ofstream<C>>();
        m_file->open(std::basic_string<char>(path.begin(), path.end()),
                     std::ios_base::out | std::ios_base::binary |
                         (append ? std::ios_base::app : std::ios_base::trunc));
        if (m_file->fail() || m_file->bad()) {
            m_file->clear();
            throw CMV_Message("cannot open file", EMessageKind::SemError);
        }
        m_redirector->Redirect(m_file->rdbuf());
    }

    void CloseRedirection()
    {
        if (!m_file || !m_file->is_open()) return;
        m_redirector->Restore();
        m_file->close();
        m_file->clear();
    }

    std::unique_ptr<CMV_RedirectOutput<C>>
        m_redirector;  // the stream `out` gives and its saved buffer
    // Open exactly while redirected; made at the first redirection, since
    // most plug-ins (the notation readers', the code splitter's) never
    // redirect and a file stream costs its locale and buffer set-up.
    std::unique_ptr<std::basic_ofstream<C>> m_file;
    std::unique_ptr<CMV_DynamicScanner<C>> m_dynamicScanner;  // runtime literals, case regarded
    CMV_Indent<C> m_indent;
    String m_sourceName;     // the current source file or text
    String m_targetName;     // the current target file
    bool m_lastFile = true;  // the current input is the last of the run
    String m_sourceRoot;
    String m_targetRoot;
    String m_configParam;     // free configuration text of a run
    String m_extraParam;      // free text of one transformation call
    bool m_useExcept = true;  // parse errors are thrown (true) or recorded (false)
    Messages m_messages;      // recorded messages in order of arrival
};

// The runtime's plug-in, used by the generated notation parsers and as the
// base of the interpreter's plug-ins.
template <class C>
class KIV_EXPORT CMV_ParseStatePlugin
    : public CMV_ParseStatePluginImpl<C, CMV_ParseStatePluginAbs<C>> {
public:
    explicit CMV_ParseStatePlugin(std::basic_ostream<C>* stream = nullptr)
        : CMV_ParseStatePluginImpl<C, CMV_ParseStatePluginAbs<C>>(stream)
    {}
    ~CMV_ParseStatePlugin() override = default;
};

}  // namespace morva
