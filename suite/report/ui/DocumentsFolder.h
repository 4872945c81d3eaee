#pragma once
// Where the report's file dialogs open: the user's documents folder (made when it is missing, as a
// desktop makes it on first use), or the home folder when there is none to be had.
#include <QString>

namespace zentra {

QString DocumentsFolder();

}  // namespace zentra
