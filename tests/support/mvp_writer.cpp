/*
 * Builds project-file streams in one in-memory byte string, with larger pieces composed from
 * smaller ones until a primitive appends the bytes. Direct calls chain and write what they are
 * given, while the `CSerWriter` overrides forward to the same primitives, so an object's own
 * `SerWrite` lands in the same stream. Both routes draw ids from one counter, which reference
 * heads push past the ids they write. Fields carry no tags, so call order alone gives the bytes
 * their meaning.
 */
#include "tests/support/mvp_writer.h"

#include <cstring>

#include "persistence/flags.h"
#include "persistence/functionscript.h"
#include "persistence/options.h"
#include "persistence/optionsection.h"
#include "persistence/rule.h"
#include "persistence/script.h"
#include "persistence/versioninfo.h"

namespace {
// Function-like elements stored with a version above this one carry their option word.
constexpr uint16_t kLastVersionWithoutOptions = 1;
}  // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a version reads major, minor, release
SVersionRecord SVersionRecord::Of(int32_t major, int32_t minor, int32_t release)
{
    SVersionRecord record;
    record.major = major;
    record.minor = minor;
    record.release = release;
    return record;
}

// The parameter type sets the width: a uint16_t appends two bytes, a uint32_t four. Shifting
// instead of copying memory makes the result independent of the host's byte order: uint16_t 0x0102
// is written as 02 01.
template <typename Unsigned>
void CMvpWriter::LittleEndian(Unsigned value)
{
    for (std::size_t i = 0; i < sizeof value; ++i) {
        m_bytes.push_back(static_cast<char>(static_cast<uint8_t>(value >> (8 * i))));
    }
}

CMvpWriter& CMvpWriter::Byte(uint8_t value)
{
    m_bytes.push_back(static_cast<char>(value));
    return *this;
}

CMvpWriter& CMvpWriter::Bool(bool value) { return Byte(value ? 1 : 0); }

// The conversion to unsigned keeps the two's complement pattern, so -1 becomes 0xFFFF and is
// written as FF FF.
CMvpWriter& CMvpWriter::Short(int16_t value) { return UShort(static_cast<uint16_t>(value)); }

CMvpWriter& CMvpWriter::UShort(uint16_t value)
{
    LittleEndian(value);
    return *this;
}

CMvpWriter& CMvpWriter::Int(int32_t value) { return UInt(static_cast<uint32_t>(value)); }

CMvpWriter& CMvpWriter::UInt(uint32_t value)
{
    LittleEndian(value);
    return *this;
}

CMvpWriter& CMvpWriter::Float(float value)
{
    // Copies the bit pattern rather than converting the number: 1.0f is 0x3F800000 in IEEE 754 and
    // is written as 00 00 80 3F.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return UInt(bits);
}

CMvpWriter& CMvpWriter::Double(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    LittleEndian(bits);
    return *this;
}

CMvpWriter& CMvpWriter::Raw(std::string_view bytes)
{
    // The view carries its own length, so zero bytes inside it are appended like any others.
    m_bytes.append(bytes);
    return *this;
}

CMvpWriter& CMvpWriter::String(std::string_view text)
{
    // No terminator is written: "abc" becomes 03 00 00 00 61 62 63, and an empty text is just four
    // zero bytes.
    return StringLength(static_cast<uint32_t>(text.size())).Raw(text);
}

CMvpWriter& CMvpWriter::StringLength(uint32_t length) { return UInt(length); }

// A null reference is only the zero present flag; no class name, id or version follows.
CMvpWriter& CMvpWriter::Null() { return Byte(0); }

void CMvpWriter::NoteId(int32_t id)
{
    // With the counter at 3, writing id 7 moves it to 8; a lower, reused or negative id leaves it
    // alone.
    if (id >= m_nextId) m_nextId = id + 1;
}

// The id is used up even if nothing is written with it. Writing it later does not advance the
// counter again, because it is already below the next id.
int32_t CMvpWriter::NewId() { return m_nextId++; }

CMvpWriter& CMvpWriter::RefHead(std::string_view className, int32_t id, int16_t version,
                                uint8_t present)
{
    // Noting a caller-chosen id here keeps a later `NewId` from handing it out again.
    NoteId(id);
    return Byte(present).String(className).Int(id).Short(version);
}

CMvpWriter& CMvpWriter::Object(const CSerObject* object)
{
    writeObject(object);
    return *this;
}

CMvpWriter& CMvpWriter::MapCount(int32_t count) { return Int(count); }

CMvpWriter& CMvpWriter::ScriptFields(std::string_view name, std::string_view comment,
                                     std::string_view text)
{
    return String(name).String(comment).String(text);
}

CMvpWriter& CMvpWriter::RuleFields(std::string_view name, std::string_view comment,
                                   std::string_view text, std::string_view csqu)
{
    return ScriptFields(name, comment, text).String(csqu);
}

CMvpWriter& CMvpWriter::FunctionScriptFields(const SElementFields& fields, int16_t storedVersion)
{
    RuleFields(fields.name, fields.comment, fields.text, fields.csqu);
    // Both texts are written even when empty, as zero lengths, so the fields behind them keep
    // their place.
    String(fields.params).String(fields.returnType);
    // The comparison is unsigned, so a negative version such as -1 counts as 65535 and gets the
    // option word; 0 and 1 do not.
    if (static_cast<uint16_t>(storedVersion) > kLastVersionWithoutOptions) UInt(fields.options);
    return *this;
}

CMvpWriter& CMvpWriter::VersionRecordFields(const SVersionRecord& r)
{
    // The sequence is the stored order; moving one call would shift every field behind it.
    String(r.text1).String(r.text2).Double(r.double3).String(r.text4).String(r.text5);
    String(r.text6).Int(r.int7).Int(r.int8).Int(r.int9).Int(r.int10).String(r.text11);
    Bool(r.bool12).Int(r.int13).String(r.text14).String(r.text15).String(r.text16);
    String(r.text17).String(r.text18).Int(r.int19);
    return Int(r.major).Int(r.minor).Int(r.release).Int(r.int23);
}

CMvpWriter& CMvpWriter::OptionSectionFields(const SSectionFields& section)
{
    String(section.name).MapCount(static_cast<int32_t>(section.options.size()));
    for (const SOptionFields& option : section.options) {
        // The key is written twice, first as the map key and then as the name inside the option's
        // own reference.
        String(option.key).Script(NewId(), option.key, option.comment, option.text);
    }
    return *this;
}

CMvpWriter& CMvpWriter::OptionStoreFields(std::string_view name,
                                          const std::vector<SSectionFields>& sections)
{
    String(name).MapCount(static_cast<int32_t>(sections.size()));
    for (const SSectionFields& section : sections) {
        // The section takes its id before its options take theirs: with the counter at 5, a
        // section with two options gets 5, the options 6 and 7, and the next section 8.
        String(section.name).OptionSection(NewId(), section);
    }
    return *this;
}

CMvpWriter& CMvpWriter::Script(int32_t id, std::string_view name, std::string_view comment,
                               std::string_view text)
{
    return RefHead(CScript::kClassName, id, CScript::kClassVersion)
        .ScriptFields(name, comment, text);
}

CMvpWriter& CMvpWriter::Rule(int32_t id, std::string_view name, std::string_view comment,
                             std::string_view text, std::string_view csqu)
{
    return RefHead(CRule::kClassName, id, CRule::kClassVersion)
        .RuleFields(name, comment, text, csqu);
}

CMvpWriter& CMvpWriter::FunctionScript(int32_t id, const SElementFields& fields, int16_t version)
{
    return RefHead(CFunctionScript::kClassName, id, version).FunctionScriptFields(fields, version);
}

CMvpWriter& CMvpWriter::Token(int32_t id, const SElementFields& fields, int16_t version)
{
    return RefHead("CToken", id, version).FunctionScriptFields(fields, version);
}

CMvpWriter& CMvpWriter::ProductionHead(int32_t id, const SHeadFields& fields, int16_t version)
{
    RefHead("CProduction_LINK", id, version).FunctionScriptFields(fields.element, version);
    // The same version also decides the option word above: 3 writes the option word and both
    // texts, 2 leaves out the inclusion, and 1 writes none of the three.
    const auto stored = static_cast<uint16_t>(version);
    if (stored > 1) String(fields.ignoreChars);
    if (stored > 2) String(fields.inclusion);
    return *this;
}

CMvpWriter& CMvpWriter::Element(std::string_view className, int32_t id,
                                const SElementFields& fields, int16_t version)
{
    return RefHead(className, id, version).FunctionScriptFields(fields, version);
}

CMvpWriter& CMvpWriter::Flags(int32_t id, uint32_t word)
{
    return RefHead(CFlags::kClassName, id, CFlags::kClassVersion).UInt(word);
}

CMvpWriter& CMvpWriter::VersionRecord(int32_t id, const SVersionRecord& record)
{
    return RefHead(CVersionInfo::kClassName, id, CVersionInfo::kClassVersion)
        .VersionRecordFields(record);
}

CMvpWriter& CMvpWriter::OptionSection(int32_t id, const SSectionFields& section)
{
    return RefHead(COptionSection::kClassName, id, COptionSection::kClassVersion)
        .OptionSectionFields(section);
}

CMvpWriter& CMvpWriter::OptionStore(int32_t id, std::string_view className, std::string_view name,
                                    const std::vector<SSectionFields>& sections)
{
    // The stored version is that of `COptions` whatever `className` says.
    return RefHead(className, id, COptions::kClassVersion).OptionStoreFields(name, sections);
}

CMvpWriter& CMvpWriter::Header(std::string_view databaseName, const SVersionRecord& record,
                               int32_t recordId)
{
    return String(databaseName).VersionRecord(recordId, record);
}

CMvpWriter& CMvpWriter::ElementMap(std::string_view className,
                                   const std::vector<SProjectElement>& entries)
{
    MapCount(static_cast<int32_t>(entries.size()));
    for (const SProjectElement& entry : entries) {
        // The key is written as given, without comparing it with the element's name or with
        // earlier keys, so duplicates reach the stream.
        String(entry.key).Element(className, NewId(), entry.fields, entry.version);
    }
    return *this;
}

CMvpWriter& CMvpWriter::HeadMap(const std::vector<SProjectHead>& entries)
{
    MapCount(static_cast<int32_t>(entries.size()));
    for (const SProjectHead& entry : entries) {
        String(entry.key).ProductionHead(NewId(), entry.fields, entry.version);
    }
    return *this;
}

CMvpWriter& CMvpWriter::ProjectOptions(int32_t id, const SOptionSections& sections)
{
    return OptionStore(id, "COptionsProject", "ProjectOptions", sections);
}

CMvpWriter& CMvpWriter::ProjectFile(const SProjectFile& file)
{
    if (file.hasVersion) {
        Header(file.databaseName, file.version);
    } else {
        // No id is used here, so on a fresh writer the first map entry gets id 1; with a record
        // under the default id 1 it gets 2.
        HeaderWithoutRecord(file.databaseName);
    }
    Int(file.flag);
    ElementMap("CToken", file.tokens);
    const SVersionRecord& v = file.version;
    // `hasVersion` is tested too because `version` keeps its numbers even when no record was
    // written. For other versions the literal tokens are dropped without even an empty map.
    if (file.hasVersion && v.major == 1 && v.minor == 2 && v.release == 3) {
        ElementMap("CToken", file.literalTokens);
    }
    HeadMap(file.productions);
    ElementMap("CElementScript", file.elements);
    ElementMap("CTestScript", file.testScripts);
    if (!file.hasOptions) return Null();
    return ProjectOptions(NewId(), file.options);
}

CMvpWriter& CMvpWriter::HeaderWithoutRecord(std::string_view databaseName)
{
    return String(databaseName).Null();
}

void CMvpWriter::writeChar(char value) { Byte(static_cast<uint8_t>(value)); }
void CMvpWriter::writeUChar(unsigned char value) { Byte(value); }
// Long values take four bytes, the same as `writeInt`, whatever size the platform's long has.
void CMvpWriter::writeLong(int32_t value) { Int(value); }
void CMvpWriter::writeULong(uint32_t value) { UInt(value); }
void CMvpWriter::writeShort(int16_t value) { Short(value); }
void CMvpWriter::writeUShort(uint16_t value) { UShort(value); }
void CMvpWriter::writeInt(int32_t value) { Int(value); }
void CMvpWriter::writeUInt(uint32_t value) { UInt(value); }
void CMvpWriter::writeFloat(float value) { Float(value); }
void CMvpWriter::writeDouble(double value) { Double(value); }
void CMvpWriter::writeBool(bool value) { Bool(value); }
void CMvpWriter::writeString(const std::string& value) { String(value); }

void CMvpWriter::writeObject(const CSerObject* object)
{
    if (object == nullptr) {
        Null();
        return;
    }
    // Objects are told apart by address, so equal objects at two addresses get two ids. An object
    // must outlive the writes that refer to it, since another one created at the same address
    // would count as already written.
    auto [it, first] = m_objectIds.try_emplace(object, 0);
    if (first) it->second = NewId();
    RefHead(object->GetClassName(), it->second, object->GetClassVersion());
    // The id is registered before the fields are written, so an object that refers back to itself,
    // directly or through others, gets only a head there and the recursion ends.
    if (first) object->SerWrite(*this);
}

void CMvpWriter::writeObject(const CSerObject& object) { writeObject(&object); }

std::istringstream InputOf(const std::string& bytes)
{
    // The stream holds its own copy of the bytes, so it stays valid when the writer changes or
    // goes away.
    return std::istringstream(bytes, std::ios::in | std::ios::binary);
}
