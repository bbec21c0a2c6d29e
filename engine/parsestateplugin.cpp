#include "grammar/parsestateplugin.h"

#include <iostream>

#include "compiler/mvdynamicscanner.h"
#include "foundation/enginetexts.h"
#include "foundation/trace.h"
#include "foundation/utlcvt.h"
#include "foundation/whaterror.h"
#include "runtime/message.h"

namespace {

constexpr int kEncodingNotShowable =
    54;  // engine message: "%s" cannot be written into the output window

// The encodings the host's output window shows, compared exactly.
bool ShowableEncoding(const std::string& encoding)
{
    return encoding == "ASCII" || encoding == "ISO-8859-1" || encoding == "Windows-1252" ||
           encoding == "UTF-8";
}

[[noreturn]] void CannotOpen(morva::EMessageKind kind)
{
    throw morva::CMV_Message("cannot open file", kind);
}

}  // namespace

CMVParseStatePlugin::CMVParseStatePlugin(std::ostream* out, std::wostream* wout,
                                         const std::vector<CToken*>* dynamicTokens, bool ignoreCase)
    : Base(out ? out : &std::cout),
      m_dynamicScanner(nullptr),
      m_wideRedirect(
          std::make_unique<morva::CMV_RedirectOutput<wchar_t>>(wout ? wout : &std::wcout)),
      m_dynamicTokens(dynamicTokens),
      m_ignoreCase(ignoreCase)
{
    auto scanner = std::make_unique<DynamicScanner>(dynamicTokens, ignoreCase);
    m_dynamicScanner = scanner.get();
    ReplaceDynamicScanner(std::move(scanner));
}

CMVParseStatePlugin::~CMVParseStatePlugin()
{
    // What the wide output still holds must reach the file while the file
    // and its UTF-8 conversion are alive; the conversion goes last.
    EndWideRedirection();
    CloseWideFile();
    m_writerGuard.reset();
}

bool CMVParseStatePlugin::AddToken(const std::string& text, const std::string& placeholder,
                                   int32_t level)
{
    return Traced("CMVParseStatePlugin::AddToken", trace::kMethod,
                  [&] { return Base::AddToken(text, placeholder, level); });
}

bool CMVParseStatePlugin::AddToken(const std::string& text, const std::string& placeholder,
                                   const std::string& scope, int32_t level)
{
    return Traced("CMVParseStatePlugin::AddToken", trace::kMethod,
                  [&] { return Base::AddToken(text, placeholder, scope, level); });
}

void CMVParseStatePlugin::Clear()
{
    Traced("CMVParseStatePlugin::Clear", trace::kMethod, [&] {
        ResetOutput();
        Base::Clear();  // run texts, last-file flag, the document
        m_mode = kModeInitial;
        m_utf8 = 0;
    });
}

void CMVParseStatePlugin::RedirectOutput(const std::string& path, bool append, bool utf8, bool bom)
{
    Redirect(path, append, utf8, bom, /*binary=*/false);
}

void CMVParseStatePlugin::RedirectOutputBinary(const std::string& path, bool append, bool utf8,
                                               bool bom)
{
    Redirect(path, append, utf8, bom, /*binary=*/true);
}

void CMVParseStatePlugin::Redirect(const std::string& path, bool append, bool utf8, bool bom,
                                   bool binary)
{
    if (m_mode == kModeHost) return;
    ResetOutput();
    std::ios_base::openmode mode = std::ios_base::out;
    if (append) mode |= std::ios_base::app;
    if (binary) mode |= std::ios_base::binary;
    m_utf8 = utf8 ? 1 : 0;
    if (!utf8) {
        // The base's one narrow redirection; an unopenable file is its
        // "cannot open file" of kind 6.
        if (binary)
            Base::RedirectOutputBinary(path, append, false, false);
        else
            Base::RedirectOutput(path, append, false, false);
        return;
    }
    RedirectWide(path, mode, bom && !append);
}

void CMVParseStatePlugin::RedirectWide(const std::string& path, std::ios_base::openmode mode,
                                       bool bom)
{
    m_wideFile.open(path, mode);
    if (!m_wideFile.is_open()) {
        m_wideFile.clear();
        CannotOpen(morva::EMessageKind::Message);
    }
    m_writerGuard.reset();
    if (bom) {
        // The mark goes into the freshly truncated file, which is then
        // reopened for appending. Any failure on the way would leave output
        // going nowhere: it is reported as the file not opening.
        utl::write_utf8_bom(m_wideFile);
        const bool written = static_cast<bool>(m_wideFile.flush());
        const bool closed = CloseWideFile();
        if (written && closed) m_wideFile.open(path, mode | std::ios_base::app);
        if (!written || !closed || !m_wideFile.is_open()) {
            CloseWideFile();
            CannotOpen(morva::EMessageKind::Message);
        }
    }
    m_writerGuard = std::make_unique<utl::CUTF8WriterGuard>(m_wideFile);
    m_wideRedirect->Redirect(m_wideFile.rdbuf());
}

void CMVParseStatePlugin::ResetOutput()
{
    if (m_mode != kModeHost) {
        Base::ResetOutput();
        if (m_wideFile.is_open()) {
            EndWideRedirection();
            CloseWideFile();
            if (!m_writerGuard) throw CWhatErrorInternal(" m_pWriterGuard == NULL");
            m_writerGuard.reset();
        }
    } else if (m_utf8 == 1) {
        // The guard stays until the next redirection or the end.
        if (m_wideFile.is_open()) {
            EndWideRedirection();
            CloseWideFile();
        }
    } else {
        Base::ResetOutput();
    }
}

void CMVParseStatePlugin::EndWideRedirection() { m_wideRedirect->Restore(); }

bool CMVParseStatePlugin::CloseWideFile()
{
    bool closed = true;
    if (m_wideFile.is_open()) {
        try {
            m_wideFile.close();
            closed = !m_wideFile.fail();
        } catch (...) {
            // Characters that could not be written before are converted
            // once more at closing, and the conversion may refuse them; the
            // file is closed all the same.
            closed = false;
        }
    }
    m_wideFile.clear();
    return closed;
}

bool CMVParseStatePlugin::EncodingShowable()
{
    const std::string& encoding = GetXerces()->GetEncoding();
    if (m_mode != kModeHost || ShowableEncoding(encoding)) return true;
    out() << GetEngineTextWithParam(kEncodingNotShowable, encoding.c_str()) << '\n';
    out().flush();
    return false;
}

bool CMVParseStatePlugin::WriteDocument()
{
    return Traced("CMVParseStatePlugin::WriteDocument", trace::kMethod, [&] {
        if (!GetXerces())
            throw morva::CMV_Message("dnode is npos or xerces DOM is not accessible",
                                     morva::EMessageKind::SemError);
        if (!EncodingShowable()) return false;
        ResetOutput();
        return Base::WriteDocument();
    });
}

bool CMVParseStatePlugin::WriteDocument(const std::string& path)
{
    return Traced("CMVParseStatePlugin::WriteDocument", trace::kMethod, [&] {
        if (!GetXerces())
            throw morva::CMV_Message("dnode is npos or xerces DOM is not accessible",
                                     morva::EMessageKind::SemError);
        if (!EncodingShowable()) return false;
        ResetOutput();
        return Base::WriteDocument(path);
    });
}

// Mode then encoding, as the script call reads.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void CMVParseStatePlugin::SetMode(int32_t mode, int32_t utf8)
{
    Traced("CMVParseStatePlugin::SetMode", trace::kMethod, [&] {
        m_mode = mode;
        m_utf8 = utf8;
    });
}

void CMVParseStatePlugin::Parse()
{
    Traced("CMVParseStatePlugin::Parse", trace::kMethod, [&] { m_dynamicScanner->Parse(); });
}

CMVParseStatePlugin::ScopeIterator CMVParseStatePlugin::ScopesBegin()
{
    return Traced("CMVParseStatePlugin::ScopesBegin", trace::kMethod,
                  [&] { return m_dynamicScanner->ScopesBegin(); });
}

CMVParseStatePlugin::ScopeIterator CMVParseStatePlugin::ScopesEnd()
{
    return Traced("CMVParseStatePlugin::ScopesEnd", trace::kMethod,
                  [&] { return m_dynamicScanner->ScopesEnd(); });
}
