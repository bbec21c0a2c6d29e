// A host that is done with the engine: it loads the library with dlopen,
// loads and compiles a project, runs one text through it, frees the engine's
// objects, unloads the library and returns from main. The boundary suite
// runs it as a program of its own, because only a whole process shows what
// happens at its exit.
//
//   engine_unload_host LIBRARY [PROJECT [TEXT]]
//
// Without a project nothing is loaded; without a text nothing runs. The run's
// output goes to standard output through the C library's buffer, which a
// process that dies at exit never writes out. Exit status 0 when every step
// succeeded, 1 when one failed, 2 for wrong usage.
#include <dlfcn.h>

#include <cstdio>

#include "engine/kiv_engine.h"

namespace {

template <typename Fn>
bool Bind(void* library, const char* name, Fn& target)
{
    target = reinterpret_cast<Fn>(dlsym(library, name));
    if (target == nullptr) std::fprintf(stderr, "missing export %s\n", name);
    return target != nullptr;
}

void OnException(const char* text) { std::fprintf(stderr, "exception: %s\n", text); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: engine_unload_host LIBRARY [PROJECT [TEXT]]\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    KivFreeFn freeObjects = nullptr;
    KivSetOnExceptionFn setOnException = nullptr;
    KivLoadProjectFn loadProject = nullptr;
    KivCompileProjectFn compileProject = nullptr;
    KivTransformTextToTextFn transform = nullptr;
    if (!Bind(library, "_Free", freeObjects) || !Bind(library, "_SetOnException", setOnException) ||
        !Bind(library, "_LoadProject", loadProject) ||
        !Bind(library, "_CompileProject", compileProject) ||
        !Bind(library, "_TransformTextToText", transform))
        return 1;

    bool ok = true;
    setOnException(&OnException);
    if (argc >= 3) ok = loadProject(argv[2]) && compileProject();
    if (ok && argc == 4) {
        const char* output = transform(argv[3], true, true, nullptr);
        ok = output != nullptr;
        if (ok) std::printf("%s\n", output);
    }
    freeObjects();
    if (dlclose(library) != 0) {
        std::fprintf(stderr, "%s\n", dlerror());
        ok = false;
    }
    return ok ? 0 : 1;
}
