#pragma once
// The driver behind an administration connection, for the server library's own code (the demo
// installer) and the tests of the drivers; never handed above the server library.
#include "ServerAdmin.h"
#include "SqlDriver.h"

namespace zentra {

class AdminDriver {
public:
    static SqlDriver& Of(AdminConnection& admin) { return *admin.m_driver; }
};

}  // namespace zentra
