/*
 * Keeps the flag bits in one word and sends each bit number, for setting as for testing, through
 * one checked helper that turns it into a mask.
 */
#include "persistence/flags.h"

#include <stdexcept>
#include <utility>

#include "foundation/trace.h"
#include "persistence/classfactory.h"
#include "persistence/serreader.h"
#include "persistence/serwriter.h"

namespace {
const dynamic::CFactory<CFlags> g_flagsFactory;

uint32_t BitMask(uint32_t bit)
{
    // Checked before the shift, since shifting a 32-bit value by 32 or more is undefined; 31
    // passes and gives 0x80000000.
    if (bit >= CFlags::kBitCount) throw std::out_of_range("bitset");
    return uint32_t{1} << bit;
}
}  // namespace

CFlags::CFlags(uint32_t word) : m_word(word)
{
    Traced("CFlags::CFlags", trace::kMethod, [] {});
}

CFlags& CFlags::operator=(const CFlags& other)
{
    return Traced("CFlags::operator=", trace::kMethod, [&]() -> CFlags& {
        m_word = other.m_word;
        return *this;
    });
}

CFlags::~CFlags()
{
    Traced("CFlags::~CFlags", trace::kMethod, [] {});
}

void CFlags::swap(CFlags& other)
{
    Traced("CFlags::swap", trace::kMethod, [&] { std::swap(m_word, other.m_word); });
}

void CFlags::SerRead(CSerReader& reader)
{
    Traced("CFlags::SerRead(CSerReader& xReader)", trace::kMethod, [&] { reader >> m_word; });
}

void CFlags::SerWrite(CSerWriter& writer) const
{
    Traced("CFlags::SerWrite(CSerWriter& xWriter) const", trace::kMethod,
           [&] { writer << m_word; });
}

void CFlags::SetBit(uint32_t bit, bool value)
{
    // The mask comes first, so a refused bit throws before the word changes. With word 5, bit 1
    // set to true gives 7, and bit 2 set to false gives 1.
    const uint32_t mask = BitMask(bit);
    m_word = value ? (m_word | mask) : (m_word & ~mask);
}

bool CFlags::TestBit(uint32_t bit) const { return (m_word & BitMask(bit)) != 0; }
