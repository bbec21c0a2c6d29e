// morvane-pack: packs a project source (".mvs") into the project file
// (".mvp") that the engine reads. See tools/packer.h for the command line
// and tools/README.md for the source format.
#include <iostream>
#include <string>
#include <vector>

#include "tools/packer.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return static_cast<int>(RunPacker(arguments, std::cerr));
}
