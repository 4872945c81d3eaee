#pragma once
// Choosing an employee in one statement, the limit the rules' questions are measured against:
// the contract, the consolidated severance of the year before, the year's advances, the latest
// accrued severance and the names; no row for an employee without a contract, as the rules refuse
// it. Values in the order of its names: ANT (the year before), ANO, PROT, EMPR, EMPL.
#include "SqlTypes.h"

namespace bench {

inline zentra::ParsedSql DirectEmployeeChoice()
{
    return zentra::ParsedSql(
        QStringLiteral("SELECT e.NOM_EMPL, e.APE_EMPL, c.NRO_CONT,"
                       " (SELECT s.CES_CONS FROM NM_CESEN s WHERE s.COD_EMPR = c.COD_EMPR AND s.COD_EMPL = "
                       "c.COD_EMPL AND s.NRO_CONT = c.NRO_CONT AND s.ANO_LIQU = :ANT),"
                       " (SELECT SUM(a.VAL_ANTI) FROM NM_ANTCE a WHERE a.COD_EMPR = c.COD_EMPR AND a.COD_EMPL = "
                       "c.COD_EMPL AND a.NRO_CONT = c.NRO_CONT AND a.ANO_LIQU = :ANO),"
                       " (SELECT s.CES_CAUS FROM NM_CESEN s WHERE s.COD_EMPR = c.COD_EMPR AND s.COD_EMPL = "
                       "c.COD_EMPL AND s.NRO_CONT = c.NRO_CONT"
                       "    ORDER BY s.FEC_LIQU DESC LIMIT 1),"
                       " (SELECT p.NOM_PROT FROM NM_TPROT p WHERE p.COD_EMPR = c.COD_EMPR AND p.COD_PROT = :PROT)"
                       " FROM BI_EMPLE e JOIN NM_CONTR c ON c.COD_EMPR = e.COD_EMPR AND c.COD_EMPL = e.COD_EMPL"
                       " WHERE e.COD_EMPR = :EMPR AND e.COD_EMPL = :EMPL ORDER BY c.IND_ACTI LIMIT 1"));
}

}  // namespace bench
