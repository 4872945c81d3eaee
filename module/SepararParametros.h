#pragma once
// The host's free launch parameters (argument 8 of the load call).
#include <QString>

// Splits `pStParametros` at its blanks into a new zentra::gSlParams (double quotes enclose a value
// that holds blanks) and leaves in `pStParametros` the first value that begins with AND in any case,
// taken out of the list, or the empty text when there is none.
//
// A double quote opens a quoted value only as the first visible character of a value; anywhere else
// it is an ordinary character of the value. Texts of any length are split the same way (the host
// passes at most 32,767 characters), in time that grows with the text's length.
void SepararParametros(QString& pStParametros);

// The text without its leading and trailing characters U+0000..U+0020; a text is blank when this
// leaves nothing.
QString Recortar(QStringView pStTexto);
