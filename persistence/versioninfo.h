// `CVersionInfo`: the version record stored at the start of every project file.
//
// A fixed sequence of 23 values (11 texts, 1 double, 10 ints, 1 bool), always
// stored complete and in this order; the engine interprets only members 20,
// 21 and 22, the major, minor and release number of the program that wrote
// the project. The others are kept as read. A new record holds empty texts,
// zeros and false. Every int is a signed 32-bit number.
// Owned by the database header that holds it. Not the engine's own version
// (persistence/engineversion.h) and not a comparison of versions: the project
// database compares the triple with the engine's version.
#pragma once

#include <cstdint>
#include <string>

#include "persistence/serobject.h"

class CVersionInfo : public CSerObject {
public:
    static constexpr char kClassName[] = "CVersionInfo";
    static constexpr int16_t kClassVersion = 0;

    CVersionInfo();
    CVersionInfo(const CVersionInfo&) = delete;
    CVersionInfo& operator=(const CVersionInfo&) = delete;
    ~CVersionInfo() override;

    void SerRead(CSerReader& reader) override;
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }
    int16_t GetClassVersion() const override { return kClassVersion; }

    int32_t GetMajor() const;
    int32_t GetMinor() const;
    int32_t GetRelease() const;

private:
    // Members by their stored position; only 20 to 22 are interpreted.
    std::string m_text1;
    std::string m_text2;
    double m_double3 = 0.0;
    std::string m_text4;
    std::string m_text5;
    std::string m_text6;
    int32_t m_int7 = 0;
    int32_t m_int8 = 0;
    int32_t m_int9 = 0;
    int32_t m_int10 = 0;
    std::string m_text11;
    bool m_bool12 = false;
    int32_t m_int13 = 0;
    std::string m_text14;
    std::string m_text15;
    std::string m_text16;
    std::string m_text17;
    std::string m_text18;
    int32_t m_int19 = 0;
    int32_t m_major = 0;    // member 20
    int32_t m_minor = 0;    // member 21
    int32_t m_release = 0;  // member 22
    int32_t m_int23 = 0;
};
