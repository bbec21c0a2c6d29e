// Test-only: a receiver of the notation parsers' default flags that records
// each call as "rule.I=1": parser (rule or code), flag (I Interpretable,
// E Exportable, C CaseSensitive, P PossibleAttrMismatchWarning), value.
// Register it with a `CNotationDefaultsRegistration` for one test; the real
// parsers are then left alone.
#pragma once

#include <string>
#include <vector>

#include "persistence/notationdefaults.h"

class CRecordingDefaults final : public CNotationDefaults {
public:
    void SetRuleInterpretable(bool value) override { Add("rule.I", value); }
    void SetRuleExportable(bool value) override { Add("rule.E", value); }
    void SetRuleCaseSensitive(bool value) override { Add("rule.C", value); }
    void SetRulePossibleAttrMismatchWarning(bool value) override { Add("rule.P", value); }
    void SetCodeInterpretable(bool value) override { Add("code.I", value); }
    void SetCodeExportable(bool value) override { Add("code.E", value); }

    // The calls since the last `Take`, separated by blanks.
    std::string Take()
    {
        std::string all;
        for (const std::string& call : m_calls) all += (all.empty() ? "" : " ") + call;
        m_calls.clear();
        return all;
    }

private:
    void Add(const char* flag, bool value)
    {
        m_calls.push_back(flag + std::string(value ? "=1" : "=0"));
    }
    std::vector<std::string> m_calls;
};
