// TEXT resources: translated messages that replace the message table's
// defaults during the start-up walk.
#pragma once

#include "resources/loading.h"

namespace app {

// TEXT entries numbered below 110 with exactly 43 bytes of data replace the
// message of their number; any other TEXT entry is passed over.
res::ConsumerRow text_consumer();

}  // namespace app
