/*
 * Checks the registry that makes persisted objects from class names: which names it answers to,
 * that the match is exact, and that registration follows the lifetime of a factory object. The
 * tests share one global registry, so a factory added by a test must be gone when that test ends.
 */
#include "persistence/classfactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "persistence/rule.h"

namespace {
// Every class a project file can name and this library makes.
const char* const kRegistered[] = {"CApplDatabase", "CVersionInfo",    "CScript",
                                   "CRule",         "CFunctionScript", "CFlags",
                                   "COptions",      "COptionSection",  "CMVRegexOptions",
                                   "COptionsProd",  "COptionsProject"};

std::string Cased(std::string name, int (*change)(int))
{
    // The lambda takes `unsigned char` because `tolower` and `toupper` are undefined for negative
    // values other than EOF.
    std::transform(name.begin(), name.end(), name.begin(),
                   [change](unsigned char c) { return static_cast<char>(change(c)); });
    return name;
}

// A second factory for an existing name.
class CShadowRule : public CRule {
public:
    // Hides the inherited constant with the same text, so that the factory for this class competes
    // for the name "CRule".
    static constexpr char kClassName[] = "CRule";
};
}  // namespace

TEST(ClassFactoryTest, EveryRegisteredClassIsMadeByItsExactName)
{
    for (const char* name : kRegistered) {
        std::unique_ptr<CSerObject> object = dynamic::CreateObject(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STREQ(object->GetClassName(), name);
        // Still 0, as the stored version is set by the reader, not by the factory.
        EXPECT_EQ(object->GetStoredVersion(), 0);
        EXPECT_EQ(object->GetSerObject(), object.get());
        EXPECT_EQ(object->GetAuxObject(), nullptr);
    }
}

TEST(ClassFactoryTest, NoOtherSpellingMakesAnything)
{
    // The last two are persisted classes that are never made from a stream.
    const char* names[] = {
        "cversioninfo", "CVERSIONINFO", "CVersionInfo ",        " CRule", "CRul", "", "CStreamable",
        "CSerObject",   "COptionsEnv",  "COptionsProjectGlobal"};
    for (const char* name : names) EXPECT_EQ(dynamic::CreateObject(name), nullptr) << name;
    EXPECT_EQ(dynamic::CreateObject(nullptr), nullptr);
    for (const char* name : kRegistered) {
        for (const std::string& other : {Cased(name, ::tolower), Cased(name, ::toupper)}) {
            EXPECT_EQ(dynamic::CreateObject(other.c_str()), nullptr) << other;
        }
    }
}

TEST(ClassFactoryTest, EachFactoryNamesItsClassOnce)
{
    std::set<std::string> names;
    for (auto* node = dynamic::FirstFactoryNode(); node != nullptr; node = node->Next()) {
        // `insert` reports false for a name seen before, so two factories for one class fail here.
        // Further classes beyond the list are accepted.
        EXPECT_TRUE(names.insert(node->Factory()->GetClassName()).second);
    }
    for (const char* name : kRegistered) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
}

TEST(ClassFactoryTest, LastRegisteredFactoryAnswersUntilItIsGone)
{
    {
        // Registered for this block only; `object` is declared later and so is destroyed before
        // its factory.
        dynamic::CFactory<CShadowRule> shadow;
        auto object = dynamic::CreateObject("CRule");
        EXPECT_NE(dynamic_cast<CShadowRule*>(object.get()), nullptr);
    }
    auto object = dynamic::CreateObject("CRule");
    ASSERT_NE(object, nullptr);
    // The original factory was merely covered, not replaced, and answers again.
    EXPECT_EQ(dynamic_cast<CShadowRule*>(object.get()), nullptr);
}
