/*
 * Answers the graph's ignorable-text question by running the inherited ignore scanner inside a
 * trace query.
 */
#include "grammar/nodescanner.h"

#include "foundation/trace.h"

bool CNodeScanner::IgnoreChars(morva::CMV_Match<char>& match, const char*, const char* end) const
{
    // The null test must stay first, since `Scan` is called through `m_ignore`.
    return Traced("CNodeScanner::IgnoreChars", trace::kQuery,
                  [&] { return m_ignore != nullptr && m_ignore->Scan(match, end, false); });
}
