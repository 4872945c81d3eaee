/*
 * Switches the base navigator to its flat look during construction.
 */
#include "TZNavegador.h"

namespace zentra {

TZNavegador::TZNavegador(QWidget* parent, const QString& name) : TDBNavigator(parent, name)
{
    SetFlat(true);
}

}  // namespace zentra
