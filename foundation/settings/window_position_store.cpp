#include "window_position_store.h"
