// The interpreter plug-in and the `npos` node statics: the plug-in uses the
// engine library's one body and handle and keeps no copies of its own. Copies
// in the plug-in would be allocated there and, once the plug-in manager has
// unloaded the plug-in at exit, reachable from nowhere: a leak at every exit.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "foundation/continuefunction.h"
#include "interpreter/machinecallable.h"
#include "interpreter/scopes.h"
#include "runtime/mv_node.h"

namespace {

// Runs `code` in a fresh scope; the interpreter's error text, else "".
std::string RunForError(const std::string& code)
{
    try {
        CMVMachineCallable machine;
        machine.Parse(code, nullptr);
        itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
        machine.CheckBodyTypes(&scope);
        machine.Execute(&scope);
    } catch (const morva::CMV_Message& message) {
        return message.GetText();
    }
    return "";
}

TEST(NodeStatics, ThePluginKeepsNoNposOfItsOwn)
{
    CMVMachine::LoadInterpreter("1.7.5");
    CMVMachine::InitInterpreter();
    // Script code that reaches npos makes the plug-in use it.
    ASSERT_EQ(RunForError("node n; node m = npos; n.addChildLast(\"a\", \"\"); m = n.lastChild();"),
              "");

    void* plugin = dlopen(KIV_IVALRUN_DIR "/libkiv_ivalrun.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(plugin, nullptr) << "the interpreter plug-in is not loaded";
    // The pointers to the npos body and handle of the char node.
    for (const char* name : {"_ZZN5morva8CMV_NodeIcE8NposBaseEvE4base",
                             "_ZZN5morva8CMV_NodeIcE10NposHandleEvE6handle"})
        EXPECT_EQ(dlsym(plugin, name), nullptr) << name;
    dlclose(plugin);
    EXPECT_TRUE(morva::CMV_Node<char>::npos == morva::CMV_Node<char>(nullptr));
}

}  // namespace
