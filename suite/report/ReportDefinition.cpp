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

QStringList ReportDefinition::Variables() const
{
    QStringList all;
    for (const VariableGroup& g : variableGroups) all += g.variables;
    return all;
}

}  // namespace zentra
