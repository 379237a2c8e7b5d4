#include "tarn_log.h"
