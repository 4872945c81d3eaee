#pragma once
// Small helpers every test folder uses.
#include "Error.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// Readable failures: gtest would print a QString as a list of QChar bytes.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace zentra::test {

inline QString S(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString U(const char16_t* utf16) { return QString::fromUtf16(utf16); }

// The name a case of a table gives its test: its `name`, `nombre` or `what` in CamelCase, letters
// and digits only, accents dropped ("a refused save" gives "ARefusedSave", "la nómina" "LaNomina"),
// as test names take them.
inline std::string CamelCaseName(const char* text)
{
    // Decomposed, an accented letter is its plain letter and a mark that is left out.
    const QByteArray plain = QString::fromUtf8(text).normalized(QString::NormalizationForm_D).toUtf8();
    std::string out;
    bool wordStart = true;
    for (const char* p = plain.constData(); *p; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (ch >= 0x80 || ch == '\'') continue;  // "the provider's" gives "TheProviders"
        const bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (!alnum) {
            wordStart = true;
            continue;
        }
        out += wordStart && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : static_cast<char>(ch);
        wordStart = false;
    }
    return out;
}

template <typename Case>
std::string CaseName(const Case& c)
{
    if constexpr (requires { c.name; })
        return CamelCaseName(c.name);
    else if constexpr (requires { c.nombre; })
        return CamelCaseName(c.nombre);
    else
        return CamelCaseName(c.what);
}

// INSTANTIATE_TEST_SUITE_P(Cases, X, testing::ValuesIn(kCases), zentra::test::CaseParamName<Case>).
template <typename Case>
std::string CaseParamName(const testing::TestParamInfo<Case>& info)
{
    return CaseName(info.param);
}

// The message of the refusal (zentra::Error) that fn raises; empty when it raised none.
inline QString Refusal(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const zentra::Error& e) {
        return e.Message();
    }
    return QString();
}

// Runs fn and answers the zentra::Error it threw (fails the test when it throws none).
template <typename Fn>
zentra::Error Thrown(Fn&& fn)
{
    try {
        fn();
    } catch (const zentra::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no zentra::Error was thrown";
    return zentra::Error(QString());
}

}  // namespace zentra::test
