#include "TZPField.h"
#include "MessageService.h"

namespace zentra {

TZPField::TZPField(QWidget* parent, const QString& name) : QToolButton(parent)
{
    if (!name.isEmpty()) setObjectName(name);
    setText(QStringLiteral(u"\u2026"));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, &TZPField::Click);
}

void TZPField::Click()
{
    Guard([this] {
        if (OnClick) {
            OnClick(this);
            return;
        }
        if (AssignSQL) AssignSQL(this);
        emit lookupRequested(this);
    });
}

}  // namespace zentra
