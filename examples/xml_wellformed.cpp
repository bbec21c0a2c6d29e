// Checks that XML files are well-formed, with the Xerces-C parser and
// nothing of the engine: the outside judge of the examples' XML output.
//   xml_wellformed FILE...
// Prints one line "FILE: LINE:COLUMN: TEXT" per error; exit code 0 when
// every file is well-formed, 1 when one is not, 2 on wrong usage.
#include <cstdio>
#include <memory>
#include <string>

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

namespace {

using namespace xercesc;

std::string Text(const XMLCh* text)
{
    char* bytes = XMLString::transcode(text);
    std::string result = bytes ? bytes : "";
    XMLString::release(&bytes);
    return result;
}

class CCounter : public ErrorHandler {
public:
    explicit CCounter(std::string file) : m_file(std::move(file)) {}
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException& e) override { Report(e); }
    void fatalError(const SAXParseException& e) override { Report(e); }
    void resetErrors() override {}
    int Errors() const { return m_errors; }

private:
    void Report(const SAXParseException& e)
    {
        ++m_errors;
        std::printf("%s: %llu:%llu: %s\n", m_file.c_str(),
                    static_cast<unsigned long long>(e.getLineNumber()),
                    static_cast<unsigned long long>(e.getColumnNumber()),
                    Text(e.getMessage()).c_str());
    }
    std::string m_file;
    int m_errors = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: xml_wellformed FILE...\n");
        return 2;
    }
    XMLPlatformUtils::Initialize();
    int failed = 0;
    {
        for (int i = 1; i < argc; ++i) {
            XercesDOMParser parser;
            parser.setValidationScheme(XercesDOMParser::Val_Never);
            parser.setDoNamespaces(false);
            parser.setLoadExternalDTD(false);
            CCounter counter(argv[i]);
            parser.setErrorHandler(&counter);
            try {
                parser.parse(argv[i]);
            } catch (...) {
                std::printf("%s: the parser stopped\n", argv[i]);
                ++failed;
                continue;
            }
            if (counter.Errors() > 0) ++failed;
        }
    }
    XMLPlatformUtils::Terminate();
    return failed == 0 ? 0 : 1;
}
