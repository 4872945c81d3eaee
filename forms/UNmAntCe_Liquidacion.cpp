#include "UNmAntCe.h"
#include "Error.h"

void TfrmNmAntCe::FDestinoClick(QObject*)
{
    throw zentra::Error(QStringLiteral("Liquidación no disponible."));
}
