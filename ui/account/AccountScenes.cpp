#include "AccountScenes.h"

void registerAccountScenes() {}
