#include "foundation/utlpath.h"

#include <vector>

#include "foundation/trace.h"

namespace utl {

namespace {

// Pushes the elements of `path` onto `stack`; "." is no element and ".."
// removes the element before it where there is one to remove.
void PushElements(const std::string& path, bool rooted, std::vector<std::string>& stack)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsPathSeparator(path[end])) ++end;
        const std::string element = path.substr(start, end - start);
        if (element.empty() || element == ".") {
            // an empty element between two separators, or the current folder
        } else if (element == "..") {
            if (!stack.empty() && stack.back() != "..")
                stack.pop_back();
            else if (!rooted)
                stack.push_back(element);  // above a relative base: kept
            // at the root: ".." is the root itself
        } else {
            stack.push_back(element);
        }
        start = end + 1;
    }
}

}  // namespace

std::string Rel2Abs(const std::string& relative, const std::string& base)
{
    return Traced("utlpath : Rel2Abs", trace::kMethod, [&] {
        const bool relativeRooted = !relative.empty() && IsPathSeparator(relative.front());
        const bool rooted = relativeRooted || (!base.empty() && IsPathSeparator(base.front()));
        std::vector<std::string> stack;
        if (!relativeRooted) PushElements(base, rooted, stack);
        PushElements(relative, rooted, stack);

        std::string result = rooted ? kPathSeparatorText : "";
        for (std::size_t i = 0; i < stack.size(); ++i) {
            if (i != 0) result += kPathSeparator;
            result += stack[i];
        }
        return result;
    });
}

void SeparatorEnd(std::string& path)
{
    Traced("utlpath: SeparatorEnd", trace::kMethod, [&] {
        if (path.empty() || !IsPathSeparator(path.back())) path += kPathSeparator;
    });
}

}  // namespace utl
