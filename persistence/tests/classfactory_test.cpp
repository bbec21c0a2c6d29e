#include "persistence/classfactory.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "persistence/rule.h"

namespace {
// A second factory for an existing name.
class CShadowRule : public CRule {
public:
    static constexpr char kClassName[] = "CRule";
};
}  // namespace

TEST(ClassFactoryTest, EveryRegisteredClassIsMadeByItsExactName)
{
    const char* names[] = {"CApplDatabase", "CVersionInfo", "CScript",
                           "CRule",         "CFunctionScript", "CFlags"};
    for (const char* name : names) {
        std::unique_ptr<CSerObject> object = dynamic::CreateObject(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STREQ(object->GetClassName(), name);
        EXPECT_EQ(object->GetStoredVersion(), 0);
        EXPECT_EQ(object->GetSerObject(), object.get());
        EXPECT_EQ(object->GetAuxObject(), nullptr);
    }
}

TEST(ClassFactoryTest, NoOtherSpellingMakesAnything)
{
    const char* names[] = {"cversioninfo", "CVERSIONINFO", "CVersionInfo ", " CRule",
                           "CRul",         "",             "CStreamable",  "CSerObject"};
    for (const char* name : names) EXPECT_EQ(dynamic::CreateObject(name), nullptr) << name;
    EXPECT_EQ(dynamic::CreateObject(nullptr), nullptr);
}

TEST(ClassFactoryTest, EachFactoryNamesItsClassOnce)
{
    std::set<std::string> names;
    for (auto* node = dynamic::FirstFactoryNode(); node != nullptr; node = node->Next()) {
        EXPECT_TRUE(names.insert(node->Factory()->GetClassName()).second);
    }
    for (const char* name : {"CApplDatabase", "CVersionInfo", "CScript", "CRule", "CFunctionScript",
                             "CFlags"}) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
}

TEST(ClassFactoryTest, LastRegisteredFactoryAnswersUntilItIsGone)
{
    {
        dynamic::CFactory<CShadowRule> shadow;
        auto object = dynamic::CreateObject("CRule");
        EXPECT_NE(dynamic_cast<CShadowRule*>(object.get()), nullptr);
    }
    auto object = dynamic::CreateObject("CRule");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(dynamic_cast<CShadowRule*>(object.get()), nullptr);
}
