/*
 * Reruns a dataset with new values: closes it, fills its parameters by position and opens it
 * again.
 */
#include "DtmGnLibre.h"
#include "SClientDataSet.h"
#include "Error.h"

namespace zentra {

TDtmGnLibre DtmGnLibre;

void TDtmGnLibre::ReConsultar(SClientDataSet* dataSet, const QVariantList& values, int lastIndex)
{
    if (!dataSet) throw Error(QStringLiteral("ReConsultar: no hay conjunto de datos."));
    dataSet->Close();
    SParams& params = dataSet->Params();
    // lastIndex counts from 0: 2 needs three parameters and three values, -1 assigns none. A
    // refusal leaves the dataset closed.
    if (lastIndex + 1 > params.Count() || lastIndex + 1 > values.size())
        throw Error(QStringLiteral("ReConsultar: '%1' tiene %2 parámetros y se dieron %3 valores.")
                        .arg(dataSet->objectName()).arg(params.Count()).arg(lastIndex + 1));
    for (int i = 0; i <= lastIndex; ++i) params[i].SetValue(values.at(i));
    dataSet->Open();
}

}  // namespace zentra
