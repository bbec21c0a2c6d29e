// Text runs of the application object, and the operations every run
// forwards to the engine.
//
// A text run copies its text into the input text (which the engine reads in
// place), optionally passes it through the preprocessor project, opens a
// fresh start scope when asked, and has the engine prepare and execute the
// selected start rule; the output text is the result. A run only starts on
// an object whose own last compilation succeeded; without any engine it
// raises the internal error that file runs raise too. File runs are in
// engine/applfilerun.cpp, the preprocessor in engine/applpreprocess.cpp.
//
// Encodings: a text run gives what a file run gives for the same bytes. The
// project that reads the host's text first - the run's own project, or with
// a preprocessor the first preprocessor project, as in a file run - decodes
// it from UTF-8 when its "SourceEncoding" is 1 (strictly, a byte-order mark
// skipped; an ill-formed text fails the run with its byte offset). With
// "TargetEncoding" 1 the interpreter writes the output as UTF-8, so the text
// result is UTF-8; the engine notes that before the run.
// A text result is handed over as a C string: one that holds a NUL byte is
// refused (null, its offset told to the host), where a file run keeps it.
#include <cstddef>
#include <string>

#include "engine/appl.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/trace.h"
#include "foundation/utlcvt.h"
#include "foundation/whaterror.h"
#include "persistence/optionsprojectglobal.h"

namespace {

constexpr int32_t kUtf8 = 1;  // "SourceEncoding" / "TargetEncoding": UTF-8

}  // namespace

const char* CMVAppl_Cl::TransformTextToText(const char* text, bool newScope, bool lastInput,
                                            const std::string& extra, std::string& result)
{
    return Traced("CMVAppl_Cl::TransformTextToText", trace::kMethod, [&] {
        // With a preprocessor, the preprocessor reads the text.
        if (!TakeInputText(text, !GetProjectOptions()->UsePreprocessor())) {
            result.clear();
            return result.c_str();
        }
        bool success = true;
        TransformInputText(result, &success, "", "", newScope, lastInput, extra);
        // The host reads the result as a C string, which would end at a NUL
        // byte and drop the rest without a word: such a result is refused.
        const std::size_t nul = result.find('\0');
        if (nul != std::string::npos) {
            ReportException("the text result has a NUL byte at byte offset " + std::to_string(nul) +
                            ": a text run cannot hand it over (a file run can)");
            result.clear();
            return static_cast<const char*>(nullptr);
        }
        return result.c_str();
    });
}

bool CMVAppl_Cl::TransformTextToTree(const char* text, bool newScope, bool lastInput,
                                     const std::string& extra)
{
    return Traced("CMVAppl_Cl::TransformTextToTree", trace::kMethod, [&] {
        if (!TakeInputText(text, !GetProjectOptions()->UsePreprocessor())) return false;
        // False until a run has started: a run that never began built no tree.
        bool success = false;
        std::string result;
        TransformInputText(result, &success, "", "", newScope, lastInput, extra);
        return success;
    });
}

const char* CMVAppl_Cl::TransformText(const char* text, std::string& result, bool* success,
                                      const std::string& sourceName, const std::string& targetName,
                                      const std::string& extra)
{
    return Traced("CMVAppl_Cl::TransformText", trace::kMethod, [&] {
        // The first preprocessor of a text run reads the host's text, as it
        // reads the source of a file run; deeper levels read a preprocessor's
        // output, which is decoded already.
        const bool first = m_parent != nullptr && m_parent->m_parent == nullptr;
        if (!TakeInputText(text, first)) {
            result.clear();
            *success = false;
            return result.c_str();
        }
        return TransformInputText(result, success, sourceName, targetName, true, true, extra);
    });
}

bool CMVAppl_Cl::TakeInputText(const char* text, bool decode)
{
    return Traced("CMVAppl_Cl::TakeInputText", trace::kMethod, [&] {
        m_inputText = text ? text : "";
        // A run that will not start (no successful compilation) says so itself.
        if (!decode || !m_engine || !GetState().Contains(kStateCompiled) ||
            GetProjectOptions()->GetSourceEncoding() != kUtf8) {
            return true;
        }
        try {
            utl::decode_utf8(m_inputText);
        } catch (const CWhatError& error) {
            // The decoder names the byte offset of the ill-formed sequence.
            ReportException(error.what());
            return false;
        }
        return true;
    });
}

const char* CMVAppl_Cl::TransformInputText(std::string& result, bool* success,
                                           const std::string& sourceName,
                                           const std::string& targetName, bool newScope,
                                           bool lastInput, const std::string& extra)
{
    return Traced("CMVAppl_Cl::TransformInputText", trace::kMethod, [&]() -> const char* {
        // Without an engine (never compiled, a failed compilation cleared,
        // another project loaded) the run fails as loudly as a file run does.
        AssertEngine();
        // Only a successful compilation of this very object runs.
        if (!GetState().Contains(kStateCompiled)) {
            result.clear();
            return result.c_str();
        }
        const COptionsProjectGlobal* options = GetProjectOptions();
        const bool utf8Target = options->GetTargetEncoding() == kUtf8;
        const bool preprocessor = options->UsePreprocessor();
        if (preprocessor) {
            // A failed preprocessing stops a text run as it stops a file run.
            ClearErrors();
            PreprocessText(m_inputText, sourceName, targetName);
            if (HasStrongErrors()) {
                ReportPreprocessingFailure();
                result.clear();
                *success = false;
                return result.c_str();
            }
        }
        // Text that the preprocessor made needs a start scope of its own, and
        // so does a run after another start scope took the interpreter (one
        // per process): the one this object made last holds it no longer.
        const bool ownScope = newScope || preprocessor || !m_engine->HoldsInterpreter();
        if (ownScope && !NewTransformationStartScope()) {
            result.clear();
            return result.c_str();
        }
        SetInput(m_inputText.data(), m_inputText.data() + m_inputText.size());
        if (ClPrepareStart(success, sourceName, lastInput, targetName, m_sourceRoot, m_targetRoot,
                           m_configParam, extra)) {
            ResetOutput();
            ExecuteToText(success, result, utf8Target);
        }
        return result.c_str();
    });
}

void CMVAppl_Cl::ReportPreprocessingFailure()
{
    // A preprocessor's own failure reaches its parent as diagnostics, and the
    // top level reports the stop once for the whole chain.
    if (!m_callbacks.onParserMessage || m_parent) return;
    constexpr int32_t kPreprocessingError = 42;  // "Error on preprocessing with: "
    const std::string text =
        GetString(kPreprocessingError) + GetProjectOptions()->GetPreprocessorProjectName();
    m_callbacks.onParserMessage(text.c_str(), 0, 0, "", "", /*kind=*/4, kPreprocessingError);
}

bool CMVAppl_Cl::RedirectOutput(const std::string& path, bool append, bool utf8, bool bom)
{
    return Traced("CMVAppl_Cl:RedirectOutput", trace::kQuery,
                  [&] { return m_engine && m_engine->RedirectOutput(path, append, utf8, bom); });
}

bool CMVAppl_Cl::RedirectOutputBinary(const std::string& path, bool append, bool utf8, bool bom)
{
    return Traced("CMVAppl_Cl:RedirectOutput", trace::kQuery, [&] {
        return m_engine && m_engine->RedirectOutputBinary(path, append, utf8, bom);
    });
}

void CMVAppl_Cl::ResetOutput()
{
    Traced("CMVAppl_Cl:ResetOutput", trace::kQuery, [&] {
        if (m_engine) m_engine->ResetOutput();
    });
}

void CMVAppl_Cl::SetInput(const char* begin, const char* end)
{
    Traced("CMVAppl_Cl::SetInput", trace::kMethod, [&] {
        if (m_engine) m_engine->SetInput(begin, end);
    });
}

bool CMVAppl_Cl::ClPrepareStart(bool* success, const std::string& sourceName, bool lastInput,
                                const std::string& targetName, const std::string& sourceRoot,
                                const std::string& targetRoot, const std::string& configParam,
                                const std::string& extra)
{
    return Traced("CMVAppl_Cl::ClPrepareStart", trace::kMethod, [&] {
        AssertEngine();
        return m_engine->PrepareStart(GetSelected(), success, sourceName, lastInput, targetName,
                                      sourceRoot, targetRoot, configParam, extra);
    });
}

bool CMVAppl_Cl::ExecuteToText(bool* success, std::string& result, bool utf8Target)
{
    return Traced("CMVAppl_Cl::ExecuteToText", trace::kMethod, [&] {
        AssertEngine();
        return m_engine->ExecuteToText(success, result, utf8Target);
    });
}
