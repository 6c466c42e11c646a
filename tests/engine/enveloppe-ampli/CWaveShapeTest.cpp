#include "engine/CWaveShape.h"
