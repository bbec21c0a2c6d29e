// CMVErrorData: the diagnostic list of one compilation or preprocessing run.
//
// Problems in user input are collected here instead of being thrown; a
// compilation fails when the list holds a strong error (an entry of level
// 1). Entries stay in the order in which they first arrived, so reports are
// deterministic; no two entries are equal (a new entry equal in all nine
// fields to a stored one is dropped silently).
//
// The list owns copies of its entries and never changes them in place:
// reporters complete a diagnostic before they add it. It is owned by the
// transformation engine's application object and shared with its engine.
// Not a log: nothing is written anywhere when an entry arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverror.h"

class CMVErrorData {
public:
    using const_iterator = std::vector<CMVError>::const_iterator;

    // Appends a copy unless an equal diagnostic is stored already.
    void AddError(const CMVError& error);
    // Adds a diagnostic with field 2 and span 0 to 0 whose help context is
    // that of `messageId` in the message table `kind`.
    void AddError(const std::string& message, const std::string& rulename, uint8_t page,
                  uint8_t level, int32_t messageId, EHlpCtxKind kind);
    // Adds a diagnostic whose help context is that of `messageId` in the
    // message table `kind`.
    void AddError(const std::string& message, const std::string& rulename, int32_t startPos,
                  int32_t endPos, int32_t field, uint8_t page, uint8_t level, int32_t messageId,
                  EHlpCtxKind kind);

    // True when an entry has level 1.
    bool HasStrongErrors() const;
    int32_t GetErrorCount() const;
    // The entry at `index`, counted from 0 in arrival order; the index must
    // lie below `GetErrorCount()`.
    const CMVError& GetError(int32_t index) const;
    // The entries in arrival order; valid until the list changes.
    const_iterator ErrorBegin() const;
    const_iterator ErrorEnd() const;
    void Clear();

private:
    // In arrival order, pairwise unequal.
    std::vector<CMVError> m_errors;
    // The positions in `m_errors` by a hash of all fields: a grammar can
    // report a warning per node (tens of thousands), so a duplicate is looked
    // up among entries of equal hash instead of among all of them.
    std::unordered_multimap<std::size_t, std::size_t> m_byHash;
};
