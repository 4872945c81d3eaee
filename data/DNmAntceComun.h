#pragma once
// What every file of the data module uses: the current company and numbers written into statements.
#include "Application.h"
#include <QString>

namespace nmantce {

inline int Empresa() { return zentra::Application().Tag(); }
// Company codes, consecutives and concept codes travel in statements as plain decimal integers.
inline QString Numero(qint64 pInValor) { return QString::number(pInValor); }

}  // namespace nmantce
