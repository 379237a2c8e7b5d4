#include "shell_services.h"
