#pragma once
// The suite's navigator: a TDBNavigator with flat buttons.
#include "TDBNavigator.h"

namespace zentra {

class TZNavegador : public TDBNavigator {
    Q_OBJECT
public:
    explicit TZNavegador(QWidget* parent = nullptr, const QString& name = QString());
};

}  // namespace zentra
