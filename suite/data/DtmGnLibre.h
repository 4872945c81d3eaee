#pragma once
// The suite's free-query data module.
#include <QVariantList>

namespace zentra {

class SClientDataSet;

class TDtmGnLibre {
public:
    // Closes the dataset, assigns values[0..lastIndex] to its parameters in order (the first value
    // to the first parameter) and opens it: it then stands on its first row, empty when nothing
    // matches. Throws when there are fewer parameters than values.
    void ReConsultar(SClientDataSet* dataSet, const QVariantList& values, int lastIndex);
};

extern TDtmGnLibre DtmGnLibre;

}  // namespace zentra
