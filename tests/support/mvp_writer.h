// The project-file writer: builds project-file object streams in code, byte
// by byte. It is the one writer of project files: the packer (tools/) writes
// whole files with it and the test suites build good and malformed streams.
//
// `CMvpWriter` is both a `CSerWriter` (so an element's own `SerWrite` can
// write it) and a raw byte builder with the stream's primitives, strings,
// object references, maps, the database header and helpers for the element
// classes. The raw calls write exactly what they are told, so a test can
// build malformed streams as easily as good ones: reused ids, wrong class
// names, negative counts, over-long string lengths, and truncation
// (`Truncated`). Every call appends and returns the writer, so calls chain.
//
// Ids: `NewId` hands out an id above every id written so far; the object
// writes of `CSerWriter` give each distinct object one id and write its
// fields at its first reference only.
// The engine holds no writer: this one is a library of its own
// (kiv_mvpwriter) that takes only class names and versions from the engine's
// headers, so the packer links no engine. Writing engine objects through
// `Object` or `Container` calls their own `SerWrite`, which only a caller
// that links the engine (every suite does) can do. It grows with the tests
// (productions, tokens, scripts, options add their helpers here).
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/serwriter.h"

// The 23 members of a stored version record, in stored order.
struct SVersionRecord {
    std::string text1, text2;
    double double3 = 0.0;
    std::string text4, text5, text6;
    int32_t int7 = 0, int8 = 0, int9 = 0, int10 = 0;
    std::string text11;
    bool bool12 = false;
    int32_t int13 = 0;
    std::string text14, text15, text16, text17, text18;
    int32_t int19 = 0;
    int32_t major = 0, minor = 0, release = 0;  // members 20 to 22
    int32_t int23 = 0;

    // A record of the given project version, every other member initial.
    static SVersionRecord Of(int32_t major, int32_t minor, int32_t release);
};

// The texts and option word of a function-like element.
struct SElementFields {
    std::string name, comment, text, csqu;
    std::string params, returnType;  // empty: absent
    uint32_t options = 0;
};

// The fields a stored production head adds to its element fields.
struct SHeadFields {
    SElementFields element;
    std::string ignoreChars;  // written for versions above 1
    std::string inclusion;    // the local inclusion production, versions above 2
};

// One entry of a project file's element map: the key it is stored under
// (which may differ from the element's name) and the element.
struct SProjectElement {
    std::string key;
    SElementFields fields;
    int16_t version = 2;
};

// One entry of a project file's production map.
struct SProjectHead {
    std::string key;
    SHeadFields fields;
    int16_t version = 3;
};

// One stored option: its map key (also the option object's name), value and comment.
struct SOptionFields {
    std::string key, text, comment;
};

// One stored option section: its map key (also its name) and its options in
// the order they are written.
struct SSectionFields {
    std::string name;
    std::vector<SOptionFields> options;
};

// The sections of the project options (section "ProjectOptions" and the keys
// in it).
using SOptionSections = std::vector<SSectionFields>;

// A whole project file as the project database reads it.
struct SProjectFile {
    std::string databaseName = "Project";
    bool hasVersion = true;  // false: a null version record
    SVersionRecord version = SVersionRecord::Of(1, 7, 5);
    int32_t flag = 0;                            // read and not used
    std::vector<SProjectElement> tokens;         // "CToken"
    std::vector<SProjectElement> literalTokens;  // "CToken"; written for 1.2.3 only
    std::vector<SProjectHead> productions;       // "CProduction_LINK"
    std::vector<SProjectElement> elements;       // "CElementScript"
    std::vector<SProjectElement> testScripts;    // "CTestScript"
    bool hasOptions = true;                      // false: a null options reference
    SOptionSections options;                     // of the stored "COptionsProject"
};

class CMvpWriter : public CSerWriter {
public:
    static constexpr uint8_t kPresent = 1;  // the usual present flag of a reference

    // Primitives, little-endian.
    CMvpWriter& Byte(uint8_t value);
    CMvpWriter& Bool(bool value);
    CMvpWriter& Short(int16_t value);
    CMvpWriter& UShort(uint16_t value);
    CMvpWriter& Int(int32_t value);
    CMvpWriter& UInt(uint32_t value);
    CMvpWriter& Float(float value);
    CMvpWriter& Double(double value);
    CMvpWriter& Raw(std::string_view bytes);
    // A string: its length and its bytes.
    CMvpWriter& String(std::string_view text);
    // Only a string's length, with no bytes behind it (over-long or cut strings).
    CMvpWriter& StringLength(uint32_t length);

    // Object references.
    CMvpWriter& Null();
    // The head of a reference: present flag, class name, id, class version.
    // At an id's first occurrence the caller writes the fields behind it.
    CMvpWriter& RefHead(std::string_view className, int32_t id, int16_t version,
                        uint8_t present = kPresent);
    // A reference to `object` (null: a null reference) through `SerWrite`.
    CMvpWriter& Object(const CSerObject* object);
    int32_t NewId();

    // Maps: the count; then, per entry, a key `String` and a reference.
    CMvpWriter& MapCount(int32_t count);
    template <class Map>
    CMvpWriter& Container(const Map& map)
    {
        writeContainer(*this, map);
        return *this;
    }

    // Fields of the element classes (behind a reference head).
    CMvpWriter& ScriptFields(std::string_view name, std::string_view comment,
                             std::string_view text);
    CMvpWriter& RuleFields(std::string_view name, std::string_view comment, std::string_view text,
                           std::string_view csqu);
    // The option word is written only when `storedVersion` (unsigned) is above 1.
    CMvpWriter& FunctionScriptFields(const SElementFields& fields, int16_t storedVersion);
    CMvpWriter& VersionRecordFields(const SVersionRecord& record);
    // A section: its name, then its options as (key, `CScript` reference) entries.
    CMvpWriter& OptionSectionFields(const SSectionFields& section);
    // An option store (`COptions` or a subclass): its name, then its sections
    // as (name, `COptionSection` reference) entries.
    CMvpWriter& OptionStoreFields(std::string_view name,
                                  const std::vector<SSectionFields>& sections);

    // Complete references with their fields, under the class's own name.
    CMvpWriter& Script(int32_t id, std::string_view name, std::string_view comment = "",
                       std::string_view text = "");
    CMvpWriter& Rule(int32_t id, std::string_view name, std::string_view comment = "",
                     std::string_view text = "", std::string_view csqu = "");
    CMvpWriter& FunctionScript(int32_t id, const SElementFields& fields, int16_t version = 2);
    // A project token: its element part under the class name "CToken".
    CMvpWriter& Token(int32_t id, const SElementFields& fields, int16_t version = 2);
    // Any function-like element (test script, script element, ...) under `className`.
    CMvpWriter& Element(std::string_view className, int32_t id, const SElementFields& fields,
                        int16_t version = 2);
    CMvpWriter& Flags(int32_t id, uint32_t word);
    // A production head ("CProduction_LINK") stored with `version`. A version
    // of 1 or less stores an object reference in place of the ignore
    // characters: the caller writes it next.
    CMvpWriter& ProductionHead(int32_t id, const SHeadFields& fields, int16_t version = 3);
    CMvpWriter& VersionRecord(int32_t id, const SVersionRecord& record);
    CMvpWriter& OptionSection(int32_t id, const SSectionFields& section);
    // A store of the given class (version 1, as every option class).
    CMvpWriter& OptionStore(int32_t id, std::string_view className, std::string_view name,
                            const std::vector<SSectionFields>& sections);

    // A map of elements of one class, each under a new id.
    CMvpWriter& ElementMap(std::string_view className, const std::vector<SProjectElement>& entries);
    CMvpWriter& HeadMap(const std::vector<SProjectHead>& entries);
    // Stored project options: a "COptionsProject" named "ProjectOptions".
    CMvpWriter& ProjectOptions(int32_t id, const SOptionSections& sections);
    // A whole project file: header, flag, the maps (the literal-token map
    // only when the version is exactly 1.2.3) and the options.
    CMvpWriter& ProjectFile(const SProjectFile& file);

    // The beginning of every project file: the database name and its version record.
    CMvpWriter& Header(std::string_view databaseName, const SVersionRecord& record,
                       int32_t recordId = 1);
    CMvpWriter& HeaderWithoutRecord(std::string_view databaseName);

    const std::string& Bytes() const { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }
    // The first `keep` bytes: a stream cut short.
    std::string Truncated(std::size_t keep) const { return m_bytes.substr(0, keep); }

    // CSerWriter
    void writeChar(char value) override;
    void writeUChar(unsigned char value) override;
    void writeLong(int32_t value) override;
    void writeULong(uint32_t value) override;
    void writeShort(int16_t value) override;
    void writeUShort(uint16_t value) override;
    void writeInt(int32_t value) override;
    void writeUInt(uint32_t value) override;
    void writeFloat(float value) override;
    void writeDouble(double value) override;
    void writeBool(bool value) override;
    void writeString(const std::string& value) override;
    void writeObject(const CSerObject* object) override;
    void writeObject(const CSerObject& object) override;

private:
    template <typename Unsigned>
    void LittleEndian(Unsigned value);
    void NoteId(int32_t id);

    std::string m_bytes;
    std::map<const CSerObject*, int32_t> m_objectIds;  // ids given by the object writes
    int32_t m_nextId = 1;                              // above every id written so far
};

// A binary input stream over `bytes`.
std::istringstream InputOf(const std::string& bytes);
