#include "param_store.h"
