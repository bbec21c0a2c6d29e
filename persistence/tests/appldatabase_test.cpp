/*
 * Checks how a project database reads and writes its header: a name followed by an owned reference
 * to a version record. The tests build byte strings with `CMvpWriter`, read them through a real
 * `CSerReaderBinary` and compare values, positions or error codes. Several also look at the
 * database after a failure, when it must hold no project version.
 */
#include "persistence/appldatabase.h"

#include <gtest/gtest.h>

#include "persistence/serreaderbinary.h"
#include "tests/support/mvp_writer.h"

namespace {
using ECode = CObjectEx::ECode;

// Reads with a fresh reader, so object ids from one call mean nothing in the next. The reader is
// gone on return, yet the database can still be inspected because it has adopted its record.
ECode ReadHeader(CApplDatabase& database, const std::string& bytes)
{
    auto in = InputOf(bytes);
    CSerReaderBinary reader(in);
    try {
        database.SerRead(reader);
    } catch (const CObjectEx& e) {
        return e.GetCode();
    }
    return ECode::Ok;
}
}  // namespace

TEST(ApplDatabaseTest, HeaderBytesLieAtTheirOffsets)
{
    CMvpWriter w;
    w.Header("DB", SVersionRecord::Of(1, 7, 5), /*recordId=*/9);
    const std::string& b = w.Bytes();
    // The name's length shifts all that follows. With 2 bytes, the present byte is at 6, the class
    // name's length at 7, the name at 11, the id at 23 and the version at 27.
    const std::size_t n = 2;
    // The explicit size keeps the zero bytes, at which the string would otherwise end. The literal
    // is split because `\x00DB` would be taken as one hex escape.
    EXPECT_EQ(b.substr(0, 4 + n), std::string("\x02\x00\x00\x00"
                                              "DB",
                                              6));
    EXPECT_EQ(b[4 + n], 1);
    EXPECT_EQ(b.substr(5 + n, 4), std::string("\x0C\x00\x00\x00", 4));
    EXPECT_EQ(b.substr(9 + n, 12), "CVersionInfo");
    EXPECT_EQ(b.substr(21 + n, 4), std::string("\x09\x00\x00\x00", 4));
    EXPECT_EQ(b.substr(25 + n, 2), std::string("\x00\x00", 2));
    // 11 empty texts (a length each), a double, ten ints and a bool.
    EXPECT_EQ(b.size(), 27 + n + 11 * sizeof(int32_t) + sizeof(double) + 10 * sizeof(int32_t) + 1);
    // Members 20 to 23 are the last four ints.
    EXPECT_EQ(b.substr(b.size() - 16), std::string("\x01\0\0\0\x07\0\0\0\x05\0\0\0\0\0\0\0", 16));
}

TEST(ApplDatabaseTest, HeaderReadsTheProjectVersionAndConsumesExactlyItsBytes)
{
    CMvpWriter w;
    SVersionRecord record = SVersionRecord::Of(1, 7, 5);
    record.int23 = 99;
    // Six bytes of text move the version numbers behind it, so they come out right only if the
    // text is consumed in full.
    record.text1 = "editor";
    w.Header("Project", record).Int(0x12345678);  // the next item belongs to the project database
    auto in = InputOf(w.Bytes());
    CSerReaderBinary reader(in);
    CApplDatabase database;
    database.SerRead(reader);
    EXPECT_EQ(database.GetName(), "Project");
    const CVersionInfo* version = database.GetProjectVersionInfo();
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->GetMajor(), 1);
    EXPECT_EQ(version->GetMinor(), 7);
    EXPECT_EQ(version->GetRelease(), 5);
    // Only the 4 bytes of the trailing int may remain unread.
    EXPECT_EQ(reader.getPosition(), static_cast<int64_t>(w.Size() - 4));
    EXPECT_EQ(reader.readInt(), 0x12345678);
    EXPECT_EQ(database.GetProgramVersionInfo(), nullptr);
}

TEST(ApplDatabaseTest, EmptyNameStartsWithFourZeroBytes)
{
    CMvpWriter w;
    w.Header("", SVersionRecord());
    EXPECT_EQ(w.Bytes().substr(0, 5), std::string("\0\0\0\0\x01", 5));
    CApplDatabase database;
    EXPECT_EQ(ReadHeader(database, w.Bytes()), ECode::Ok);
    EXPECT_EQ(database.GetName(), "");
}

TEST(ApplDatabaseTest, NullRecordLeavesNoProjectVersion)
{
    CApplDatabase database;
    // A missing record is valid in a header, unlike a cut one.
    EXPECT_EQ(ReadHeader(database, CMvpWriter().HeaderWithoutRecord("x").Bytes()), ECode::Ok);
    EXPECT_EQ(database.GetProjectVersionInfo(), nullptr);
}

TEST(ApplDatabaseTest, SecondHeaderReplacesTheRecordAndAFailedOneLeavesNone)
{
    CApplDatabase database;
    ASSERT_EQ(ReadHeader(database, CMvpWriter().Header("a", SVersionRecord::Of(1, 2, 3)).Bytes()),
              ECode::Ok);
    ASSERT_EQ(ReadHeader(database, CMvpWriter().Header("b", SVersionRecord::Of(1, 7, 5)).Bytes()),
              ECode::Ok);
    ASSERT_NE(database.GetProjectVersionInfo(), nullptr);
    EXPECT_EQ(database.GetProjectVersionInfo()->GetMinor(), 7);

    const CMvpWriter good = CMvpWriter().Header("c", SVersionRecord::Of(2, 0, 0));
    // One missing byte is enough to fail, and the record of header "b" must not survive as if it
    // belonged to the new one.
    EXPECT_EQ(ReadHeader(database, good.Truncated(good.Size() - 1)), ECode::FileCorrupt);
    EXPECT_EQ(database.GetProjectVersionInfo(), nullptr);
}

TEST(ApplDatabaseTest, SecondHeaderInOneStreamMustNotReuseTheRecordId)
{
    CMvpWriter w;
    // The second reference repeats id 1 and needs no fields: the same reader finds the first
    // record in its table, and that one already has an owner.
    w.Header("a", SVersionRecord::Of(1, 2, 3), 1).String("b").RefHead("CVersionInfo", 1, 0);
    auto in = InputOf(w.Bytes());
    CSerReaderBinary reader(in);
    CApplDatabase database;
    database.SerRead(reader);
    EXPECT_THROW(database.SerRead(reader), CObjectEx);
    EXPECT_EQ(database.GetProjectVersionInfo(), nullptr);
}

// Every cut of a header, and every record of a wrong class or a shared id,
// ends in "file corrupt" with nothing leaked (the sanitizer checks).
TEST(ApplDatabaseTest, BrokenHeadersAreFileCorrupt)
{
    const CMvpWriter good = CMvpWriter().Header("DB", SVersionRecord::Of(1, 7, 5));
    // `keep` stops one short of the full size, so each prefix, the empty one included, lacks at
    // least a byte.
    for (std::size_t keep = 0; keep < good.Size(); ++keep) {
        CApplDatabase database;
        EXPECT_EQ(ReadHeader(database, good.Truncated(keep)), ECode::FileCorrupt) << keep;
    }
    CApplDatabase database;
    // Here the bytes are complete, but the record is of the wrong class.
    EXPECT_EQ(ReadHeader(database, CMvpWriter().String("DB").Rule(1, "A").Bytes()),
              ECode::FileCorrupt);
    EXPECT_EQ(database.GetProjectVersionInfo(), nullptr);
}

TEST(ApplDatabaseTest, UnknownRecordClassIsCodeTwo)
{
    CApplDatabase database;
    // The name lacks its last letter. `SerRead` is called directly, not from an enclosing
    // reference, so the code is not turned into "serialize error".
    EXPECT_EQ(ReadHeader(database, CMvpWriter().String("DB").RefHead("CVersionInf", 1, 0).Bytes()),
              ECode::CannotCreate);
}

TEST(ApplDatabaseTest, WritingWithoutAProgramRecordWritesAnInitialRecord)
{
    CApplDatabase database;
    CMvpWriter written;
    database.SerWrite(written);
    // Comparing whole streams also fixes the id: the first object written gets 1.
    EXPECT_EQ(written.Bytes(), CMvpWriter().Header("", SVersionRecord(), 1).Bytes());
}
