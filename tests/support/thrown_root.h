// Test-only: runs a call and names what it threw by the engine's roots,
// "internal: <text>", "engine: <text>" or "other: <text>" for any other
// standard exception; empty when it threw nothing. Boundary tests compare
// what passes through a boundary with this one line.
#pragma once

#include <exception>
#include <string>

#include "foundation/whaterror.h"

namespace test_support {

template <typename Call>
std::string ThrownRoot(Call&& call)
{
    try {
        call();
    } catch (const CWhatErrorInternal& error) {
        return std::string("internal: ") + error.what();
    } catch (const CWhatError& error) {
        return std::string("engine: ") + error.what();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return {};
}

}  // namespace test_support
