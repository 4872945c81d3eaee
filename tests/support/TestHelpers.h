#pragma once
// Small helpers every test folder uses.
#include "Error.h"
#include <QString>
#include <functional>
#include <ostream>

// Readable failures: gtest would print a QString as a list of QChar bytes.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace zentra::test {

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

}  // namespace zentra::test
