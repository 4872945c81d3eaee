/*
 * Exact, case-sensitive linear searches over a definition's bands and variable groups; a band
 * found points into the vector, so growing it can invalidate the pointer.
 */
#include "ReportDefinition.h"

namespace zentra {

const ReportDefinition::Band* ReportDefinition::FindBand(const QString& bandName) const
{
    for (const Band& b : bands)
        if (b.name == bandName) return &b;
    return nullptr;
}

bool ReportDefinition::IsVariable(const QString& variable) const
{
    for (const VariableGroup& g : variableGroups)
        if (g.variables.contains(variable)) return true;
    return false;
}

}  // namespace zentra
