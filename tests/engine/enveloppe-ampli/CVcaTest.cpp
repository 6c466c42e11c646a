#include "engine/CVca.h"
