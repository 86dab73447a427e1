#include "PointsScenes.h"

void registerPointsScenes() {}
