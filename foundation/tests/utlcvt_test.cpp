/*
 * Checks the conversion between UTF-8 files and Windows-1252 text in memory, in both directions,
 * together with the messages for input that cannot be converted. Most reading tests write exact
 * bytes into a temporary folder and pass the path to `ReadUtf8File`, which runs the in-memory
 * decoder and the stream decoder on the same bytes and demands equal results. The writing tests
 * cover the byte-order mark and the guards that change a stream's settings for the length of a
 * scope.
 */
#include "foundation/utlcvt.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/utlfile.h"
#include "foundation/whaterror.h"
#include "tests/support/temp_folder.h"

namespace {

// U+FEFF in UTF-8. Its three bytes count in the offsets that the error messages give, although the
// mark is dropped from the text.
const std::string kBom = "\xEF\xBB\xBF";

// The file read through a wide stream; its bytes decoded in memory must give
// the same text, or be refused with the same message.
std::string ReadUtf8File(const std::string& path)
{
    std::string decoded = CTempFolder::Read(path);
    // Keeps the in-memory decoder's message until the stream decoder has run; it stays empty when
    // the first decoder accepts the bytes.
    std::string refusal;
    try {
        utl::decode_utf8(decoded);
    } catch (const CWhatError& e) {
        refusal = e.what();
    }
    std::wifstream in(path);
    // Filled beforehand so that a reader that appends, or leaves the text alone for an empty file,
    // gives a wrong result.
    std::string text = "old content";
    try {
        utl::read_utf8(text, in);
    } catch (const CWhatError& e) {
        EXPECT_EQ(refusal, e.what()) << "decoded in memory";
        // Passed on after the comparison, because the refusal tests check the message themselves.
        throw;
    }
    // Reached when the stream decoder accepted the file, so a message from the in-memory decoder
    // would mean that the two disagree.
    EXPECT_EQ(refusal, "") << "decoded in memory";
    EXPECT_EQ(decoded, text) << "decoded in memory";
    return text;
}

// A missing, empty or too short file answers false and does not throw. "short.txt" holds the first
// two bytes of the mark and then a line end, so a partial match is not enough; the mark alone is.
TEST(UtlCvtTest, IsUtf8LooksForTheByteOrderMark)
{
    CTempFolder folder;
    EXPECT_FALSE(utl::is_utf8(folder.File("missing.txt")));
    EXPECT_FALSE(utl::is_utf8(folder.Write("empty.txt", "")));
    EXPECT_FALSE(utl::is_utf8(folder.Write("short.txt", "\xEF\xBB\nmore")));
    EXPECT_FALSE(utl::is_utf8(folder.Write("plain.txt", "abc")));
    EXPECT_TRUE(utl::is_utf8(folder.Write("bom.txt", kBom)));
    EXPECT_TRUE(utl::is_utf8(folder.Write("text.txt", kBom + "x\n")));
}

TEST(UtlCvtTest, ReadUtf8DropsTheMarkAndGivesWindows1252Bytes)
{
    CTempFolder folder;
    // "Grüße" after the byte-order mark.
    const std::string path = folder.Write("gruesse.txt", kBom +
                                                             "Gr\xC3\xBC\xC3\x9F"
                                                             "e");
    // Seven bytes after the mark become five characters. The literal above is split before `e`
    // because that is a hex digit and would otherwise be read as part of the `\x9F` escape.
    EXPECT_EQ(ReadUtf8File(path), "\x47\x72\xFC\xDF\x65");

    // The euro sign and the other characters at 0x80..0x9F have their
    // code-page bytes; the five the code page leaves unassigned keep theirs.
    EXPECT_EQ(ReadUtf8File(folder.Write("euro.txt", "\xE2\x82\xAC \xC5\xB8 \xC2\x81\xC2\x9D ?")),
              "\x80 \x9F \x81\x9D ?");
    // U+00A0 to U+00FF have the same number in the code page, so both ends of that range keep
    // their value, as plain ASCII does.
    EXPECT_EQ(ReadUtf8File(folder.Write("latin1.txt", "\xC2\xA0\xC3\xBF\x7F")), "\xA0\xFF\x7F");
    EXPECT_EQ(ReadUtf8File(folder.Write("none.txt", "")), "");
}

TEST(UtlCvtTest, ACharacterWithoutACodePageByteIsRefusedWithItsByteOffset)
{
    CTempFolder folder;
    struct Row {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // Offsets count bytes from the start of the file, not characters. In the Greek row the omega
    // follows x (1), e with acute (2), the euro sign (3) and a blank (1), hence 7; in the row far
    // into the file it is 20000 + 2 + 3 = 20005.
    const Row rows[] = {
        {"A with macron", "\xC4\x80", "character U+0100 at byte offset 0 has no Windows-1252 byte"},
        {"L with stroke after the mark", kBom + "a\xC5\x81",
         "character U+0141 at byte offset 4 has no Windows-1252 byte"},
        {"Greek omega", "x\xC3\xA9\xE2\x82\xAC \xCE\xA9",
         "character U+03A9 at byte offset 7 has no Windows-1252 byte"},
        {"CJK", "[\"\xE4\xB8\xAD\"]", "character U+4E2D at byte offset 2 has no Windows-1252 byte"},
        {"emoji", "ab\xF0\x9F\x98\x80",
         "character U+1F600 at byte offset 2 has no Windows-1252 byte"},
        // 0x80 is the euro sign's byte, so U+0080 has none.
        {"C1 control U+0080", "\xC2\x80",
         "character U+0080 at byte offset 0 has no Windows-1252 byte"},
        // A mark later in the text is a character like any other.
        {"second mark", kBom + kBom + "a",
         "character U+FEFF at byte offset 3 has no Windows-1252 byte"},
        {"far into the file", std::string(20000, 'x') + "\xC3\xBC\xE2\x84\xA2\xE2\x84\xA6",
         "character U+2126 at byte offset 20005 has no Windows-1252 byte"},
        // The character is reported, not the invalid sequence far behind it.
        {"before an invalid sequence", "\xC5\x81" + std::string(20000, 'y') + "\xFF",
         "character U+0141 at byte offset 0 has no Windows-1252 byte"},
    };
    for (const Row& row : rows) {
        const std::string path = folder.Write("bad.txt", row.bytes);
        try {
            // Runs both decoders, so each row also checks that they refuse with the same message.
            ReadUtf8File(path);
            ADD_FAILURE() << row.what << ": accepted";
        } catch (const CWhatError& e) {
            EXPECT_EQ(e.what(), row.message) << row.what;
        }
    }
}

TEST(UtlCvtTest, SequencesAcrossTheStreamBuffersChunksDecode)
{
    CTempFolder folder;
    std::string bytes;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        // The pattern repeats every 6 bytes with sequences of 2, 3 and 1 bytes, about 40 000 bytes
        // in all. A chunk that ended at byte 4096, for instance, would cut a euro sign after its
        // second byte, since 4096 = 682 * 6 + 4.
        bytes += i % 3 == 0 ? "\xC3\xBC" : (i % 3 == 1 ? "\xE2\x82\xAC" : "a");
        expected += i % 3 == 0 ? "\xFC" : (i % 3 == 1 ? "\x80" : "a");
    }
    EXPECT_EQ(ReadUtf8File(folder.Write("long.txt", bytes)), expected);
}

TEST(UtlCvtTest, InvalidUtf8IsRefusedWithItsByteOffset)
{
    CTempFolder folder;
    struct Row {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // The offset is that of the sequence's first byte, not of the byte that breaks it: after the
    // mark and "ab" the bad continuation is reported at 5, where `\xC3` stands, and not at 6.
    // Input that ends within a sequence gets "incomplete" instead of "invalid". Overlong forms,
    // surrogates and values above U+10FFFF are refused although their bytes have the usual lead
    // and continuation pattern.
    const Row rows[] = {
        {"stray byte", "ok\xFFx", "invalid UTF-8 sequence at byte offset 2"},
        {"bad continuation", kBom + "ab\xC3(", "invalid UTF-8 sequence at byte offset 5"},
        {"overlong slash", "a\xC0\xAF", "invalid UTF-8 sequence at byte offset 1"},
        {"overlong three bytes", "\xE0\x80\xAF", "invalid UTF-8 sequence at byte offset 0"},
        {"surrogate", "xy\xED\xA0\x80", "invalid UTF-8 sequence at byte offset 2"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "invalid UTF-8 sequence at byte offset 0"},
        {"cut off at the end", "abc\xE2\x82", "incomplete UTF-8 sequence at byte offset 3"},
        {"with much after it", std::string(10, 'x') + "\xFF" + std::string(20000, 'y'),
         "invalid UTF-8 sequence at byte offset 10"},
        {"far into the file", std::string(20000, 'x') + "\xC3\xBC\x80",
         "invalid UTF-8 sequence at byte offset 20002"},
    };
    for (const Row& row : rows) {
        const std::string path = folder.Write("bad.txt", row.bytes);
        try {
            ReadUtf8File(path);
            ADD_FAILURE() << row.what << ": accepted";
        } catch (const CWhatError& e) {
            EXPECT_EQ(e.what(), row.message) << row.what;
        }
    }
}

TEST(UtlCvtTest, LoadFileRefusesAFailedStream)
{
    CTempFolder folder;
    // Opening a missing file does not throw by default; it only sets the stream's fail state,
    // which `load_file` has to notice.
    std::wifstream in(folder.File("missing.txt"));
    std::string text;
    try {
        utl::load_file(text, in);
        ADD_FAILURE() << "no failure";
    } catch (const CWhatError& e) {
        EXPECT_STREQ(e.what(), "bad file");
    }
    // These characters are already wide, so no UTF-8 decoding is involved: the mark is still
    // dropped and the euro sign still becomes 0x80.
    std::wistringstream wide(L"\uFEFFa\u20ACb");
    utl::load_file(text, wide);
    EXPECT_EQ(text,
              "a\x80"
              "b");
}

TEST(UtlCvtTest, BomThenWriterGuardGivesAUtf8File)
{
    CTempFolder folder;
    const std::string path = folder.File("out.txt");
    {
        // The inner scope closes the file, so the mark is on disk before the second stream opens
        // it.
        std::wofstream out(path);
        utl::write_utf8_bom(out);
        EXPECT_TRUE(out.good());
    }
    {
        // Append mode is needed here: a plain output stream would truncate the file and lose the
        // mark.
        std::wofstream out(path, std::ios::app);
        // Declared after the stream, so it is destroyed first and still has a live stream to put
        // back.
        utl::CUTF8WriterGuard guard(out);
        out << L"Gr\u00FC\u00DFe \u20AC";
    }
    EXPECT_EQ(CTempFolder::Read(path), kBom +
                                           "Gr\xC3\xBC\xC3\x9F"
                                           "e \xE2\x82\xAC");
    EXPECT_TRUE(utl::is_utf8(path));
    EXPECT_EQ(ReadUtf8File(path),
              "Gr\xFC\xDF"
              "e \x80");
}

TEST(UtlCvtTest, GuardsPutTheStreamBack)
{
    std::wostringstream out;
    // The second argument is the mask of bits to replace, so hex takes the place of the default
    // decimal base.
    out.setf(std::ios::boolalpha | std::ios::hex, std::ios::boolalpha | std::ios::basefield);
    out.precision(3);
    const auto flags = out.flags();
    const std::locale before = out.getloc();
    {
        utl::CUTF8WriterGuard guard(out);
        EXPECT_FALSE(out.flags() & std::ios::boolalpha);
        EXPECT_FALSE(out.getloc() == before);
        // A change made while the guard is active must be undone as well: the precision has to
        // return to 3, not stay at 12.
        out.precision(12);
        out << true;
    }
    // With `boolalpha` cleared by the guard, true is written as a digit and not as a word.
    EXPECT_EQ(out.str(), L"1");
    EXPECT_EQ(out.flags(), flags);
    EXPECT_EQ(out.precision(), 3);
    EXPECT_TRUE(out.getloc() == before);

    std::wistringstream in(L"x");
    in.precision(4);
    const std::locale inBefore = in.getloc();
    {
        utl::CUTF8ReaderGuard guard(in);
        EXPECT_EQ(guard.GetDecodeError(), "");
    }
    EXPECT_EQ(in.precision(), 4);
    EXPECT_TRUE(in.getloc() == inBefore);
}

}  // namespace
