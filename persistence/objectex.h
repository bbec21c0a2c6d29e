// The persistence exception `CObjectEx` and its base `CExplainError`.
//
// A `CObjectEx` ends the reading of a project file. It carries a code, whose
// fixed text is what `what()` answers, and a message with the detail (for
// example "Type: " and an unknown class name), kept like every `CWhatError`
// text to at most 255 characters. `Explain` hands message and code text to a
// receiver that a host supplies.
//
// Codes 2 (unknown class), 3 (over-long string) and 9 (failure inside an
// object's fields) are the reader's classic answers; 4 (the stream failed)
// and 5 (the stream's content is inconsistent: truncated, wrong class, an
// object owned twice) are raised wherever a stream cannot be trusted.
// Not for faults in a grammar or script: those are diagnostics.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/whaterror.h"

// What a host implements to receive an explained error.
class CExplainReceiver {
public:
    virtual ~CExplainReceiver() = default;
    virtual void Receive(const std::string& text, int32_t number) = 0;
};

class CExplainError : public CWhatError {
public:
    using CWhatError::CWhatError;
    ~CExplainError() override;
    virtual void Explain(CExplainReceiver& receiver) const = 0;
};

class CObjectEx : public CExplainError {
public:
    // Any other value is possible and reads as "unexpected CSerObject exception".
    enum class ECode : int32_t {
        Ok = 0,                    // "Ok"
        BadVersion = 1,            // "bad version"
        CannotCreate = 2,          // no factory makes the class; message "Type: " and its name
        StringTooLong = 3,         // a string length above the reader's limit
        FileError = 4,             // the input stream failed
        FileCorrupt = 5,           // truncated or inconsistent content
        Internal = 6,              // "internal error"
        CannotReadContainer = 7,   // "cannot read CSerObject containing container element"
        CannotWriteContainer = 8,  // "cannot write CSerObject containing container element"
        SerializeError = 9,        // something failed inside an object's fields
    };

    CObjectEx(ECode code, const std::string& message);
    CObjectEx(const CObjectEx&) = default;
    CObjectEx& operator=(const CObjectEx&) = default;
    ~CObjectEx() override;

    // The fixed text of the code; the message is not part of it.
    const char* what() const noexcept override;
    void Explain(CExplainReceiver& receiver) const override;

    ECode GetCode() const { return m_code; }
    std::string GetMessage() const { return CWhatError::what(); }

    // The fixed text of a code.
    static const char* CodeText(ECode code);

private:
    ECode m_code;
};
