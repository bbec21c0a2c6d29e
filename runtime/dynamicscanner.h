// The dynamic scanner part: literal texts added at run time for declared
// placeholder tokens.
//
// Runtime literals live on nested levels: level 0 is the normal parse, a
// look-ahead of depth n adds on level n, and deleting the levels below a
// look-ahead forgets what it added. Within a level, literals are unscoped or
// belong to a scope (a free text key) with a literal scanner of its own; the
// level's active scopes (newest first) decide which scoped literals are seen.
// A scan asks the innermost level first; within a level the first active
// scope whose literals match wins over the unscoped ones, whatever the lengths.
// Invariants: level 0 always exists; levels form one chain; a new level starts
// with a copy of its parent's scopes and no literals. Ownership: the scanner
// owns its levels, each level its literal scanners and the next level; the
// placeholder records belong to the project's tables, the map is filled by a
// subclass. Not the composed scanner's static literals (see literalscanner.h).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "runtime/literalscanner.h"

namespace morva {

template <class C>
class CMV_DynamicScanner : public CMV_LocalScanner<C> {
public:
    using String = std::basic_string<C>;
    using PlaceholderMap = std::map<String, const symbol<C>*>;
    using ScopeList = std::deque<String>;

    // One level of runtime literals.
    class CDynScannerData {
    public:
        CDynScannerData(const PlaceholderMap* placeholders, bool ignoreCase, ScopeList scopes)
            : m_defaultLiterals(std::make_unique<CMV_LiteralScanner<C>>(ignoreCase)),
              m_scopes(std::move(scopes)),
              m_placeholders(placeholders),
              m_ignoreCase(ignoreCase)
        {}

        // The next deeper level, made with a copy of this level's scopes when absent.
        CDynScannerData& NextLevel()
        {
            if (!m_next)
                m_next = std::make_unique<CDynScannerData>(m_placeholders, m_ignoreCase, m_scopes);
            return *m_next;
        }

        std::unique_ptr<CMV_LiteralScanner<C>> m_defaultLiterals;  // unscoped literals
        std::map<String, std::unique_ptr<CMV_LiteralScanner<C>>> m_scopeScanners;  // by scope
        ScopeList m_scopes;                       // active scopes, newest at the front
        String m_successScope;                    // scope of this level's last successful scan
        const PlaceholderMap* m_placeholders;     // the scanner's map, not owned
        bool m_ignoreCase;                        // copied into every level and literal scanner
        std::unique_ptr<CDynScannerData> m_next;  // next deeper level, may be null
    };

    explicit CMV_DynamicScanner(bool ignoreCase)
        : m_syntaxFlags(SyntaxFlags(ignoreCase)),
          m_data(std::make_unique<CDynScannerData>(&m_placeholders, ignoreCase, ScopeList()))
    {}
    ~CMV_DynamicScanner() override = default;

    // Adds `text` as a runtime literal of the placeholder `placeholder` on
    // `level`; false when the placeholder is not declared.
    bool AddToken(const String& text, const String& placeholder, int32_t level)
    {
        return AddToken(text, placeholder, String(), level);
    }

    // The same under `scope` (an empty scope means unscoped).
    // The order of the script's addToken arguments.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    bool AddToken(const String& text, const String& placeholder, const String& scope, int32_t level)
    {
        const auto found = m_placeholders.find(placeholder);
        if (found == m_placeholders.end()) return false;
        CDynScannerData* data = m_data.get();
        for (; level > 0; --level) {
            // A deeper level need not repeat what the outer one already knows.
            if (data->m_defaultLiterals->Contains(text)) return true;
            if (!data->m_next) {
                // A missing level is made together with every level below it
                // down to the target.
                CDynScannerData* made = data;
                for (int32_t i = 0; i < level; ++i) made = &made->NextLevel();
            }
            data = data->m_next.get();
        }
        if (scope.empty()) {
            data->m_defaultLiterals->AddLiteral(text, found->second);
            return true;
        }
        auto& scanner = data->m_scopeScanners[scope];
        if (!scanner) {
            auto made = std::make_unique<CMV_LiteralScanner<C>>(data->m_ignoreCase);
            made->AddLiteral(text, found->second);
            scanner = std::move(made);
        } else {
            scanner->AddLiteral(text, found->second);
        }
        return true;
    }

    // Removes the runtime literals of `scope` on `level`, or all of them
    // (unscoped and scoped) when the scope is empty. Active scopes stay.
    void ClearTokens(const String& scope, int32_t level)
    {
        CDynScannerData* data = Existing(level);
        if (!data) return;
        if (scope.empty()) {
            data->m_defaultLiterals = std::make_unique<CMV_LiteralScanner<C>>(data->m_ignoreCase);
            data->m_scopeScanners.clear();
        } else {
            data->m_scopeScanners.erase(scope);
        }
    }

    void PushScope(const String& scope, int32_t level)
    {
        CDynScannerData* data = m_data.get();
        for (; level > 0; --level) data = &data->NextLevel();
        data->m_scopes.push_front(scope);
    }

    void PopScope(int32_t level)
    {
        CDynScannerData* data = Existing(level);
        if (data && !data->m_scopes.empty()) data->m_scopes.pop_front();
    }

    void ClearScopes(int32_t level)
    {
        CDynScannerData* data = Existing(level);
        if (!data) return;
        data->m_successScope.clear();
        data->m_scopes.clear();
    }

    // The newest active scope of the innermost level; empty when it has none.
    String ScopeStr() const
    {
        const CDynScannerData& innermost = Innermost();
        return innermost.m_scopes.empty() ? String() : innermost.m_scopes.front();
    }

    String SuccessScopeStr() const { return Innermost().m_successScope; }

    // The innermost level's active scopes, newest first.
    typename ScopeList::const_iterator ScopesBegin() const { return Innermost().m_scopes.begin(); }
    typename ScopeList::const_iterator ScopesEnd() const { return Innermost().m_scopes.end(); }

    // Deletes level `level` and every level below it; level 0 stays.
    void DeleteLevels(int32_t level)
    {
        if (level <= 0) return;
        CDynScannerData* data = m_data.get();
        for (int32_t i = 1; i < level && data->m_next; ++i) data = data->m_next.get();
        data->m_next.reset();
    }

    bool Scan(CMV_Match<C>& match, const C* end, bool wholeWord) override
    {
        if (m_placeholders.empty()) return false;
        return ScanLevel(*m_data, Innermost().m_scopes, match, end, wholeWord);
    }

    const PlaceholderMap& GetPlaceholders() const { return m_placeholders; }
    uint32_t GetSyntaxFlags() const { return m_syntaxFlags; }

protected:
    // The level `level` steps below level 0, or null when it does not exist.
    CDynScannerData* Existing(int32_t level) const
    {
        CDynScannerData* data = m_data.get();
        for (; level > 0 && data; --level) data = data->m_next.get();
        return data;
    }

    const CDynScannerData& Innermost() const
    {
        const CDynScannerData* data = m_data.get();
        while (data->m_next) data = data->m_next.get();
        return *data;
    }

    // Deeper levels first; `scopes` are the innermost level's active scopes.
    static bool ScanLevel(CDynScannerData& data, const ScopeList& scopes, CMV_Match<C>& match,
                          const C* end, bool wholeWord)
    {
        if (data.m_next && ScanLevel(*data.m_next, scopes, match, end, wholeWord)) return true;
        data.m_successScope.clear();
        if (!scopes.empty() && !scopes.front().empty()) {
            for (const String& scope : scopes) {
                const auto found = data.m_scopeScanners.find(scope);
                if (found != data.m_scopeScanners.end() &&
                    found->second->Scan(match, end, wholeWord)) {
                    data.m_successScope = scope;
                    return true;
                }
            }
        }
        return data.m_defaultLiterals->Scan(match, end, wholeWord);
    }

    uint32_t m_syntaxFlags;         // kDefaultSyntaxFlags, plus kIcaseSyntaxFlag when ignoring case
    PlaceholderMap m_placeholders;  // declared placeholder tokens by name; filled by a subclass
    std::unique_ptr<CDynScannerData> m_data;  // level 0, always present
};

}  // namespace morva
