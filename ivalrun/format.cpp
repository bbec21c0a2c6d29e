/*
 * Keeps a Boost.Format object behind a script value. The constructor parses the text, each Feed
 * hands over one argument, and Text builds the result; these three reach the library through
 * Guarded, which turns its exceptions into script errors at the given offsets. Assignment and
 * Clone copy the library object directly.
 */
#include "ivalrun/format.h"

#include <boost/format.hpp>
#include <locale>
#include <ostream>

#include "interpreter/cpp_helper.h"
#include "ivalrun/errors.h"

namespace ival {

struct CFormatValue::SImpl {
    boost::format format;
};

namespace {

constexpr int32_t kFormatIllFormed = 13;
constexpr int32_t kFormatFailure = 14;
constexpr int32_t kFormatOutOfRange = 15;
constexpr int32_t kFormatTooFewArguments = 16;   // the text refers to more arguments than were fed
constexpr int32_t kFormatTooManyArguments = 17;  // more arguments fed than the text refers to

// Runs `action` on the library, mapping its exceptions to the script's errors.
template <class F>
auto Guarded(F action, int32_t begin, int32_t end) -> decltype(action())
{
    // The four specific exceptions derive from `format_error`, so its handler must stay last;
    // placed first, it would report them all as 14. Every handler ends in the noreturn RaiseError,
    // so no path leaves without a value.
    try {
        return action();
    } catch (const boost::io::bad_format_string& error) {
        RaiseError(kFormatIllFormed, begin, end, "", "", std::string(": ") + error.what());
    } catch (const boost::io::too_few_args&) {
        RaiseError(kFormatTooFewArguments, begin, end, "", "");
    } catch (const boost::io::too_many_args&) {
        RaiseError(kFormatTooManyArguments, begin, end, "", "");
    } catch (const boost::io::out_of_range&) {
        RaiseError(kFormatOutOfRange, begin, end, "", "");
    } catch (const boost::io::format_error& error) {
        RaiseError(kFormatFailure, begin, end, "", "", std::string(": ") + error.what());
    }
}

}  // namespace

CFormatValue::CFormatValue() : m_impl(std::make_unique<SImpl>()) {}

CFormatValue::CFormatValue(const std::string& text, int32_t begin, int32_t end)
    : m_impl(Guarded(
          [&] {
              // The classic locale keeps the output independent of the global one: 1.5 never
              // becomes "1,5".
              return std::make_unique<SImpl>(SImpl{boost::format(text, std::locale::classic())});
          },
          begin, end))
{}

// Defaulted here because `unique_ptr` needs the complete SImpl to delete it.
CFormatValue::~CFormatValue() = default;

itp::CValueBase* CFormatValue::Clone() const
{
    auto* copy = new CFormatValue();
    copy->m_impl->format = m_impl->format;
    return copy;
}

uint8_t CFormatValue::GetType() const { return itp::Code(itp::ETypeCode::Format); }

itp::CVariable CFormatValue::OperatorAssign(const itp::CVariable& other)
{
    // The cast gives null for a value of another class as well as for a null pointer, so both end
    // in error 22.
    auto* source = dynamic_cast<CFormatValue*>(other.GetValue());
    if (source == nullptr)
        RaiseError(kOperatorOnOperands, 0, 0, "=", itp::TypeName(GetType()),
                   itp::TypeName(other.GetValType()));
    if (source != this) m_impl->format = source->m_impl->format;
    return itp::CVariable(this, false);
}

// A stream has no script position to offer, so a missing argument raises error 16 here with
// offsets 0, 0.
std::ostream& CFormatValue::operator<<(std::ostream& out) { return out << Text(0, 0); }

// Numbers are fed as the C++ type of their kind, so that the library formats
// them as C++ would (a char as its character, an unsigned int without sign).
void CFormatValue::Feed(SNum number, int32_t begin, int32_t end)
{
    boost::format& format = m_impl->format;
    Guarded(
        [&] {
            switch (number.type) {
            case kBool:
                format % (number.i != 0);
                break;
            case kChar:
                format % static_cast<char>(number.i);
                break;
            case kUInt:
            case kULong:
                // The cast drops the sign: a stored -1 prints as 4294967295.
                format % static_cast<uint32_t>(number.i);
                break;
            case kFloat:
                format % static_cast<float>(number.d);
                break;
            case kDouble:
                format % number.d;
                break;
            default:
                format % static_cast<int32_t>(number.i);
                break;
            }
        },
        begin, end);
}

void CFormatValue::Feed(const std::string& text, int32_t begin, int32_t end)
{
    Guarded([&] { m_impl->format % text; }, begin, end);
}

std::string CFormatValue::Text(int32_t begin, int32_t end) const
{
    // Once arguments have been formatted, the library starts a new round at the next `%`: "%1%"
    // fed 5, read, then fed 6 gives "6" and not error 17.
    return Guarded([&] { return m_impl->format.str(); }, begin, end);
}

}  // namespace ival
