#pragma once
// The Spanish messages of a failed export (internal to the writers).
#include <QString>

namespace zentra::exportfailure {

// Why the system refused a write, from errno, in the words of a message's second half.
QString Reason(int error, const QString& fileName);
// "No se puede escribir el archivo «NAME»: REASON."
[[noreturn]] void Fail(const QString& fileName, const QString& reason);

}  // namespace zentra::exportfailure
