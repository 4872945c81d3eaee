#pragma once
// What every file of the data module uses: the current company, numbers written into statements,
// a statement set line by line on a scratch dataset, and closing a scratch dataset on every way out.
#include "Application.h"
#include "SClientDataSet.h"
#include <QString>
#include <initializer_list>

namespace nmantce {

inline int Empresa() { return zentra::Application().Tag(); }
// Company codes, consecutives and concept codes travel in statements as plain decimal integers.
inline QString Numero(qint64 pInValor) { return QString::number(pInValor); }

inline void Lineas(zentra::SClientDataSet* pDs, std::initializer_list<QString> pLineas)
{
    pDs->SQL().Clear();
    for (const QString& l : pLineas) pDs->SQL().Add(l);
}

struct CerrarAlSalir {
    zentra::SClientDataSet* ds;
    ~CerrarAlSalir()
    {
        try {
            ds->Close();
        } catch (...) {
        }
    }
};

}  // namespace nmantce
