#pragma once
// What the data module's rules need of the main form, and nothing more, so that the rules library
// links no widgets. The main form TfrmNmAntCe implements it and hands itself to the data module
// when it is created.
#include <QString>

class INmAntceForm {
public:
    virtual ~INmAntceForm() = default;
    // The logged-in user's code (the session's gStCodiUsua).
    virtual QString CodiUsua() = 0;
    // The module's program name (the session's gStNombProg).
    virtual QString getNomProg() const = 0;
    // Enables (true) or disables (false) the edits of TOT_ANTI and VAL_ANTI; enabled ones are painted
    // as what they are (the total read-only, the value to be typed), disabled ones in the colour of
    // an inactive window frame.
    virtual void ActivarValores(bool pBoActivar) = 0;
    // A save refused for want of an employee: the place where the clerk types one gets the focus.
    virtual void EnfocarEmpleado() {}
};
