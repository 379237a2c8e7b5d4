#include "log_file.h"
