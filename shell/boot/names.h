#pragma once
// Registry names, notice names and worker-thread records, as the shell and
// its scripts know them (the framework defines them).
#include "framework/notices.h"

namespace shell {
namespace ManagerName = framework::ManagerName;
namespace NotiConst = framework::NotiConst;
using framework::NotiData;
using framework::ThreadEvent;
}  // namespace shell
