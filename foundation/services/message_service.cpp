#include "message_service.h"
