#include "platform/graphics.h"
