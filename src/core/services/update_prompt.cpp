#include "src/core/services/update_prompt.h"
