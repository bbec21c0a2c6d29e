// The engine's parse-state plug-in: the user-side context of one engine run
// (the output that actions write to, the tokens they add at run time, the
// XML document they build), on the runtime's document plug-in.
//
// Beside the runtime's character output with its one file redirection it
// keeps a wide output with a redirection of its own, used when redirected
// output is to be written as UTF-8, and an output mode: mode 0 means output
// belongs to the host's output window, so redirection requests are ignored
// and a document whose encoding that window cannot show is not written; any
// other mode allows files. Its dynamic scanner knows the project's dynamic
// tokens.
// Invariants: at most one narrow and one wide redirection are active, a new
// one first ends the current one; the writer guard exists exactly while the
// wide output is redirected to a UTF-8 file; mode 2 after construction and
// after `Clear`.
// Ownership: the streams and the token list stay the caller's; the compile
// store owns the plug-in the engine hands it; the plug-in owns its wide file
// and writer guard, the base owns the dynamic scanner. The XML document holder is the engine's.
// The order of the virtual operations is shared with the interpreter plug-in.
// Declared beside the parse state so that the graph and the compile store
// name the plug-in of the state they run on; the engine defines it
// (engine/parsestateplugin.cpp), makes it and hands it to the compile store.
// What those lower folders call on it is virtual, so they link none of it.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/domplugin.h"
#include "runtime/redirectoutput.h"

class CMVDynamicScanner;
class CToken;
namespace utl {
class CUTF8WriterGuard;
}

class CMVParseStatePlugin : public morva::CMV_ParseStateDomPlugin<char> {
public:
    using Base = morva::CMV_ParseStateDomPlugin<char>;
    using DynamicScanner = CMVDynamicScanner;
    using ScopeIterator = morva::CMV_DynamicScanner<char>::ScopeList::const_iterator;

    // Output modes.
    static constexpr int32_t kModeHost = 0;     // the host's output window: no files
    static constexpr int32_t kModeFiles = 1;    // redirection to files allowed
    static constexpr int32_t kModeInitial = 2;  // after construction and `Clear`

    // A null character stream writes to the process's standard output, a
    // null wide stream to its standard wide output. `dynamicTokens` may be null.
    CMVParseStatePlugin(std::ostream* out, std::wostream* wout,
                        const std::vector<CToken*>* dynamicTokens, bool ignoreCase);
    ~CMVParseStatePlugin() override;

    // ---- own virtual operations, in their order ----
    bool AddToken(const std::string& text, const std::string& placeholder, int32_t level) override;
    bool AddToken(const std::string& text, const std::string& placeholder, const std::string& scope,
                  int32_t level) override;
    // Ends the redirections, empties the run texts, releases the document,
    // mode 2 and narrow output.
    void Clear() override;
    // Ignored in mode 0. With `utf8` the wide output goes to the file as
    // UTF-8, with a byte-order mark when `bom` is set and `append` is not.
    // A file that cannot be opened or prepared throws "cannot open file"
    // (kind 6 narrow, kind 0 UTF-8); output then stays on the plug-in's streams.
    void RedirectOutput(const std::string& path, bool append, bool utf8, bool bom) override;
    void RedirectOutputBinary(const std::string& path, bool append, bool utf8, bool bom) override;
    void ResetOutput() override;
    // In mode 0 a document whose encoding the host's output window cannot
    // show is replaced by a message line. Without a holder: "dnode is npos
    // or xerces DOM is not accessible" (kind 6).
    bool WriteDocument() override;
    bool WriteDocument(const std::string& path) override;

    // ---- virtual operations of its own, after the runtime's ----
    // The graph and the compile store call these on the engine's object: as
    // virtual operations they are reached through the object, so those
    // folders do not link the engine's code. New ones go last, behind the
    // runtime's, whose order the interpreter plug-in relies on.
    // Has the dynamic scanner take the project's dynamic tokens.
    virtual void Parse();
    // The active scopes of the dynamic scanner's innermost level, newest first.
    virtual ScopeIterator ScopesBegin();
    virtual ScopeIterator ScopesEnd();

    // ---- not virtual ----
    void SetMode(int32_t mode, int32_t utf8);
    int32_t GetMode() const { return m_mode; }
    int32_t GetUtf8() const { return m_utf8; }

    std::wostream& WideOutput() const { return m_wideRedirect->Target(); }
    bool IsWideRedirected() const { return m_wideRedirect->IsRedirected(); }
    const std::vector<CToken*>* DynamicTokens() const { return m_dynamicTokens; }
    bool IgnoreCase() const { return m_ignoreCase; }
    DynamicScanner* GetEngineDynamicScanner() const { return m_dynamicScanner; }

private:
    void Redirect(const std::string& path, bool append, bool utf8, bool bom, bool binary);
    void RedirectWide(const std::string& path, std::ios_base::openmode mode, bool bom);
    // Flushes the wide output into its file and gives it its own buffer back.
    void EndWideRedirection();
    // Closes the wide file and resets its stream for the next open; false
    // when closing failed.
    bool CloseWideFile();
    // Whether the document encoding can be shown in the host's output
    // window; writes the message line when not.
    bool EncodingShowable();

    DynamicScanner* m_dynamicScanner;  // the base's dynamic scanner; the base owns it
    std::unique_ptr<morva::CMV_RedirectOutput<wchar_t>> m_wideRedirect;  // the wide output
    std::wofstream m_wideFile;                             // target of a UTF-8 redirection
    std::unique_ptr<utl::CUTF8WriterGuard> m_writerGuard;  // while the wide output is redirected
    int32_t m_mode = kModeInitial;
    int32_t m_utf8 = 0;  // 1: redirected output goes to the wide file as UTF-8
    const std::vector<CToken*>* m_dynamicTokens;  // the compile store's; may be null
    bool m_ignoreCase;
};
