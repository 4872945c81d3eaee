#pragma once
// The suite's comma text, as its string lists read one (the help keys of a program travel so).
#include <QStringList>

namespace zentra {

// Items are separated by commas. Blanks and control characters around an item are skipped and end
// an unquoted item; an item in double quotes may hold commas and blanks, two double quotes inside
// it standing for one; a comma at the very end adds an empty item. A NUL ends the text. An empty or
// blank text gives no items.
QStringList SplitCommaText(const QString& text);

}  // namespace zentra
